// History.db under parallel runs, locks and versions it does not know, through the real program.

#include "support/zovrek_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

void copyFixtures(const QString &to)
{
    const QDir from(QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
    for (const QString &name : from.entryList({ QStringLiteral("*.json") }, QDir::Files))
        ASSERT_TRUE(QFile::copy(from.filePath(name), to + u'/' + name));
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class HistoryFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "history-faults-test";
        static char *argv[] = { name, nullptr };
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        copyFixtures(m_capture.path());
    }

    QString db() const { return m_data.path() + QStringLiteral("/Zovrek/History.db"); }
    ZovrekRun run(const QStringList &arguments) const { return runZovrek(arguments, m_capture.path(), m_data.path()); }
    size_t driveCount() const
    {
        return Json::parse(run({ QStringLiteral("status"), QStringLiteral("--json") }).out.toStdString()).size();
    }
    size_t readingCount() const
    {
        const ZovrekRun history = run({ QStringLiteral("history"), QStringLiteral("--json") });
        EXPECT_EQ(history.exitCode, 0) << history.err.toStdString();
        return history.exitCode == 0 ? Json::parse(history.out.toStdString()).size() : 0;
    }
    QStringList aside() const
    {
        return QDir(m_data.path() + QStringLiteral("/Zovrek"))
            .entryList({ QStringLiteral("History.db.damaged-*") }, QDir::Files);
    }

    // Eight collects started at once; each must exit 0.
    void collectEightAtOnce() const
    {
        std::vector<std::unique_ptr<QProcess>> runs;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZOVREK_SMART_CAPTURE"), m_capture.path());
        environment.insert(QStringLiteral("PROGRAMDATA"), m_data.path());
        environment.insert(QStringLiteral("ZOVREK_API_URL"), QStringLiteral("http://127.0.0.1:1"));
        environment.insert(QStringLiteral("ZOVREK_DOWNLOAD_URL"), QStringLiteral("http://127.0.0.1:1"));
        for (int i = 0; i < 8; ++i) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->setProcessEnvironment(environment);
            runs.back()->start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), { QStringLiteral("collect") });
        }
        for (const auto &process : runs) {
            ASSERT_TRUE(process->waitForFinished(120000));
            EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        }
    }

    QTemporaryDir m_capture;
    QTemporaryDir m_data;
};

// Every run takes the write lock at its start and waits for the others: none loses its
// reading, and a new database is made once, not moved aside by a run that found it half-made.
TEST_F(HistoryFaults, EightCollectsAtOnceStoreEveryReading)
{
    const size_t drives = driveCount();
    ASSERT_GT(drives, 0u);
    collectEightAtOnce();
    EXPECT_EQ(readingCount(), 8 * drives) << "on a new database";
    collectEightAtOnce();
    EXPECT_EQ(readingCount(), 16 * drives) << "on an existing database";
    EXPECT_TRUE(aside().isEmpty()) << aside().join(' ').toStdString();
}

