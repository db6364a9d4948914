// `zovrek selftest` through the real program, with a fake smartctl whose drive tests itself.
#include "app/cli.h"
#include "support/local_notify_server.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

struct CommandRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// One drive behind the fake smartctl (ATA: the ST3000DM001 capture, NVMe: the Crucial P2),
// with its own state and data folder; polls every 20 ms instead of once a minute.
class FakeDrive {
public:
    explicit FakeDrive(const QString &protocol)
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.remove(QStringLiteral("ZOVREK_SMART_CAPTURE"));
        m_environment.insert(
            QStringLiteral("ZOVREK_SMARTCTL"), QStringLiteral(ZOVREK_FIXTURES "/native/fake-smartctl-selftest.sh"));
        m_environment.insert(QStringLiteral("ZOVREK_LSBLK"), QStringLiteral(ZOVREK_FIXTURES "/native/fake-lsblk.sh"));
        m_environment.insert(
            QStringLiteral("FAKE_LSBLK_JSON"), QStringLiteral(ZOVREK_FIXTURES "/native/handmade-lsblk-no-disks.json"));
        m_environment.insert(QStringLiteral("FAKE_SELFTEST_DIR"), m_state.path());
        m_environment.insert(QStringLiteral("FAKE_SELFTEST_PROTOCOL"), protocol);
        m_environment.insert(QStringLiteral("PROGRAMDATA"), m_data.path());
        m_environment.insert(QStringLiteral("ZOVREK_SELFTEST_POLL_MS"), QStringLiteral("20"));
        m_environment.insert(QStringLiteral("ZOVREK_API_URL"), QStringLiteral("http://127.0.0.1:1"));
        m_environment.insert(QStringLiteral("ZOVREK_DOWNLOAD_URL"), QStringLiteral("http://127.0.0.1:1"));
    }

    void set(const QString &name, const QString &value) { m_environment.insert(name, value); }

    // Alerts of the kind "self-test" go to a JSON webhook on 127.0.0.1:`port`.
    void sendAlertsTo(int port)
    {
        const QString path = m_data.filePath(QStringLiteral("notify.conf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[target hook]\ntype = webhook\nurl = http://127.0.0.1:%1/hook\nformat = json\n"
                                  "min-kind = self-test\n")
                       .arg(port)
                       .toUtf8());
        set(QStringLiteral("ZOVREK_NOTIFY_CONFIG"), path);
        // Retries without seconds of waiting.
        set(QStringLiteral("ZOVREK_NOTIFY_RETRY_MS"), QStringLiteral("1"));
    }
    void unset(const QString &name) { m_environment.remove(name); }

    QProcess *startZovrek(const QStringList &arguments)
    {
        auto *process = new QProcess;
        process->setProcessEnvironment(m_environment);
        process->start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), arguments);
        return process;
    }

    // `command` under script(1): its standard output is a terminal.
    QProcess *startScript(const QString &command)
    {
        auto *process = new QProcess;
        process->setProcessEnvironment(m_environment);
        process->start(QStringLiteral("script"), { QStringLiteral("-qec"), command, QStringLiteral("/dev/null") });
        return process;
    }

    CommandRun run(const QStringList &arguments)
    {
        std::unique_ptr<QProcess> process(startZovrek(arguments));
        if (!process->waitForFinished(60000))
            return {};
        return { process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
            QString::fromUtf8(process->readAllStandardOutput()), QString::fromUtf8(process->readAllStandardError()) };
    }

    nlohmann::json json(const QStringList &arguments)
    {
        const CommandRun done = run(arguments);
        EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
        return nlohmann::json::parse(done.out.toStdString(), nullptr, false);
    }

private:
    QTemporaryDir m_state;
    QTemporaryDir m_data;
    QProcessEnvironment m_environment;
};

// The value of the one sample of `family` in an exposition; empty without one.
QString sampleValue(const QString &exposition, const QString &family)
{
    for (const QString &line : exposition.split(u'\n')) {
        if (line.startsWith(family + u'{'))
            return line.section(u' ', -1);
    }
    return {};
}

struct WaitCase {
    const char *name;
    const char *protocol;
    const char *drive;
    const char *kind;
    const char *outcome;
    int exitCode;
    const char *lastLine; // stdout's last line, or for a failure the alert
    const char *result; // in the history, the log, status --json
    double metric; // zovrek_drive_self_test_last_passed
};

