/*
 * Checks the config parser, the choice of the config file and the retry loop without a network or
 * a child process. The parser gets its text, the file's path and whether others can read it as
 * arguments, so a fault can be tested without making a file. It returns the usable targets beside
 * a list of problem lines, and the tests look at both. The retry loop gets a fake sender and a
 * fake wait, which makes its tries and pauses countable.
 */
#include "notify/notify_config.h"
#include "notify/notify_run.h"

#include <gtest/gtest.h>

namespace {

using notify::NotifyTarget;

// Nothing is read from this path here: it is handed to the parser, which puts it at the start of
// its problem lines.
const QString kFile = QStringLiteral("/etc/zovrek/notify.conf");

TEST(NotifyConfig, ReadsEveryKindOfTarget)
{
    // The text starts with a byte order mark, which has to be skipped for the first line to count
    // as a comment. Both comment signs, a comma list and a repeated key appear as well. The false
    // at the end says that others can't read the file, so the password is accepted.
    const notify::NotifyConfig config = notify::parseNotifyConfig(QStringLiteral(u"\uFEFF# comment\n"
                                                                                 "[target mail]\n"
                                                                                 "type = email\n"
                                                                                 "smtp = smtp://mail.example.org:587\n"
                                                                                 "from = zovrek@example.org\n"
                                                                                 "to = a@example.org, b@example.org\n"
                                                                                 "to = c@example.org\n"
                                                                                 "user = z\n"
                                                                                 "password = p=w\n"
                                                                                 "min-kind = verdict, critical issue\n"
                                                                                 "\n"
                                                                                 "[target phone]\n"
                                                                                 "; comment\n"
                                                                                 "type = webhook\n"
                                                                                 "url = https://ntfy.example.org/t\n"
                                                                                 "format = ntfy\n"
                                                                                 "quiet = 22:00-07:30\n"),
        kFile, false);
    EXPECT_TRUE(config.problems.isEmpty()) << config.problems.join(u'\n').toStdString();
    ASSERT_EQ(config.targets.size(), 2);
    const NotifyTarget &mail = config.targets.at(0);
    EXPECT_EQ(mail.name, QStringLiteral("mail"));
    EXPECT_EQ(mail.type, NotifyTarget::Type::Email);
    EXPECT_TRUE(mail.tls);
    // A comma list and a repeated key add to the same list, in the order of the file.
    EXPECT_EQ(mail.to, QStringList({ "a@example.org", "b@example.org", "c@example.org" }));
    // Only the first equals sign separates key and value, so a password may contain one.
    EXPECT_EQ(mail.password, QStringLiteral("p=w"));
    EXPECT_TRUE(mail.wants(QStringLiteral("verdict")));
    // `min-kind` works as a list of wanted kinds, and temperature isn't in it. The phone target
    // below has no such key and takes temperature alerts.
    EXPECT_FALSE(mail.wants(QStringLiteral("temperature")));
    const NotifyTarget &phone = config.targets.at(1);
    EXPECT_EQ(phone.type, NotifyTarget::Type::Webhook);
    EXPECT_EQ(phone.format, NotifyTarget::Format::Ntfy);
    EXPECT_TRUE(phone.wants(QStringLiteral("temperature")));
    ASSERT_TRUE(phone.quiet);
    // The argument is the minute of the day. 22:00-07:30 runs from 1320 over midnight to 450, so
    // 1380 and 449 are inside. 450 is already outside, because the end doesn't count, and so is
    // 720.
    EXPECT_TRUE(phone.quiet->holds(23 * 60));
    EXPECT_TRUE(phone.quiet->holds(7 * 60 + 29));
    EXPECT_FALSE(phone.quiet->holds(7 * 60 + 30));
    EXPECT_FALSE(phone.quiet->holds(12 * 60));
}

// Each fault skips its own target with one line naming the file and the line; the good
// target after it is still read.
TEST(NotifyConfig, AFaultSkipsItsTargetOnly)
{
    struct Case {
        const char *name;
        QString section; // begins on line 1
        bool othersCanRead;
        QString problem;
    };
    const QString mail = QStringLiteral("[target bad]\ntype = email\nsmtp = smtps://mail.example.org:465\n"
                                        "from = z@example.org\n");
    const Case cases[] = {
        { "unknown key", mail + "to = a@example.org\nsmpt = x\n", false,
            kFile + ":6: unknown key 'smpt'; target 'bad' skipped" },
        { "unknown type", QStringLiteral("[target bad]\ntype = pager\n"), false,
            kFile + ":2: unknown type 'pager' (email or webhook); target 'bad' skipped" },
        { "missing to", mail, false, kFile + ":1: missing to; target 'bad' skipped" },
        { "url not http(s)", QStringLiteral("[target bad]\ntype = webhook\nurl = ftp://example.org/x\n"), false,
            kFile + ":1: url is not http(s): 'ftp://example.org/x'; target 'bad' skipped" },
        { "password others can read", mail + "to = a@example.org\nuser = z\npassword = secret\n", true,
            kFile + ":7: a password in a file others can read (chmod 600); target 'bad' skipped" },
        { "smtp of another scheme",
            QStringLiteral("[target bad]\ntype = email\nsmtp = http://x:25\nfrom = a@b\nto = c@d\n"), false,
            kFile + ":1: smtp is smtps://HOST:PORT or smtp://HOST:PORT, not 'http://x:25'; target 'bad' skipped" },
        { "unknown format", QStringLiteral("[target bad]\ntype = webhook\nurl = https://x/\nformat = xml\n"), false,
            kFile + ":4: unknown format 'xml' (json, ntfy or slack); target 'bad' skipped" },
        { "unknown alert kind", mail + "to = a@b\nmin-kind = health, noise\n", false,
            kFile + ":6: unknown alert kind 'noise'; target 'bad' skipped" },
        // A failed self-test is a kind of its own: only the word beside it is unknown.
        { "self-test beside an unknown kind", mail + "to = a@b\nmin-kind = self-test, temperature, noise\n", false,
            kFile + ":6: unknown alert kind 'noise'; target 'bad' skipped" },
        { "quiet hours", mail + "to = a@b\nquiet = late\n", false,
            kFile + ":6: quiet is HH:MM-HH:MM, not 'late'; target 'bad' skipped" },
        { "tls", mail + "to = a@b\ntls = maybe\n", false,
            kFile + ":6: tls is 'on' or 'off', not 'maybe'; target 'bad' skipped" },
    };
    for (const Case &c : cases) {
        // Starts with a newline so that it stays apart from the section before it. It comes after
        // the faulty target to show that reading goes on there.
        const QString good = QStringLiteral("\n[target good]\ntype = webhook\nurl = http://127.0.0.1:9/\n");
        const notify::NotifyConfig config = notify::parseNotifyConfig(c.section + good, kFile, c.othersCanRead);
        // Compares the whole list, so a second message about the same target would fail the case
        // as well.
        EXPECT_EQ(config.problems, QStringList { c.problem }) << c.name;
        ASSERT_EQ(config.targets.size(), 1) << c.name;
        EXPECT_EQ(config.targets.first().name, QStringLiteral("good")) << c.name;
    }
}

// The same permission that skips a target with a password is no fault here, since this file holds
// no secret key.
TEST(NotifyConfig, APasswordlessFileMayBeReadByOthers)
{
    const notify::NotifyConfig config = notify::parseNotifyConfig(
        QStringLiteral("[target hook]\ntype = webhook\nurl = https://example.org/x\n"), kFile, true);
    EXPECT_TRUE(config.problems.isEmpty());
    EXPECT_EQ(config.targets.size(), 1);
}

TEST(NotifyConfig, TheFileInForce)
{
    struct Case {
        const char *name;
        QStringList environment;
        QString expected;
    };
    // The path in the variable wins over the rest. In the second case neither folder exists, so
    // there is no user file to find and the system-wide one is used.
    const Case cases[] = {
        { "named", { "ZOVREK_NOTIFY_CONFIG=/tmp/x.conf", "HOME=/nonexistent" }, QStringLiteral("/tmp/x.conf") },
        { "no user file", { "HOME=/nonexistent", "XDG_CONFIG_HOME=/nonexistent/c" },
            QStringLiteral("/etc/zovrek/notify.conf") },
    };
    for (const Case &c : cases) {
        // Starts empty and not as a copy of the real environment, so the settings of the person
        // running the tests can't change the result.
        QProcessEnvironment environment;
        for (const QString &pair : c.environment)
            environment.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        EXPECT_EQ(notify::notifyConfigPath(environment), c.expected) << c.name;
    }
}

// Stands in for a real sender: it refuses the first `failures` calls and accepts the ones after
// them. An empty string means sent; other text is the reason for the failure.
class FailingSender : public notify::MessageSender {
public:
    explicit FailingSender(int failures)
        : m_failures(failures)
    {
    }
    QString send(const NotifyTarget &, const notify::AlertFacts &) override
    {
        ++sends;
        // The count is raised first, so the first call compares 1. With two failures the answers
        // are "refused", "refused" and then the empty string.
        return sends <= m_failures ? QStringLiteral("refused") : QString();
    }
    int sends = 0;

private:
    int m_failures;
};

// Three tries, waiting longer before each; the reason of the last one when all fail.
TEST(NotifyRetries, ThreeTriesWithAGrowingWait)
{
    struct Case {
        int failures;
        int sends;
        QList<qint64> waits;
        QString result;
    };
    // A wait lies between two tries, so one try has none and three tries have two, the second
    // twice as long as the first. With five failures the loop still stops after the third try,
    // without a wait after it.
    const Case cases[] = {
        { 0, 1, {}, QString() },
        { 2, 3, { 2000, 4000 }, QString() },
        { 5, 3, { 2000, 4000 }, QStringLiteral("refused") },
    };
    for (const Case &c : cases) {
        FailingSender sender(c.failures);
        QList<qint64> waits;
        // The last argument takes the place of sleeping: it only notes the length of each wait, so
        // the test doesn't spend the six seconds. The waits come from the default settings.
        const QString result = notify::sendWithRetries(sender, NotifyTarget {}, notify::AlertFacts {},
            notify::SendSettings {}, [&waits](std::chrono::milliseconds wait) { waits.append(wait.count()); });
        EXPECT_EQ(sender.sends, c.sends) << c.failures;
        EXPECT_EQ(waits, c.waits) << c.failures;
        EXPECT_EQ(result, c.result) << c.failures;
    }
}

} // namespace
