// The window's history writer over the fixture drives, writing through the real program's
// record-history command as the window does.
#include "drives/drive_library.h"
#include "history/alert_rules.h"
#include "history/history_pass.h"
#include "history/history_store.h"
#include "history/history_writer.h"
#include "platform/platform.h"
#include "records/logger.h"
#include "state/api.h"
#include "support/spin_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using history::HistoryStore;
using history::HistoryWriter;

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "history-writer-test";
    static char *argv[] = { name, nullptr };
    static QCoreApplication *app
        = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

QStringList historyLines()
{
    return records::Logger::messages().filter(QStringLiteral("History.db"));
}

class HistoryWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        ASSERT_TRUE(m_data.isValid());
        qputenv("PROGRAMDATA", m_data.path().toUtf8());
        qputenv("ZOVREK_SMART_CAPTURE", ZOVREK_FIXTURES "/smartctl");
        static DriveLibrary library(QStringLiteral(ZOVREK_BIN_DIR "/libworking.so"));
        Api api;
        m_drives = initializeAllDriveData(library, &api);
        ASSERT_FALSE(m_drives.isEmpty());
        records::Logger::clearForTesting();
    }
    void TearDown() override
    {
        qunsetenv("PROGRAMDATA");
        qunsetenv("ZOVREK_SMART_CAPTURE");
    }

    QString dbPath() const { return m_data.filePath(QStringLiteral("History.db")); }
    // The readings one pass over `drives` keeps.
    static qsizetype perPass(const QList<DriveData> &drives) { return history::readingsOfPass(drives, 0).size(); }
    qsizetype keptReadings() const { return QFile::exists(dbPath()) ? HistoryStore(dbPath()).readings().size() : 0; }

    QTemporaryDir m_data;
    QList<DriveData> m_drives;
};

// Nothing before start(); then every pass taken, in the order taken, each by the program's own process.
TEST_F(HistoryWriterTest, PassesWaitForStartAndAreWrittenInTheirOrder)
{
    HistoryWriter writer(dbPath());
    writer.take(m_drives);
    writer.take(m_drives.mid(0, 1));
    writer.take(m_drives);
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(dbPath())) << "written before start()";
    writer.start();
    writer.waitForDone();
    const QList<history::Reading> kept = HistoryStore(dbPath()).readings();
    const qsizetype all = perPass(m_drives);
    const qsizetype first = perPass(m_drives.mid(0, 1));
    ASSERT_GT(all, 1);
    ASSERT_EQ(first, 1);
    ASSERT_EQ(kept.size(), 2 * all + first);
    // All drives, the first drive alone, all drives; the clock of each pass never runs back.
    QStringList keys;
    for (const history::Reading &reading : kept)
        keys.append(reading.drive.key());
    QStringList expected;
    for (const history::Reading &reading : history::readingsOfPass(m_drives, 0))
        expected.append(reading.drive.key());
    expected = expected + expected.mid(0, 1) + expected;
    EXPECT_EQ(keys, expected);
    for (qsizetype i = 1; i < kept.size(); ++i)
        EXPECT_GE(kept.at(i).time, kept.at(i - 1).time) << i;
    EXPECT_TRUE(historyLines().isEmpty()) << historyLines().join('\n').toStdString();
}

// The end of the program waits for the pass being written and those queued behind it.
TEST_F(HistoryWriterTest, TheEndOfTheProgramWaitsForEveryQueuedPass)
{
    {
        HistoryWriter writer(dbPath());
        writer.start();
        writer.take(m_drives);
        writer.take(m_drives);
    }
    ASSERT_GT(perPass(m_drives), 0);
    EXPECT_EQ(keptReadings(), 2 * perPass(m_drives));
}

// A process that never finishes is stopped at the time-out, with one line; the window kept
// turning its loop meanwhile, and the next pass is written as usual.
TEST_F(HistoryWriterTest, AHangingWritingProcessIsStoppedWithOneLineAndTheNextPassIsWritten)
{
    HistoryWriter writer(dbPath());
    writer.setProgram(QStringLiteral(ZOVREK_FIXTURES "/history/handmade-hanging-writer.sh"));
    writer.setChildTimeout(std::chrono::milliseconds(1500));
    int ticks = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, &probe, [&ticks] { ++ticks; });
    probe.start(10);
    writer.start();
    writer.take(m_drives);
    ASSERT_TRUE(spinUntil([] { return !historyLines().isEmpty(); }));
    probe.stop();
    EXPECT_GE(ticks, 20) << "the loop was held while the process ran";
    const QStringList lines = historyLines();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.first(),
        QStringLiteral("History.db: the pass was not written within 1.5 s; its writing process "
                       "was stopped"));

    // The pass queued behind went to the next process: hanging too, and stopped too.
    ASSERT_TRUE(spinUntil([] { return historyLines().size() == 2; }));
    EXPECT_EQ(keptReadings(), 0);
    writer.setProgram(HistoryWriter::defaultProgram());
    writer.take(m_drives);
    writer.waitForDone();
    ASSERT_GT(perPass(m_drives), 0);
    EXPECT_EQ(keptReadings(), perPass(m_drives));
    EXPECT_EQ(historyLines().size(), 2);
}