// The whole way: the start, the countdown in plain lines, the result kept in the history and
// shown by status, metrics and the alerts.
TEST(SelfTestCommand, WaitsForTheEndAndKeepsTheResult)
{
    const WaitCase cases[] = {
        { "ata passes", "ata", "Z501MAQ5", "short", "pass", 0,
            "The short self-test of ST3000DM001-1ER166 (Z501MAQ5) passed.", "passed", 1 },
        { "ata fails", "ata", "Z501MAQ5", "long", "fail", 1,
            "Self-test of ST3000DM001-1ER166 (Z501MAQ5) failed: read failure at LBA 1234567", "failed", 0 },
        { "nvme passes", "nvme", "REDACTED", "long", "pass", 0, "The long self-test of CT250P2SSD8 (REDACTED) passed.",
            "passed", 1 },
        { "nvme fails", "nvme", "REDACTED", "short", "fail", 1,
            "Self-test of CT250P2SSD8 (REDACTED) failed: failed segments at LBA 1234567", "failed", 0 },
    };
    for (const WaitCase &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDrive drive(QString::fromLatin1(c.protocol));
        drive.set(QStringLiteral("FAKE_SELFTEST_OUTCOME"), QString::fromLatin1(c.outcome));
        const CommandRun run = drive.run({ "selftest", c.drive, c.kind, "--wait" });
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 5) << run.out.toStdString();
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Started the %1 self-test of").arg(c.kind)));
        // Not a terminal: one plain line per step of the countdown, never a carriage return.
        EXPECT_TRUE(run.out.contains(QStringLiteral("self-test, 30% remaining\n"))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("self-test, 10% remaining\n"))) << run.out.toStdString();
        EXPECT_FALSE(run.out.contains(u'\r'));
        EXPECT_EQ(lines.last(), QString::fromLatin1(c.lastLine));
        if (c.exitCode != 0) {
            EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        }

        const nlohmann::json log = drive.json({ "selftest", c.drive, "--log", "--json" });
        ASSERT_EQ(log["log"].size(), 1u);
        EXPECT_EQ(log["log"][0]["result"], c.result);
        EXPECT_EQ(log["log"][0]["kind"], c.kind);
        EXPECT_EQ(log["running"], nullptr);

        const nlohmann::json status = drive.json({ "status", "--json" });
        ASSERT_EQ(status.size(), 1u);
        EXPECT_EQ(status[0]["self_test"]["type"], c.kind);
        EXPECT_EQ(status[0]["self_test"]["result"], c.result);

        const CommandRun metrics = drive.run({ "metrics" });
        EXPECT_EQ(
            sampleValue(metrics.out, QStringLiteral("zovrek_drive_self_test_last_passed")), QString::number(c.metric))
            << metrics.out.toStdString();
        EXPECT_TRUE(metrics.out.contains(QStringLiteral("serial=\"%1\"").arg(c.drive)));
        const double seconds
            = sampleValue(metrics.out, QStringLiteral("zovrek_drive_self_test_last_timestamp_seconds")).toDouble();
        EXPECT_NEAR(seconds, QDateTime::currentSecsSinceEpoch(), 120.0) << metrics.out.toStdString();

        // A failure is an alert like the others; a pass raises none. Seen twice, kept once.
        const CommandRun alerts = drive.run({ "alerts" });
        EXPECT_EQ(alerts.out.contains(QStringLiteral("failed: ")), c.exitCode != 0) << alerts.out.toStdString();
        const CommandRun again = drive.run({ "selftest", c.drive, "--log" });
        EXPECT_EQ(again.exitCode, 0);
        EXPECT_TRUE(again.out.contains(QStringLiteral("27210"))) << again.out.toStdString();
    }
}

// On a terminal the progress is one line that updates in place (run under script(1) for a
// terminal of its own).
TEST(SelfTestCommand, OnATerminalTheProgressUpdatesInPlace)
{
    FakeDrive drive(QStringLiteral("ata"));
    std::unique_ptr<QProcess> process(
        drive.startScript(QStringLiteral(ZOVREK_BIN_DIR "/zovrek selftest Z501MAQ5 short --wait")));
    ASSERT_TRUE(process->waitForFinished(60000));
    const QString out = QString::fromUtf8(process->readAllStandardOutput());
    EXPECT_TRUE(out.contains(
        QStringLiteral("\r") + QStringLiteral("ST3000DM001-1ER166 (Z501MAQ5): short self-test, 20% remaining")))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("20% remaining\r\n"))) << "no line of its own per step";
    EXPECT_TRUE(out.contains(QStringLiteral("passed."))) << out.toStdString();
}

