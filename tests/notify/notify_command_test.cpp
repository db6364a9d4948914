/*
 * Runs the built zovrek program as a child process and checks what its notifications do from end
 * to end. Each test starts a local server on its own port, writes that port into a config file,
 * and sets the environment before the program runs, because the program learns the config path
 * from there. The fixture gives each test its own folders for drive captures and program data. Two
 * collects with a changed capture between them raise the alerts. The tests then compare three
 * places: what the server received, how many rows are left in the queue, and what the error log
 * says. The last test takes the window's path instead, with the writer and sender objects in this
 * process.
 */
#include "drives/drive_library.h"
#include "history/history_writer.h"
#include "notify/queued_send_process.h"
#include "state/api.h"
#include "support/local_notify_server.h"
#include "support/spin_until.h"
#include "support/zovrek_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Gives true only if the program ended by itself within 60 seconds with exit code 0. A program
// that can't be started fails the wait, so a missing openssl comes back as false too.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A test CA, a server certificate it signed for 127.0.0.1, and a self-signed one it did not.
struct Certificates {
    // Removes the folder with its keys and certificates when the struct is destroyed, so a path
    // from path() is good only as long as this object lives.
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    Certificates()
    {
        // `-nodes` leaves the private keys unencrypted. Without it openssl would ask for a
        // passphrase, and there is nobody to type one.
        const QStringList ec { "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes" };
        QFile ext(path("ext"));
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        ext.close();
        // The steps build on each other: the CA's key and certificate must exist before the third
        // call signs the server's request with them. The `&&` chain stops at the first failure and
        // leaves `ok` false. The stranger certificate carries the same name and address as the
        // server's, so the only reason to refuse it is that the test CA did not sign it.
        ok = run("openssl",
                 QStringList { "req", "-x509" } + ec
                     + QStringList { "-keyout", path("ca.key"), "-out", path("ca.crt"), "-days", "2", "-subj",
                         "/CN=Zovrek test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                         "keyUsage=keyCertSign" })
            && run("openssl",
                QStringList { "req" } + ec
                    + QStringList { "-keyout", path("server.key"), "-out", path("server.csr"), "-subj",
                        "/CN=127.0.0.1" })
            && run("openssl",
                { "x509", "-req", "-in", path("server.csr"), "-CA", path("ca.crt"), "-CAkey", path("ca.key"),
                    "-CAcreateserial", "-out", path("server.crt"), "-days", "2", "-extfile", path("ext") })
            && run("openssl",
                QStringList { "req", "-x509" } + ec
                    + QStringList { "-keyout", path("stranger.key"), "-out", path("stranger.crt"), "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" });
    }
    // Set to false before the constructor's body runs; SetUp checks it, so a failed openssl call
    // stops the test before its body.
    bool ok = false;
};

using LocalServer = LocalNotifyServer;

// The settings the program reads, for one test.
class Environment {
public:
    Environment(const QString &config, const QString &ca)
    {
        set("ZOVREK_NOTIFY_CONFIG", config);
        set("ZOVREK_NOTIFY_CA", ca);
        // Retries without seconds of waiting: the waits are tested on their own.
        set("ZOVREK_NOTIFY_RETRY_MS", QStringLiteral("1"));
    }
    // Takes away each variable set through this object, so the next test in the same process
    // starts without them. A name set twice is simply removed twice.
    ~Environment()
    {
        for (const QByteArray &name : m_names)
            qunsetenv(name.constData());
    }

    // Child processes inherit these variables when they start, so a value has to be set before the
    // run that should see it. Setting it through this object is what gets it removed again.
    void set(const char *name, const QString &value)
    {
        qputenv(name, value.toUtf8());
        m_names.append(name);
    }

private:
    QList<QByteArray> m_names;
};

// The default permissions keep the file to its owner, because the program refuses a password in a
// file that others can read. A failed ASSERT leaves this helper only, not the calling test, which
// goes on after it.
void writeConfig(
    const QString &path, const QString &text, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();
    ASSERT_TRUE(file.setPermissions(permissions));
}

void copyFixtures(const QString &to)
{
    const QDir from(QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
    // QFile::copy doesn't overwrite, so a file of the same name already in the target folder fails
    // the test. The fresh temporary folder of each test avoids that.
    for (const QString &name : from.entryList({ QStringLiteral("*.json") }, QDir::Files))
        ASSERT_TRUE(QFile::copy(from.filePath(name), to + u'/' + name));
}

// The Seagate's attributes `id` set to `count`: the same drive, one reading later.
void setAttribute(const QString &capture, int id, int count)
{
    const QString path = capture + QStringLiteral("/hdd-seagate-st3000dm001-pending.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Json drive = Json::parse(file.readAll().toStdString());
    file.close();
    // Looks the attribute up by its id, not by its place in the table. An id that isn't in the
    // table changes nothing and reports nothing.
    for (Json &attribute : drive["ata_smart_attributes"]["table"]) {
        if (attribute["id"] == id) {
            // The capture holds the raw count twice, as a number and as text. Both are set so that
            // they agree, whichever of them is read.
            attribute["raw"]["value"] = count;
            attribute["raw"]["string"] = std::to_string(count);
        }
    }
    // Truncating matters when the new text is shorter than the old: leftover bytes after the
    // closing brace would make the JSON invalid. The file is closed on return, so the next collect
    // reads the whole text.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(drive.dump(2)));
}

// Counts the rows waiting in the program's own database, under a connection name of its own so
// that it doesn't touch the default connection.
int queued(const QString &programData)
{
    // Stays -1 if the database can't be opened or has no such table, so a test that expects 0
    // fails then instead of passing by accident.
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("queue"));
        db.setDatabaseName(programData + QStringLiteral("/Zovrek/History.db"));
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT count(*) FROM notify_queue")) && query.next())
            count = query.value(0).toInt();
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery object left when a connection is removed. The inner
    // block above destroys both first.
    QSqlDatabase::removeDatabase(QStringLiteral("queue"));
    return count;
}

// A log that doesn't exist reads as empty text, so a test that counts lines in it gets 0 and fails
// with an empty message.
QString errorLog(const QString &programData)
{
    QFile file(programData + QStringLiteral("/Zovrek/log.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A mail's headers by name, and its body decoded.
struct Mail {
    QMap<QString, QString> headers;
    QStringList body;
};
Mail parseMail(const std::string &data)
{
    Mail mail;
    const QString text = QString::fromStdString(data);
    const qsizetype end = text.indexOf(QStringLiteral("\r\n\r\n"));
    // Splits at the first colon only, since a subject has colons of its own: "Subject: Zovrek on
    // pc: Pending" gives the name "Subject" and the value "Zovrek on pc: Pending". If a name comes
    // twice, the later value replaces the earlier one.
    for (const QString &line : text.left(end).split(QStringLiteral("\r\n")))
        mail.headers.insert(line.section(u':', 0, 0), line.section(u':', 1).trimmed());
    // Skips the four characters of the blank line, then joins the wrapped base64 lines before
    // decoding them.
    const QByteArray body = QByteArray::fromBase64(text.mid(end + 4).remove(QStringLiteral("\r\n")).toLatin1());
    mail.body = QString::fromUtf8(body).split(u'\n');
    return mail;
}

// Each test gets a new object of this class, and so new certificates, a new capture and an empty
// program data folder. No queue or history passes from one test to the next.
class NotifyCommand : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. The captures are copied unchanged, so
    // the first collect of a test sees the original counts.
    void SetUp() override
    {
        ASSERT_TRUE(certificates.ok) << "openssl made no test certificates";
        ASSERT_TRUE(capture.isValid() && programData.isValid());
        copyFixtures(capture.path());
        config = programData.filePath(QStringLiteral("notify.conf"));
    }
    ZovrekRun zovrek(const QStringList &arguments) { return runZovrek(arguments, capture.path(), programData.path()); }
    // A first collect, then one that finds the Seagate's reallocated and pending counts grown.
    void collectTwoAlerts()
    {
        // This reading is the baseline. Growth can only be seen against an earlier reading, so the
        // capture may be changed only after this run has ended. The fixture's count of 8 for
        // attribute 5 is what the message below reports as the old value.
        const ZovrekRun first = zovrek({ QStringLiteral("collect") });
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        setAttribute(capture.path(), 5, 20);
        setAttribute(capture.path(), 197, 1700);
        // This run raises the alerts and also tries to send them, so the servers, the config file
        // and the Environment must be in place before this method is called. It has to exit with 0
        // even in the tests where sending fails.
        const ZovrekRun second = zovrek({ QStringLiteral("collect") });
        ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
        ASSERT_TRUE(second.out.contains("Reallocated sectors on ST3000DM001-1ER166 (Z501MAQ5) grew from 8 to 20"))
            << second.out.toStdString();
    }

    Certificates certificates;
    QTemporaryDir capture;
    QTemporaryDir programData;
    QString config;
};

// Two alerts and two targets: each alert once by STARTTLS mail and once by webhook, and
// nothing again at the next collect.
TEST_F(NotifyCommand, CollectWithTwoAlertsAndTwoTargetsDeliversFour)
{
    // The certificate is the one signed by the test CA, which ZOVREK_NOTIFY_CA names below, so the
    // program can verify it.
    LocalServer smtp({ QStringLiteral("smtp"), certificates.path("server.crt"), certificates.path("server.key") });
    LocalServer http({ QStringLiteral("http") });
    ASSERT_GT(smtp.port, 0);
    ASSERT_GT(http.port, 0);
    writeConfig(config,
        QStringLiteral("[target mail]\ntype = email\nsmtp = smtp://127.0.0.1:%1\nfrom = zovrek@example.org\n"
                       "to = admin@example.org\nto = oncall@example.org\n\n"
                       "[target hook]\ntype = webhook\nurl = http://127.0.0.1:%2/hook\nformat = json\n")
            .arg(smtp.port)
            .arg(http.port));
    Environment environment(config, certificates.path("ca.crt"));
    collectTwoAlerts();

    const QList<Json> mails = smtp.received();
    ASSERT_EQ(mails.size(), 2);
    const QList<Json> posts = http.received();
    ASSERT_EQ(posts.size(), 2);
    const QString computer = QSysInfo::machineHostName();
    QStringList texts;
    for (const Json &entry : mails) {
        EXPECT_TRUE(entry["tls"].get<bool>()) << "sent after STARTTLS";
        EXPECT_EQ(entry["from"], "zovrek@example.org");
        // Two `to` lines make one mail with two recipients, which is why two alerts give two mails
        // here and not four.
        EXPECT_EQ(entry["to"], Json::array({ "admin@example.org", "oncall@example.org" }));
        const Mail mail = parseMail(entry["data"].get<std::string>());
        // The body has seven lines, each with a newline at its end, so the split gives eight parts
        // and the last is empty. The assert comes first because the fixed indexes below rely on
        // it.
        ASSERT_EQ(mail.body.size(), 8) << mail.body.join(u'\n').toStdString();
        texts.append(mail.body.at(0));
        EXPECT_EQ(mail.headers.value(QStringLiteral("Subject")),
            QStringLiteral("Zovrek on %1: %2").arg(computer, mail.body.at(0)));
        // The model, serial number, alert, health and computer's name, and nothing else.
        EXPECT_EQ(mail.body.mid(1, 5),
            QStringList(
                { "", "Computer: " + computer, "Drive: ST3000DM001-1ER166", "Serial: Z501MAQ5", mail.body.at(5) }));
        // The comparison above takes the health line from the mail itself, so its form is checked
        // here: "Health: 62 %" passes, while a line without a number doesn't.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Health: [0-9]+ %$")).match(mail.body.at(5)).hasMatch())
            << mail.body.at(5).toStdString();
        EXPECT_TRUE(mail.body.at(6).startsWith(QStringLiteral("Time: 20")));
        EXPECT_EQ(mail.body.at(7), QString());
    }
    // Sorting makes the checks independent of the order in which the mails arrived: "Pending"
    // comes before "Reallocated".
    texts.sort();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts.at(0).startsWith(QStringLiteral("Pending"))) << texts.at(0).toStdString();
    EXPECT_EQ(texts.at(1), QStringLiteral("Reallocated sectors on ST3000DM001-1ER166 (Z501MAQ5) grew from 8 to 20"));

    QStringList kinds;
    for (const Json &post : posts) {
        EXPECT_EQ(post["path"], "/hook");
        const Json body = Json::parse(post["body"].get<std::string>());
        EXPECT_EQ(body["serial"], "Z501MAQ5");
        EXPECT_EQ(body["model"], "ST3000DM001-1ER166");
        EXPECT_EQ(body["computer"], computer.toStdString());
        EXPECT_TRUE(body["health"].is_number());
        kinds.append(QString::fromStdString(body["kind"].get<std::string>()));
    }
    kinds.sort();
    EXPECT_EQ(kinds, QStringList({ "pending", "reallocated" }));
    // A delivered alert leaves the queue, so nothing is left once both targets have taken both
    // alerts.
    EXPECT_EQ(queued(programData.path()), 0);

    // The capture hasn't changed since the second collect, so no count has grown. The servers'
    // lists keep their earlier entries, and a total that is still 2 means nothing was sent again.
    const ZovrekRun third = zovrek({ QStringLiteral("collect") });
    ASSERT_EQ(third.exitCode, 0) << third.err.toStdString();
    EXPECT_EQ(smtp.received().size(), 2) << "each alert goes to a target once";
    EXPECT_EQ(http.received().size(), 2);
}

// The test command against each webhook form: JSON, ntfy (headers) and Slack.
TEST_F(NotifyCommand, TestSendsEachWebhookForm)
{
    LocalServer http({ QStringLiteral("http") });
    ASSERT_GT(http.port, 0);
    QString text;
    // One word serves as target name, URL path and format, so the path of each post tells which
    // target sent it.
    for (const char *format : { "json", "ntfy", "slack" })
        text += QStringLiteral("[target %1]\ntype = webhook\nurl = http://127.0.0.1:%2/%1\nformat = %1\n\n")
                    .arg(QLatin1String(format))
                    .arg(http.port);
    writeConfig(config, text);
    Environment environment(config, certificates.path("ca.crt"));
    const ZovrekRun test = zovrek({ QStringLiteral("notify"), QStringLiteral("--test") });
    EXPECT_EQ(test.exitCode, 0) << test.err.toStdString();
    // The targets are tried in the order of the file. That also fixes the order of the posts,
    // which the indexes 0, 1 and 2 below rely on.
    EXPECT_EQ(test.out, "json: sent\nntfy: sent\nslack: sent\n");

    const QList<Json> posts = http.received();
    ASSERT_EQ(posts.size(), 3);
    const std::string computer = QSysInfo::machineHostName().toStdString();
    EXPECT_EQ(posts[0]["path"], "/json");
    const Json json = Json::parse(posts[0]["body"].get<std::string>());
    EXPECT_EQ(json["kind"], "test");
    EXPECT_EQ(json["computer"], computer);
    EXPECT_TRUE(json.contains("text") && json.contains("serial") && json.contains("health"));
    EXPECT_EQ(posts[0]["headers"]["Content-Type"], "application/json");

    EXPECT_EQ(posts[1]["path"], "/ntfy");
    EXPECT_EQ(posts[1]["headers"]["Title"], "Zovrek on " + computer);
    EXPECT_EQ(posts[1]["headers"]["Priority"], "default");
    EXPECT_EQ(posts[1]["headers"]["Tags"], "warning,zovrek");
    EXPECT_TRUE(posts[1]["body"].get<std::string>().starts_with("Test message: "));

    EXPECT_EQ(posts[2]["path"], "/slack");
    const Json slack = Json::parse(posts[2]["body"].get<std::string>());
    ASSERT_EQ(slack.size(), 1u);
    EXPECT_TRUE(slack["text"].get<std::string>().starts_with("*Zovrek on " + computer + "*: Test message: "));
}

// A server that refuses every try of a run: the alert stays queued with one line in the error
// log, goes at the next run, and once only.
TEST_F(NotifyCommand, ARefusedAlertGoesAtTheNextRunOnce)
{
    // The 3 is the number of requests the server refuses. One alert is tried three times in a run,
    // so the collect uses up all three refusals and the next run is accepted. `min-kind` below
    // keeps the pending alert out, which would need tries of its own.
    LocalServer http({ QStringLiteral("http"), QStringLiteral("3") });
    ASSERT_GT(http.port, 0);
    writeConfig(config,
        QStringLiteral("[target hook]\ntype = webhook\nurl = http://127.0.0.1:%1/hook\nmin-kind = reallocated\n")
            .arg(http.port));
    Environment environment(config, certificates.path("ca.crt"));
    collectTwoAlerts();
    // The server lists only what it accepted, so the refused tries don't show up here.
    EXPECT_TRUE(http.received().isEmpty());
    EXPECT_EQ(queued(programData.path()), 1) << "the reallocated alert only";
    const QString log = errorLog(programData.path());
    EXPECT_EQ(log.count(QStringLiteral("Notifications not sent")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("hook: the server answered HTTP 503"))) << log.toStdString();

    // Sends what is queued without reading the drives again, so the message must come from the row
    // that the collect left behind.
    const ZovrekRun next = zovrek({ QStringLiteral("notify"), QStringLiteral("--send") });
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    ASSERT_EQ(http.received().size(), 1);
    EXPECT_EQ(Json::parse(http.received()[0]["body"].get<std::string>())["kind"], "reallocated");
    EXPECT_EQ(queued(programData.path()), 0);

    // The queue is empty by now, so this run has nothing to post.
    zovrek({ QStringLiteral("notify"), QStringLiteral("--send") });
    EXPECT_EQ(http.received().size(), 1) << "delivered once";
}

// A host that accepts the connection and never answers: every try ends at the send time-out,
// the collect ends as usual, and both alerts wait in the queue with one line in the error log.
TEST_F(NotifyCommand, ASilentHostKeepsTheAlertsQueued)
{
    QTcpServer silent; // listening is enough: the system accepts, nobody ever answers
    // No port is given, so the system picks a free one; serverPort() knows it only after this
    // call.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    writeConfig(config,
        QStringLiteral("[target hook]\ntype = webhook\nurl = http://127.0.0.1:%1/hook\n").arg(silent.serverPort()));
    Environment environment(config, certificates.path("ca.crt"));
    // Cuts each try to 300 ms, so three tries cost about 0.9 seconds. It is set through the
    // Environment so that it is removed with the other variables.
    environment.set("ZOVREK_NOTIFY_TIMEOUT_MS", QStringLiteral("300"));
    collectTwoAlerts();
    // This target has no `min-kind`, so the pending and the reallocated alert both wait.
    EXPECT_EQ(queued(programData.path()), 2);
    const QString log = errorLog(programData.path());
    EXPECT_EQ(log.count(QStringLiteral("Notifications not sent")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("hook: Operation timed out after"))) << log.toStdString();
}

// A mail server whose certificate no trusted authority signed gets nothing; the alerts wait.
TEST_F(NotifyCommand, ABadCertificateSendsNothingAndKeepsTheAlertsQueued)
{
    // The server shows the stranger certificate, while the program is told to trust the test CA.
    // Name and address match, so the refusal can only come from the missing signature.
    LocalServer smtp({ QStringLiteral("smtp"), certificates.path("stranger.crt"), certificates.path("stranger.key") });
    ASSERT_GT(smtp.port, 0);
    writeConfig(config,
        QStringLiteral(
            "[target mail]\ntype = email\nsmtp = smtp://127.0.0.1:%1\nfrom = z@example.org\nto = a@example.org\n")
            .arg(smtp.port));
    Environment environment(config, certificates.path("ca.crt"));
    collectTwoAlerts();
    EXPECT_TRUE(smtp.received().isEmpty());
    EXPECT_EQ(queued(programData.path()), 2);
    EXPECT_TRUE(errorLog(programData.path()).contains(QStringLiteral("mail: SSL certificate problem")))
        << errorLog(programData.path()).toStdString();

    // A name after `--test` picks the target to test. The reason for the failure goes to standard
    // output, and the exit code is 1.
    const ZovrekRun test = zovrek({ QStringLiteral("notify"), QStringLiteral("--test"), QStringLiteral("mail") });
    EXPECT_EQ(test.exitCode, 1);
    EXPECT_TRUE(test.out.startsWith("mail: not sent: SSL certificate problem")) << test.out.toStdString();
    EXPECT_TRUE(smtp.received().isEmpty());
}

// Faults of the file: one line each naming the file and line, their targets skipped, the
// others used; the test then fails as a whole.
TEST_F(NotifyCommand, AFaultyTargetIsSkippedAndTheOthersUsed)
{
    LocalServer http({ QStringLiteral("http") });
    ASSERT_GT(http.port, 0);
    writeConfig(config,
        QStringLiteral("[target typo]\ntype = webhook\nurl = http://127.0.0.1:%1/typo\nfromat = json\n\n"
                       "[target good]\ntype = webhook\nurl = http://127.0.0.1:%1/good\n\n"
                       "[target secret]\ntype = email\nsmtp = smtps://127.0.0.1:1\nfrom = a@b\nto = c@d\n"
                       "password = x\n")
            .arg(http.port),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    Environment environment(config, certificates.path("ca.crt"));
    const ZovrekRun test = zovrek({ QStringLiteral("notify"), QStringLiteral("--test") });
    EXPECT_EQ(test.exitCode, 1);
    EXPECT_EQ(test.out, "good: sent\n");
    // Compares the whole error output, so a further message about the good target would fail the
    // test.
    EXPECT_EQ(QString::fromUtf8(test.err),
        QStringLiteral(
            "zovrek: notify: %1:4: unknown key 'fromat'; target 'typo' skipped\n"
            "zovrek: notify: %1:15: a password in a file others can read (chmod 600); target 'secret' skipped\n")
            .arg(config));
    ASSERT_EQ(http.received().size(), 1);
    EXPECT_EQ(http.received()[0]["path"], "/good");

    // A wrong argument gives exit code 2, unlike the 1 of a failed test. Its message is the whole
    // error output, so the faults of the config file aren't reported in this run.
    const ZovrekRun bad = zovrek({ QStringLiteral("notify"), QStringLiteral("--fast") });
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err, "zovrek: notify: unexpected argument '--fast'\n");
}

// Gives the one QCoreApplication a process may have, and makes it at the first call if there is
// none yet. It is never deleted, so it outlasts the tests.
QCoreApplication &application()
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // must be static and not locals that end with the call.
    static int argc = 1;
    static char name[] = "notify-command-test";
    static char *argv[] = { name, nullptr };
    static QCoreApplication *app
        = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

// The window's way: its history writer's process queues the alerts of a pass, and the
// window's sender process sends them, as GuiShell wires the two.
TEST_F(NotifyCommand, TheWindowsAlertsGoThroughItsSenderProcess)
{
    application();
    LocalServer http({ QStringLiteral("http") });
    ASSERT_GT(http.port, 0);
    writeConfig(
        config, QStringLiteral("[target hook]\ntype = webhook\nurl = http://127.0.0.1:%1/hook\n").arg(http.port));
    Environment environment(config, certificates.path("ca.crt"));
    // The drives are read in this process here and the child processes are started from it, so
    // both folders go into its own environment. The other tests hand them to runZovrek instead.
    qputenv("PROGRAMDATA", programData.path().toUtf8());
    qputenv("ZOVREK_SMART_CAPTURE", capture.path().toUtf8());
    // SQLite creates a missing database file but not a missing folder.
    ASSERT_TRUE(QDir(programData.path()).mkpath(QStringLiteral("Zovrek")));
    static DriveLibrary library(QStringLiteral(ZOVREK_BIN_DIR "/libworking.so"));
    Api api;

    // Declared before the writer because the writer's callback holds a reference to it, so it must
    // live longer.
    notify::QueuedSendProcess sender(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"));
    int sends = 0;
    QObject::connect(&sender, &notify::QueuedSendProcess::finished, &sender, [&sends] { ++sends; });
    {
        history::HistoryWriter writer(programData.path() + QStringLiteral("/Zovrek/History.db"));
        writer.setProgram(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"));
        // The list of alerts is ignored: the call only starts the sender, which finds the alerts
        // in the queue.
        writer.setNotify([&sender](const QList<history::UnshownAlert> &) { sender.run(); });
        writer.start();
        writer.take(initializeAllDriveData(library, &api));
        // The first reading must be stored before the capture changes, or the second would have
        // nothing to be compared with.
        writer.waitForDone();
        // Only one attribute changes here, so one alert, one run of the sender and one post are
        // expected.
        setAttribute(capture.path(), 5, 20);
        writer.take(initializeAllDriveData(library, &api));
        writer.waitForDone();
    }
    // The writer's process has handed the alert on before it ended.
    ASSERT_TRUE(spinUntil([&sends] { return sends == 1; }));
    ASSERT_EQ(http.received().size(), 1);
    EXPECT_EQ(Json::parse(http.received()[0]["body"].get<std::string>())["kind"], "reallocated");
    EXPECT_EQ(queued(programData.path()), 0);
    qunsetenv("PROGRAMDATA");
    qunsetenv("ZOVREK_SMART_CAPTURE");
}

} // namespace