// A process that cannot start, or a database that cannot be made: one line each, nothing shown.
TEST_F(HistoryWriterTest, AWriteThatCannotBeDoneLeavesOneLineInTheErrorLog)
{
    QFile blocker(m_data.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        const char *what;
        QString program;
        QString path;
        QString line;
    } cases[] = {
        { "no program", m_data.filePath(QStringLiteral("no-such-zovrek")), dbPath(),
            QStringLiteral("History.db: the writing process could not be started: ") },
        { "no database", HistoryWriter::defaultProgram(), m_data.filePath(QStringLiteral("file/History.db")),
            QStringLiteral("History.db: History.db cannot be made: ") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        records::Logger::clearForTesting();
        QStringList shown;
        HistoryWriter writer(c.path);
        writer.setProgram(c.program);
        writer.setNotify(
            [&shown](const QList<history::UnshownAlert> &alerts) { shown += history::alertTexts(alerts); });
        writer.start();
        writer.take(m_drives);
        writer.waitForDone();
        const QStringList lines = records::Logger::messages();
        ASSERT_EQ(lines.size(), 2) << "one line for each pass: " << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.at(0).startsWith(c.line)) << lines.at(0).toStdString();
        EXPECT_EQ(lines.at(0), lines.at(1));
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_FALSE(QFile::exists(c.path));
    }
}

// Alerts that arrive together are handed on worst first and marked shown only once they
// were: while nothing can show them they stay waiting, and when shown they are not shown again.
TEST_F(HistoryWriterTest, AlertsAreMarkedShownOnlyAfterTheirNotification)
{
    QList<history::StoredAlert> raised;
    {
        HistoryStore store(dbPath());
        store.record(history::readingsOfPass(m_drives, 1000), {});
        QList<history::Reading> worse = history::readingsOfPass(m_drives, 2000);
        for (history::Reading &reading : worse) {
            if (reading.temperature)
                reading.temperature = 99;
            reading.setCounter(
                history::Counter::Reallocated, reading.counter(history::Counter::Reallocated).value_or(0) + 12);
        }
        raised = store.record(worse, {});
    }
    ASSERT_GT(raised.size(), 3) << "the fixture drives raise more than three alerts together";
    QHash<QString, QString> kindOf;
    QHash<QString, history::StoredAlert> storedOf;
    for (const history::StoredAlert &alert : raised) {
        kindOf.insert(alert.alert.text, alert.alert.kind);
        storedOf.insert(alert.alert.text, alert);
    }

    // Nothing can show them: none is handed on, none marked shown.
    {
        bool notified = false;
        HistoryWriter writer(dbPath());
        writer.setNotify([&notified](const QList<history::UnshownAlert> &) { notified = true; });
        writer.setCanNotify([] { return false; });
        writer.start();
        writer.waitForDone();
        EXPECT_FALSE(notified);
        EXPECT_EQ(HistoryStore(dbPath()).unnotifiedAlerts().size(), raised.size());
    }

    QStringList shown;
    QList<history::UnshownAlert> handed;
    qsizetype unshownWhileNotifying = -1;
    {
        HistoryWriter writer(dbPath());
        writer.setNotify([&](const QList<history::UnshownAlert> &alerts) {
            shown += history::alertTexts(alerts);
            handed += alerts;
            unshownWhileNotifying = HistoryStore(dbPath()).unnotifiedAlerts().size();
        });
        writer.start();
        writer.waitForDone();
        EXPECT_EQ(unshownWhileNotifying, raised.size()) << "marked shown before the notification was given";
        EXPECT_TRUE(HistoryStore(dbPath()).unnotifiedAlerts().isEmpty());
        writer.take(m_drives);
        writer.waitForDone();
    }
    ASSERT_EQ(shown.size(), raised.size()) << "each alert once: " << shown.join('\n').toStdString();
    for (qsizetype i = 1; i < shown.size(); ++i)
        EXPECT_GE(
            history::alertSeverity(kindOf.value(shown.at(i - 1))), history::alertSeverity(kindOf.value(shown.at(i))))
            << shown.join('\n').toStdString();
    EXPECT_EQ(history::notificationTexts(shown),
        QStringList { QStringLiteral("%1 new alerts: %2, ...").arg(shown.size()).arg(shown.first()) });
    EXPECT_EQ(history::notificationTexts(shown.mid(0, 3)), shown.mid(0, 3));
    // Each alert names the drive it is about, as the history knows it.
    for (const history::UnshownAlert &alert : std::as_const(handed)) {
        SCOPED_TRACE(alert.text.toStdString());
        ASSERT_TRUE(storedOf.contains(alert.text));
        EXPECT_EQ(alert.driveKey, storedOf.value(alert.text).driveKey);
        EXPECT_EQ(alert.driveName, storedOf.value(alert.text).model);
        EXPECT_FALSE(alert.driveKey.isEmpty());
    }
    // Past three, the one notification is about the worst alert's drive.
    const QList<history::UnshownAlert> notifications = history::alertNotifications(handed);
    ASSERT_EQ(notifications.size(), 1);
    EXPECT_EQ(notifications.first().text, history::notificationTexts(shown).first());
    EXPECT_EQ(notifications.first().driveKey, handed.first().driveKey);
    EXPECT_EQ(history::alertNotifications(handed.mid(0, 3)), handed.mid(0, 3));
}