// The S.M.A.R.T. report gives each drive a line with its last test, or says there is none.
TEST(SelfTestCommand, TheReportNamesTheLastTest)
{
    QTemporaryDir output;
    for (const bool tested : { false, true }) {
        SCOPED_TRACE(tested ? "tested" : "never tested");
        FakeDrive drive(QStringLiteral("ata"));
        if (tested) {
            ASSERT_EQ(drive.run({ "selftest", "Z501MAQ5", "short", "--wait" }).exitCode, 0);
        }
        const QString pdf = output.filePath(QStringLiteral("report.pdf"));
        ASSERT_EQ(
            drive.run({ QStringLiteral("report"), QStringLiteral("smart"), QStringLiteral("--output"), pdf }).exitCode,
            0);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
        ASSERT_TRUE(text.waitForFinished(30000));
        const QString shown = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_EQ(shown.contains(QStringLiteral("Last self-test: short, passed (")), tested) << shown.toStdString();
        EXPECT_EQ(shown.contains(QStringLiteral("Last self-test: none recorded")), !tested) << shown.toStdString();
    }
}

// Without a finished test the drive has no last test: null in status, no sample in the metrics.
TEST(SelfTestCommand, ADriveWithoutATestHasNoLastTest)
{
    FakeDrive drive(QStringLiteral("ata"));
    const nlohmann::json status = drive.json({ "status", "--json" });
    ASSERT_EQ(status.size(), 1u);
    EXPECT_TRUE(status[0].contains("self_test"));
    EXPECT_EQ(status[0]["self_test"], nullptr);
    EXPECT_FALSE(drive.run({ "metrics" }).out.contains(QStringLiteral("zovrek_drive_self_test_last_passed{")));
}

// An abort is recorded as aborted, with no alert; a waiting command ends with 1.
TEST(SelfTestCommand, AnAbortedTestIsKeptWithoutAnAlert)
{
    FakeDrive drive(QStringLiteral("ata"));
    // A history made beforehand: two programs making History.db at one time is a race of its own.
    ASSERT_EQ(drive.run({ "selftest", "Z501MAQ5", "short", "--wait" }).exitCode, 0);
    drive.set(QStringLiteral("FAKE_SELFTEST_STEPS"), QStringLiteral("100000"));
    std::unique_ptr<QProcess> waiting(drive.startZovrek({ "selftest", "Z501MAQ5", "long", "--wait" }));
    ASSERT_TRUE(waiting->waitForReadyRead(30000));
    // The waiting command has seen the test running before it is aborted.
    while (!waiting->readAllStandardOutput().contains("remaining"))
        ASSERT_TRUE(waiting->waitForReadyRead(30000));

    const CommandRun abort = drive.run({ "selftest", "Z501MAQ5", "--abort" });
    EXPECT_EQ(abort.exitCode, 0) << abort.err.toStdString();
    EXPECT_TRUE(abort.out.startsWith(QStringLiteral("Aborted the self-test of ST3000DM001-1ER166 (Z501MAQ5).")))
        << abort.out.toStdString();

    ASSERT_TRUE(waiting->waitForFinished(30000));
    EXPECT_EQ(waiting->exitCode(), 1);
    const QString why = QString::fromUtf8(waiting->readAllStandardError());
    EXPECT_TRUE(why.contains(QStringLiteral("was aborted: Aborted by host"))) << why.toStdString();

    const nlohmann::json status = drive.json({ "status", "--json" });
    EXPECT_EQ(status[0]["self_test"]["result"], "aborted");
    EXPECT_EQ(drive.run({ "alerts" }).out.contains(QStringLiteral("Self-test")), false);
    const CommandRun metrics = drive.run({ "metrics" });
    EXPECT_EQ(sampleValue(metrics.out, QStringLiteral("zovrek_drive_self_test_last_passed")), QStringLiteral("0"))
        << metrics.out.toStdString();
}