// A lock held past the busy time-out fails the command in one line; nothing is moved aside.
TEST_F(HistoryFaults, ALockHeldByAnotherProgramFailsTheRunAndKeepsTheHistory)
{
    ASSERT_EQ(run({ QStringLiteral("collect") }).exitCode, 0);
    const size_t before = readingCount();
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(db());
        ASSERT_TRUE(holder.open());
        QSqlQuery hold(holder);
        // The exclusive locking mode keeps readers out as well, as a program holding the file does.
        ASSERT_TRUE(hold.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        ASSERT_TRUE(hold.exec(QStringLiteral("UPDATE meta SET value = value")));

        for (const QStringList &arguments :
            { QStringList { QStringLiteral("history") }, QStringList { QStringLiteral("collect") } }) {
            const ZovrekRun locked = run(arguments);
            EXPECT_EQ(locked.exitCode, 1) << arguments.join(' ').toStdString() << ": " << locked.err.toStdString();
            EXPECT_TRUE(locked.err.contains("locked")) << locked.err.toStdString();
            EXPECT_TRUE(aside().isEmpty()) << arguments.join(' ').toStdString();
        }
        hold.exec(QStringLiteral("ROLLBACK"));
        hold.finish();
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    EXPECT_EQ(readingCount(), before) << "the history is whole";
    ASSERT_EQ(run({ QStringLiteral("collect") }).exitCode, 0);
    EXPECT_EQ(readingCount(), before + driveCount());
}

// A version this program does not know is neither read, nor changed, nor moved aside.
TEST_F(HistoryFaults, AnUnknownVersionIsLeftAsItIsByEveryCommand)
{
    ASSERT_EQ(run({ QStringLiteral("collect") }).exitCode, 0);
    for (const int version : { 99, -1 }) {
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(db());
            ASSERT_TRUE(other.open());
            QSqlQuery query(other);
            ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));
            ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
            query.finish();
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        const QByteArray before = contents(db());
        for (const QString &command :
            { QStringLiteral("history"), QStringLiteral("alerts"), QStringLiteral("collect") }) {
            const ZovrekRun result = run({ command });
            EXPECT_EQ(result.exitCode, 1)
                << version << " " << command.toStdString() << ": " << result.err.toStdString();
            EXPECT_TRUE(result.err.contains(QStringLiteral("schema version %1").arg(version).toUtf8()))
                << command.toStdString() << ": " << result.err.toStdString();
            EXPECT_EQ(contents(db()), before) << version << " " << command.toStdString();
            EXPECT_TRUE(aside().isEmpty()) << version << " " << command.toStdString();
        }
    }
}

// A model name is whatever the drive says: on a terminal its control characters are shown as
// U+FFFD, never run; in CSV a cell a spreadsheet would take for a formula is quoted with '.
TEST_F(HistoryFaults, HostileDriveTextIsMadeSafeWhereItIsShown)
{
    const QString path = m_capture.path() + QStringLiteral("/ssd-samsung-860evo.json");
    struct Case {
        const char *model;
        QByteArray terminal; // how the status and the history show it
        QByteArray csv; // its cell in history --csv
    };
    const Case cases[] = {
        // CSV is data, not a screen: the text stays as it is, quoted for its line break.
        { "Evil\x1b]0;owned\x07"
          "Disk\rX",
            "Evil\xef\xbf\xbd]0;owned\xef\xbf\xbd"
            "Disk\xef\xbf\xbdX",
            "\"Evil\x1b]0;owned\x07"
            "Disk\rX\"" },
        { "=HYPERLINK(\"x.example\",\"y\")", "=HYPERLINK(\"x.example\",\"y\")",
            "\"'=HYPERLINK(\"\"x.example\"\",\"\"y\"\")\"" },
        { "+cmd|' /C calc'!A0", "+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0" },
        { "@SUM(1+1)", "@SUM(1+1)", "'@SUM(1+1)" },
        { "-2+3", "-2+3", "'-2+3" },
    };
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Json drive = Json::parse(file.readAll().toStdString());
    file.close();
    for (const Case &c : cases) {
        QDir(m_data.path()).removeRecursively();
        QDir().mkpath(m_data.path());
        drive["model_name"] = c.model;
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(drive.dump(2)));
        file.close();

        const ZovrekRun status = run({ QStringLiteral("status") });
        ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
        EXPECT_TRUE(status.out.contains(c.terminal)) << c.model << ": " << status.out.toStdString();
        ASSERT_EQ(run({ QStringLiteral("collect") }).exitCode, 0);
        const ZovrekRun table = run({ QStringLiteral("history") });
        EXPECT_TRUE(table.out.contains(c.terminal)) << c.model << ": " << table.out.toStdString();
        for (const ZovrekRun &shown : { status, table }) {
            EXPECT_FALSE(shown.out.contains('\x1b')) << c.model;
            EXPECT_FALSE(shown.out.contains('\x07')) << c.model;
            EXPECT_FALSE(shown.out.contains('\r')) << c.model;
        }
        const ZovrekRun csv = run({ QStringLiteral("history"), QStringLiteral("--csv") });
        EXPECT_TRUE(csv.out.contains("," + c.csv + ",")) << c.model << ": " << csv.out.toStdString();
    }
}

} // namespace
