// The window's history writer's own command, through the real program: readings in on
// standard input, alerts out on standard output, one line on standard error when it fails.
#include "history/history_store.h"
#include "history/reading_json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using history::Counter;
using history::Reading;

// Qt allows one application object per process, so an existing one is reused. The new one is never
// deleted and lasts until the test program ends.
QCoreApplication &application()
{
    // QCoreApplication keeps referring to argc and argv after its constructor returns, so they
    // must be static.
    static int argc = 1;
    static char name[] = "record-history-test";
    static char *argv[] = { name, nullptr };
    static QCoreApplication *app
        = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

// An exit code of -1 means the program gave none: it did not start, ran too long or crashed.
struct CommandRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the built program once and returns what it printed. The data folder is always redirected to
// the given path, so a run without --database stays out of the machine's real history.
CommandRun recordHistory(const QByteArray &input, const QStringList &arguments, const QString &programData,
    const QList<std::pair<QString, QString>> &settings = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PROGRAMDATA"), programData);
    // Limits set on the machine running the tests would change which alerts appear. They are
    // removed before the settings are applied, so a test can still set its own.
    environment.remove(QStringLiteral("ZOVREK_HDD_TEMP_LIMIT"));
    environment.remove(QStringLiteral("ZOVREK_SSD_TEMP_LIMIT"));
    for (const auto &[name, value] : settings)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.start(
        QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), QStringList { QStringLiteral("record-history") } + arguments);
    process.write(input);
    // Ends the program's standard input once the written bytes are delivered. Without it a program
    // that reads to the end of its input would wait until the timeout.
    process.closeWriteChannel();
    // False both when the program could not start and when it is still running after 60 seconds.
    // The caller then sees exit code -1 and empty output.
    if (!process.waitForFinished(60000))
        return {};
    // The exit code has no meaning after a crash, so it is used only for a normal exit.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
        process.readAllStandardError() };
}

// Keeps the identity, health and verdict fixed, so that between two passes only the time, the
// reallocated count and the temperature can cause an alert.
Reading seagate(qint64 time, qint64 reallocated, int temperature)
{
    Reading r;
    r.drive = { QStringLiteral("Z501MAQ5"), QStringLiteral("ST3000DM001-1ER166"), QStringLiteral("3.0 TB"),
        QStringLiteral("1") };
    r.time = time;
    r.health = 90;
    r.type = QStringLiteral("HDD");
    r.temperature = temperature;
    r.verdict = QStringLiteral("passed");
    r.setCounter(Counter::Reallocated, reallocated);
    return r;
}

// A second drive with no counters and a steady 30 degrees, which must stay silent beside the other
// one.
Reading samsung(qint64 time)
{
    Reading r;
    r.drive = { QStringLiteral("S3Z9NB0K123456"), QStringLiteral("Samsung SSD 860 EVO 500GB"), QStringLiteral("500 GB"),
        QStringLiteral("0") };
    r.time = time;
    r.health = 100;
    r.type = QStringLiteral("SSD");
    r.temperature = 30;
    r.verdict = QStringLiteral("passed");
    return r;
}

// The fixture is built anew for each test, so each gets its own temporary folder and starts
// without a history.
class RecordHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        ASSERT_TRUE(m_data.isValid());
    }
    QString dbPath() const { return m_data.filePath(QStringLiteral("History.db")); }
    QStringList database() const { return { QStringLiteral("--database"), dbPath() }; }

    QTemporaryDir m_data;
};