struct RefusalCase {
    const char *name;
    const char *protocol;
    QStringList arguments;
    const char *variable;
    const char *value;
    const char *why;
};

// A drive that refuses: one line why, exit 1, and nothing started.
TEST(SelfTestCommand, ARefusedTestSaysWhyAndChangesNothing)
{
    const RefusalCase cases[] = {
        { "bridge refuses", "ata", { "selftest", "Z501MAQ5", "short" }, "FAKE_SELFTEST_REFUSE", "Unknown USB bridge",
            "Unknown USB bridge" },
        { "asleep", "ata", { "selftest", "Z501MAQ5", "short" }, "FAKE_SELFTEST_ASLEEP", "1", "asleep (standby)" },
        { "no conveyance on nvme", "nvme", { "selftest", "REDACTED", "conveyance" }, nullptr, nullptr,
            "does not offer the conveyance self-test" },
        { "no such drive", "ata", { "selftest", "NOPE", "short" }, nullptr, nullptr, "'NOPE'" },
        { "nothing to abort", "ata", { "selftest", "Z501MAQ5", "--abort" }, nullptr, nullptr,
            "no self-test is running" },
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDrive drive(QString::fromLatin1(c.protocol));
        if (c.variable)
            drive.set(QString::fromLatin1(c.variable), QString::fromLatin1(c.value));
        const CommandRun run = drive.run(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.why))) << run.err.toStdString();
        drive.unset(QStringLiteral("FAKE_SELFTEST_ASLEEP"));
        const QString serial = QString::fromLatin1(c.protocol) == QLatin1String("ata") ? QStringLiteral("Z501MAQ5")
                                                                                       : QStringLiteral("REDACTED");
        const nlohmann::json log
            = drive.json({ QStringLiteral("selftest"), serial, QStringLiteral("--log"), QStringLiteral("--json") });
        EXPECT_EQ(log["running"], nullptr);
        EXPECT_TRUE(log["log"].empty());
    }
}

// Two starts on one drive: the second is refused while the first runs.
TEST(SelfTestCommand, ASecondStartIsRefusedWhileTheFirstRuns)
{
    FakeDrive drive(QStringLiteral("nvme"));
    drive.set(QStringLiteral("FAKE_SELFTEST_STEPS"), QStringLiteral("100000"));
    EXPECT_EQ(drive.run({ "selftest", "REDACTED", "long" }).exitCode, 0);
    const CommandRun second = drive.run({ "selftest", "REDACTED", "short" });
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("already running"))) << second.err.toStdString();
    const nlohmann::json log = drive.json({ "selftest", "REDACTED", "--log", "--json" });
    EXPECT_EQ(log["running"]["kind"], "long");
    EXPECT_EQ(log["offered"], nlohmann::json::array({ "short", "long" }));
}

TEST(SelfTestCommand, BadArgumentsExitWithTwoAndOneLine)
{
    const QStringList cases[] = { { "selftest" }, { "selftest", "Z501MAQ5" }, { "selftest", "Z501MAQ5", "medium" },
        { "selftest", "Z501MAQ5", "--log", "--wait" }, { "selftest", "Z501MAQ5", "short", "--json" },
        { "selftest", "--abort" }, { "selftest", "Z501MAQ5", "short", "long" } };
    for (const QStringList &arguments : cases) {
        FakeDrive drive(QStringLiteral("ata"));
        const CommandRun run = drive.run(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// The timer's run: each drive in turn, a drive that is testing already is skipped.
TEST(SelfTestCommand, TheScheduleSkipsADriveThatIsTesting)
{
    FakeDrive drive(QStringLiteral("ata"));
    const CommandRun first = drive.run({ "selftest", "--all", "short" });
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("passed."))) << first.out.toStdString();

    drive.set(QStringLiteral("FAKE_SELFTEST_STEPS"), QStringLiteral("100000"));
    EXPECT_EQ(drive.run({ "selftest", "Z501MAQ5", "long" }).exitCode, 0);
    const CommandRun second = drive.run({ "selftest", "--all", "scheduled" });
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.out.contains(QStringLiteral("Skipped ST3000DM001-1ER166 (Z501MAQ5): a self-test is running")))
        << second.out.toStdString();
}

const QString kAtaAlert
    = QStringLiteral("Self-test of ST3000DM001-1ER166 (Z501MAQ5) failed: read failure at LBA 1234567");