// A damaged History.db is moved aside by the writing process; its line reaches this run's
// error log and log.txt once, written by the window, never by the process.
TEST_F(HistoryWriterTest, LinesOfTheWritingProcessReachTheWindowsErrorLog)
{
    ASSERT_TRUE(QDir(m_data.path()).mkpath(QStringLiteral("Zovrek")));
    const QString path = m_data.filePath(QStringLiteral("Zovrek/History.db"));
    QFile garbage(path);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray("this is not a database at all, just words").repeated(100));
    garbage.close();
    records::Logger::log(QStringLiteral("a line of the window's own"));

    HistoryWriter writer(path);
    writer.start();
    writer.take(m_drives);
    writer.waitForDone();
    const QStringList lines = records::Logger::messages();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("History.db could not be read ("))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("moved aside as History.db.damaged-")))
        << lines.at(1).toStdString();
    QFile log(m_data.filePath(QStringLiteral("Zovrek/log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), lines.join(QLatin1Char('\n')))
        << "the window's lines and the process's";
    EXPECT_EQ(HistoryStore(path).readings().size(), perPass(m_drives));
}

// Another connection holds History.db's write lock past the writing process's busy time-out:
// that process gives the pass back, and the window's next pass stores it together with its own.
TEST_F(HistoryWriterTest, APassTheLockHeldBackIsStoredWithTheNextPass)
{
    {
        HistoryWriter writer(dbPath());
        writer.start();
        writer.take(m_drives);
    }
    ASSERT_GT(perPass(m_drives), 0);
    ASSERT_EQ(keptReadings(), perPass(m_drives));

    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), { dbPath() });
    if (!holder.waitForStarted(10000))
        GTEST_SKIP() << "no sqlite3 to hold the lock with";
    holder.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
    QByteArray said;
    ASSERT_TRUE(spinUntil([&] { return (said += holder.readAllStandardOutput()).contains("held"); }));

    records::Logger::clearForTesting();
    HistoryWriter writer(dbPath());
    writer.start();
    writer.take(m_drives);
    // The process waits its busy time-out, then says why it stored nothing.
    ASSERT_TRUE(spinUntil([] { return !historyLines().isEmpty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(keptReadings(), perPass(m_drives)) << historyLines().join('\n').toStdString();

    holder.write("COMMIT;\n.quit\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    writer.take(m_drives);
    writer.waitForDone();
    EXPECT_EQ(keptReadings(), 3 * perPass(m_drives)) << historyLines().join('\n').toStdString();
}

// A line of the writing process carries the alert's drive whatever its key and name hold;
// a line of another shape is shown as it is, about no drive.
TEST(UnshownAlertLine, CarriesTheDriveWhateverItsNameHolds)
{
    const history::UnshownAlert cases[] = {
        { 7, QStringLiteral("reallocated"), QStringLiteral("Z501MAQ5|ST3000DM001"), QStringLiteral("ST3000DM001"),
            QStringLiteral("Reallocated sectors grew from 8 to 20") },
        { 12, QStringLiteral("verdict"), QStringLiteral("|Disk\tWith\nTabs|1 TB|%2F"),
            QStringLiteral("Disk\tWith\nTabs %41 \u00e9"), QStringLiteral("Disk With Tabs reports itself as failing") },
        { 3, QStringLiteral("temperature"), QString(), QString(), QStringLiteral("Temperature rose") },
    };
    for (const history::UnshownAlert &alert : cases) {
        SCOPED_TRACE(alert.driveKey.toStdString());
        const QString line = history::unshownAlertLine(alert);
        EXPECT_FALSE(line.contains(u'\n'));
        EXPECT_EQ(history::unshownAlertOfLine(line), alert);
    }
    const history::UnshownAlert plain = history::unshownAlertOfLine(QStringLiteral("an alert\twith a tab"));
    EXPECT_EQ(plain.text, QStringLiteral("an alert\twith a tab"));
    EXPECT_TRUE(plain.driveKey.isEmpty());
    EXPECT_EQ(plain.id, 0);
}

TEST(HistoryWriterProgram, IsZovrekInTheProgramsOwnFolder)
{
    application();
    const QString folder = platform::programFolder();
    const std::pair<platform::Os, QString> table[] = {
        { platform::Os::Linux, folder + QStringLiteral("/zovrek") },
        { platform::Os::Windows, folder + QStringLiteral("/zovrek.exe") },
    };
    for (const auto &[os, program] : table) {
        platform::setCurrentForTesting(os);
        EXPECT_EQ(HistoryWriter::defaultProgram(), program);
    }
    platform::setCurrentForTesting(platform::Os::Linux);
    EXPECT_TRUE(QFile::exists(HistoryWriter::defaultProgram())) << "the tests run beside the real program";
}

} // namespace