// A grown counter and a temperature past the limit of the environment: both printed, once.
TEST_F(RecordHistoryTest, RecordsTheReadingsAndPrintsEachAlertOnce)
{
    // There is no earlier reading to compare with, so a count of 8 is only a starting point and
    // nothing may be printed.
    const CommandRun first
        = recordHistory(history::readingsToJson({ seagate(1000, 8, 40), samsung(1000) }), database(), m_data.path());
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, QByteArray());
    EXPECT_EQ(first.err, QByteArray());

    // Lies between the 40 degrees of the first pass and the 50 of the second, so the temperature
    // crosses it.
    const QList<std::pair<QString, QString>> limit { { QStringLiteral("ZOVREK_HDD_TEMP_LIMIT"),
        QStringLiteral("45") } };
    const CommandRun second = recordHistory(
        history::readingsToJson({ seagate(2000, 20, 50), samsung(2000) }), database(), m_data.path(), limit);
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    // The text is split after each \xb0 because C is also a hexadecimal digit: written together,
    // the escape would swallow it.
    EXPECT_EQ(second.out,
        "Reallocated sectors on ST3000DM001-1ER166 (Z501MAQ5) grew from 8 to 20\n"
        "Temperature of ST3000DM001-1ER166 (Z501MAQ5) rose to 50 \xc2\xb0"
        "C, above the limit of 45 \xc2\xb0"
        "C\n");
    EXPECT_EQ(second.err, QByteArray());

    // The same readings again raise nothing, and what was printed is not printed twice.
    const CommandRun third = recordHistory(
        history::readingsToJson({ seagate(3000, 20, 50), samsung(3000) }), database(), m_data.path(), limit);
    // The temperature is still 50, above the limit of 45, yet it did not rise past it again, and
    // the count stayed at 20.
    ASSERT_EQ(third.exitCode, 0) << third.err.toStdString();
    EXPECT_EQ(third.out, QByteArray());

    history::HistoryStore store(dbPath());
    const QList<Reading> kept = store.readings();
    // Three passes of two readings each. They come back pass by pass, so index 2 is the first
    // drive of the second pass and index 5 the second drive of the third.
    ASSERT_EQ(kept.size(), 6);
    EXPECT_EQ(kept.at(2).drive.serial, QStringLiteral("Z501MAQ5"));
    EXPECT_EQ(kept.at(2).counter(Counter::Reallocated), 20);
    EXPECT_EQ(kept.at(5).time, 3000);
    // Printing marks an alert as notified but keeps it: both remain in the list while none is left
    // to show.
    EXPECT_EQ(store.alerts().size(), 2);
    EXPECT_TRUE(store.unnotifiedAlerts().isEmpty());
}

// An empty pass only collects the alerts another process (a scheduled collect) raised.
TEST_F(RecordHistoryTest, AnEmptyPassPrintsTheAlertsNotYetShown)
{
    {
        // The inner scope closes this store before the program opens the same file.
        history::HistoryStore store(dbPath());
        store.record({ seagate(1000, 8, 40) }, {});
        // The count grew from 8 to 9, which raises one alert. Recording returns it without marking
        // it notified, so it is still waiting for the command.
        ASSERT_EQ(store.record({ seagate(2000, 9, 40) }, {}).size(), 1);
    }
    // An empty array is valid input and means no readings, whereas input of no bytes at all is an
    // error.
    const CommandRun first = recordHistory("[]", database(), m_data.path());
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, "Reallocated sectors on ST3000DM001-1ER166 (Z501MAQ5) grew from 8 to 9\n");
    const CommandRun second = recordHistory("[]", database(), m_data.path());
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(second.out, QByteArray());
    EXPECT_EQ(history::HistoryStore(dbPath()).readings().size(), 2);
}

// Without --database the data folder's History.db is written, the folder made when missing.
TEST_F(RecordHistoryTest, WritesTheDataFoldersHistoryByDefault)
{
    const CommandRun run = recordHistory(history::readingsToJson({ samsung(1000) }), {}, m_data.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString path = m_data.filePath(QStringLiteral("Zovrek/History.db"));
    // Checked before the store is opened, since opening a store can itself create the file.
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(history::HistoryStore(path).readings().size(), 1);
}

TEST_F(RecordHistoryTest, AFailureExitsOneWithOneLineAndWritesNothing)
{
    // A plain file stands where the path needs a folder, so no database can be created below it.
    QFile blocker(m_data.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString below = m_data.filePath(QStringLiteral("file/History.db"));
    // The row without a time cuts the text "time":1000, out of the writer's output, so it depends
    // on that exact compact spelling.
    const struct {
        const char *what;
        QByteArray input;
        QString path;
        const char *said;
    } cases[] = {
        { "not JSON", "[{\"drive\":", dbPath(), "the readings cannot be read: not JSON" },
        { "no input", "", dbPath(), "the readings cannot be read: not JSON" },
        { "a reading without its time",
            history::readingsToJson({ samsung(1000) }).replace("\"time\":1000,", QByteArray()), dbPath(),
            "\"time\" is missing" },
        { "a database that cannot be made", history::readingsToJson({ samsung(1000) }), below, "History.db" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CommandRun run = recordHistory(c.input, { QStringLiteral("--database"), c.path }, m_data.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, QByteArray());
        ASSERT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("zovrek: record-history: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        // The first three rows share one path. Finding no file there shows that unreadable input
        // leaves no empty database behind.
        EXPECT_FALSE(QFile::exists(c.path));
    }
}

TEST_F(RecordHistoryTest, TheCommandIsNotInTheHelp)
{
    QProcess help;
    help.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), { QStringLiteral("--help") });
    ASSERT_TRUE(help.waitForFinished(60000));
    const QByteArray text = help.readAllStandardOutput();
    // Makes sure the help was really printed; otherwise the check for the absent word would pass
    // on empty output.
    EXPECT_TRUE(text.contains("collect")) << text.toStdString();
    EXPECT_FALSE(text.contains("record")) << text.toStdString();
}

} // namespace