// The alert texts `alerts` lists for self-tests.
int selfTestAlerts(FakeDrive &drive)
{
    return static_cast<int>(drive.run({ "alerts" }).out.count(QStringLiteral("Self-test of ")));
}

// The alert of a failed test goes to every target that wants self-tests, once, when the result
// is out; a send the server refused stays queued and goes with the next one.
TEST(SelfTestCommand, AFailedTestsAlertGoesToTheTargetsOnce)
{
    struct Case {
        const char *name;
        const char *outcome;
        int refusals; // requests the server answers with 503 first
        qsizetype sentAtOnce;
        qsizetype sentInAll;
    };
    const Case cases[] = {
        { "failed, taken", "fail", 0, 1, 1 },
        { "failed, refused three times", "fail", 3, 0, 1 },
        { "passed", "pass", 0, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocalNotifyServer http({ QStringLiteral("http"), QString::number(c.refusals) });
        ASSERT_GT(http.port, 0);
        FakeDrive drive(QStringLiteral("ata"));
        drive.set(QStringLiteral("FAKE_SELFTEST_OUTCOME"), QString::fromLatin1(c.outcome));
        drive.sendAlertsTo(http.port);
        const CommandRun run = drive.run({ "selftest", "Z501MAQ5", "short", "--wait" });
        EXPECT_EQ(run.exitCode, c.sentInAll == 0 ? 0 : 1) << run.err.toStdString();
        EXPECT_EQ(run.out.contains(kAtaAlert), c.sentInAll == 1) << run.out.toStdString();
        EXPECT_EQ(http.received().size(), c.sentAtOnce);
        // A refused send is told in the error log only: the alert stays the last line printed.
        if (c.sentInAll == 1) {
            EXPECT_EQ(run.out.split(u'\n', Qt::SkipEmptyParts).last(), kAtaAlert) << run.out.toStdString();
        }

        EXPECT_EQ(drive.run({ "notify", "--send" }).exitCode, 0);
        const QList<nlohmann::json> posts = http.received();
        ASSERT_EQ(posts.size(), c.sentInAll);
        if (posts.isEmpty())
            continue;
        const nlohmann::json body = nlohmann::json::parse(posts[0]["body"].get<std::string>());
        EXPECT_EQ(body["kind"], "self-test");
        EXPECT_EQ(body["text"], kAtaAlert.toStdString());
        EXPECT_EQ(body["serial"], "Z501MAQ5");
        EXPECT_EQ(drive.run({ "notify", "--send" }).exitCode, 0);
        EXPECT_EQ(http.received().size(), 1) << "sent once";
    }
}

// A test started without --wait ends while no one watches: the next collect, or a look at the
// drive's log, keeps it with its alert, sent to the targets; the next one adds nothing.
TEST(SelfTestCommand, ATestThatEndedUnwatchedIsKeptOnce)
{
    struct Case {
        const char *name;
        QStringList command;
        bool printsTheAlert; // collect prints the alerts it raised; the log shows the log only
    };
    const Case cases[] = {
        { "collect", { "collect" }, true },
        { "the log", { "selftest", "Z501MAQ5", "--log" }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocalNotifyServer http({ QStringLiteral("http") });
        ASSERT_GT(http.port, 0);
        FakeDrive drive(QStringLiteral("ata"));
        drive.set(QStringLiteral("FAKE_SELFTEST_OUTCOME"), QStringLiteral("fail"));
        // The drive's next look at its log finds the test ended.
        drive.set(QStringLiteral("FAKE_SELFTEST_STEPS"), QStringLiteral("0"));
        drive.sendAlertsTo(http.port);
        ASSERT_EQ(drive.run({ "selftest", "Z501MAQ5", "long" }).exitCode, 0);
        EXPECT_EQ(drive.json({ "status", "--json" })[0]["self_test"], nullptr);

        const CommandRun first = drive.run(c.command);
        EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
        EXPECT_EQ(first.out.contains(kAtaAlert), c.printsTheAlert) << first.out.toStdString();
        const nlohmann::json kept = drive.json({ "status", "--json" })[0]["self_test"];
        EXPECT_EQ(kept["type"], "long");
        EXPECT_EQ(kept["result"], "failed");
        EXPECT_EQ(selfTestAlerts(drive), 1);
        const QList<nlohmann::json> posts = http.received();
        ASSERT_EQ(posts.size(), 1);
        EXPECT_EQ(nlohmann::json::parse(posts[0]["body"].get<std::string>())["text"], kAtaAlert.toStdString());

        const CommandRun second = drive.run(c.command);
        EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
        EXPECT_FALSE(second.out.contains(QStringLiteral("Self-test of"))) << second.out.toStdString();
        EXPECT_EQ(drive.json({ "status", "--json" })[0]["self_test"], kept);
        EXPECT_EQ(selfTestAlerts(drive), 1);
        EXPECT_EQ(http.received().size(), 1);
    }
}

// A failure of long ago in the log of a drive seen for the first time is kept without an alert;
// a test that ends unwatched after it is news, whatever hours the drive's log counts.
TEST(SelfTestCommand, AnOldFailureFoundAtTheFirstLookRaisesNoAlert)
{
    LocalNotifyServer http({ QStringLiteral("http") });
    ASSERT_GT(http.port, 0);
    FakeDrive drive(QStringLiteral("ata"));
    drive.set(QStringLiteral("FAKE_SELFTEST_OUTCOME"), QStringLiteral("fail"));
    drive.set(QStringLiteral("FAKE_SELFTEST_STEPS"), QStringLiteral("0"));
    // Logged at 20000 hours; the drive has run 27205.
    drive.set(QStringLiteral("FAKE_SELFTEST_HOURS"), QStringLiteral("20000"));
    drive.sendAlertsTo(http.port);
    ASSERT_EQ(drive.run({ "selftest", "Z501MAQ5", "long" }).exitCode, 0);

    const CommandRun first = drive.run({ "collect" });
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_FALSE(first.out.contains(QStringLiteral("Self-test of"))) << first.out.toStdString();
    EXPECT_EQ(drive.json({ "status", "--json" })[0]["self_test"]["result"], "failed");
    EXPECT_EQ(selfTestAlerts(drive), 0);
    EXPECT_TRUE(http.received().isEmpty());

    ASSERT_EQ(drive.run({ "selftest", "Z501MAQ5", "short" }).exitCode, 0);
    const CommandRun second = drive.run({ "collect" });
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains(kAtaAlert)) << second.out.toStdString();
    EXPECT_EQ(drive.json({ "status", "--json" })[0]["self_test"]["type"], "short");
    EXPECT_EQ(selfTestAlerts(drive), 1);
    EXPECT_EQ(http.received().size(), 1);
}

// A running test whose kind the drive does not tell (ATA never does) is named by what it is.
TEST(SelfTestCommand, TheLogNamesTheRunningTest)
{
    const std::pair<const char *, const char *> cases[] = {
        { "ata", "Running: self-test, 90% remaining\n" },
        { "nvme", "Running: long self-test, 90% remaining\n" },
    };
    for (const auto &[protocol, line] : cases) {
        SCOPED_TRACE(protocol);
        FakeDrive drive(QString::fromLatin1(protocol));
        drive.set(QStringLiteral("FAKE_SELFTEST_STEPS"), QStringLiteral("100000"));
        const QString serial = QByteArray(protocol) == "ata" ? QStringLiteral("Z501MAQ5") : QStringLiteral("REDACTED");
        ASSERT_EQ(drive.run({ QStringLiteral("selftest"), serial, QStringLiteral("long") }).exitCode, 0);
        const CommandRun log = drive.run({ QStringLiteral("selftest"), serial, QStringLiteral("--log") });
        EXPECT_EQ(log.exitCode, 0) << log.err.toStdString();
        EXPECT_TRUE(log.out.contains(QString::fromLatin1(line))) << log.out.toStdString();
    }
}

TEST(SelfTestCommand, TheScheduleRunsTheExtendedTestInTheFirstWeek)
{
    EXPECT_EQ(cli::scheduledSelfTestKind(QDate(2026, 12, 6)), SelfTestKind::Long);
    EXPECT_EQ(cli::scheduledSelfTestKind(QDate(2026, 12, 7)), SelfTestKind::Long);
    EXPECT_EQ(cli::scheduledSelfTestKind(QDate(2026, 12, 8)), SelfTestKind::Short);
    EXPECT_EQ(cli::scheduledSelfTestKind(QDate(2026, 12, 31)), SelfTestKind::Short);
}

} // namespace
