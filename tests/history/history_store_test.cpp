/*
 * Drives HistoryStore inside the test process against a real SQLite file in a temporary folder,
 * and at the end HistoryWriter on top of it. The fixture makes the folder and points the
 * process-wide settings at it; tests then feed made-up readings to record() and judge the alerts
 * it returns, the rows read back, the files left in the folder and the logged lines. Damage,
 * foreign versions and locks are brought about from outside the store, through a second SQL
 * connection or plain file access. A store is closed by leaving its scope, which must happen
 * before its file is altered or compared byte by byte.
 */
#include "history/history_store.h"
#include "history/history_writer.h"
#include "platform/settings.h"
#include "records/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using history::Counter;
using history::HistoryStore;
using history::Reading;

// In milliseconds, as reading times are. The 64-bit type matters in the products: 100 * kDay is
// 8,640,000,000, more than an int holds.
constexpr qint64 kDay = 24LL * 3600 * 1000;
// Midnight exactly, so kStart + n * kDay is the first moment of day n; the counts in the thinning
// test rest on that.
constexpr qint64 kStart = 1767225600000; // 2026-01-01 UTC

// Reuses the process's application object if there is one, since Qt allows only one at a time.
// argc and argv are static because QCoreApplication keeps referring to them after its constructor
// returns.
QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "history-test";
    static char *argv[] = { name, nullptr };
    static QCoreApplication *app
        = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

class HistoryStoreTest : public ::testing::Test {
protected:
    // The settings are held by pointer, so they must be filled in before a store or the logger
    // uses them. The Zovrek folder is made here because the store does not make a missing one.
    // Clearing the logger lets a test count its own lines.
    void SetUp() override
    {
        application();
        ASSERT_TRUE(m_dir.isValid());
        m_settings.programData = m_dir.path();
        platform::Settings::setCurrentForTesting(&m_settings);
        QDir().mkpath(m_dir.path() + QStringLiteral("/Zovrek"));
        records::Logger::clearForTesting();
    }
    // m_settings dies with the fixture, so the global pointer to it has to be withdrawn first.
    void TearDown() override { platform::Settings::setCurrentForTesting(nullptr); }

    QString dbPath() const { return m_dir.path() + QStringLiteral("/Zovrek/History.db"); }
    // Gives bare file names without the folder; a caller that wants to open or remove one must put
    // the folder in front.
    QStringList asideFiles() const
    {
        return QDir(m_dir.path() + QStringLiteral("/Zovrek"))
            .entryList({ QStringLiteral("History.db.damaged-*") }, QDir::Files);
    }

    QTemporaryDir m_dir;
    platform::Settings m_settings;
};

// Everything but time, reallocated count and serial is fixed, so two readings with the same serial
// belong to the same drive, and only the reallocated count can give cause for an alert. That is
// also why reading(0, 0).drive.key() serves as the key of drive S1.
Reading reading(qint64 time, qint64 reallocated, const QString &serial = QStringLiteral("S1"))
{
    Reading r;
    r.drive = { serial, QStringLiteral("Model ") + serial, QStringLiteral("1 TB"), QStringLiteral("0") };
    r.time = time;
    r.health = 100;
    r.type = QStringLiteral("HDD");
    r.temperature = 35;
    r.setCounter(Counter::Reallocated, reallocated);
    return r;
}

// Runs SQL on the file from a connection of its own, as another program would.
void runSql(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outside"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString &statement : statements)
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
        db.close();
    }
    // Qt wants no handle or query left on a connection when it is removed; the inner braces above
    // have destroyed both by now. Removal frees the name for the next call.
    QSqlDatabase::removeDatabase(QStringLiteral("outside"));
}

TEST_F(HistoryStoreTest, MigratesFromVersionZero)
{
    // An empty file and a database of version 0 both come up to the current version.
    QFile(dbPath()).open(QIODevice::WriteOnly);
    {
        // SQLite takes a file of zero bytes as an empty database whose user_version is 0, so this
        // goes through the migration from the very start.
        HistoryStore store(dbPath());
        EXPECT_EQ(store.schemaVersion(), HistoryStore::kSchemaVersion);
        store.record({ reading(kStart, 1) }, {});
    }
    // A version-1 file (before mutes) keeps its readings when brought up.
    runSql(dbPath(),
        { QStringLiteral("DROP TABLE mutes"), QStringLiteral("DROP TABLE meta"),
            QStringLiteral("DROP INDEX readings_by_time"), QStringLiteral("DROP TABLE notify_queue"),
            QStringLiteral("PRAGMA user_version = 1") });
    HistoryStore store(dbPath());
    EXPECT_EQ(store.schemaVersion(), HistoryStore::kSchemaVersion);
    EXPECT_EQ(store.readings().size(), 1);
    // Muting needs the table dropped above, so this succeeds only if the migration made it again.
    store.mute(reading(0, 0).drive.key(), { QStringLiteral("reallocated"), QStringLiteral("2") });
    EXPECT_EQ(store.mutes().size(), 1);
    EXPECT_TRUE(asideFiles().isEmpty());
}

// One way to spoil a database; damage is given the path of a file that no connection has open.
struct DamageCase {
    const char *name;
    std::function<void(const QString &path)> damage;
};

TEST_F(HistoryStoreTest, DamagedDatabaseIsMovedAsideAndBegunAnew)
{
    const DamageCase cases[] = {
        { "garbage",
            [](const QString &path) {
                // WriteOnly empties the file first, so nothing of the database remains, not even
                // the SQLite header.
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write(QByteArray(5000, '\x5a'));
            } },
        { "truncated",
            [](const QString &path) {
                // ReadWrite keeps the contents, so the header survives and still describes a
                // database twice as long as the file now is.
                QFile file(path);
                file.open(QIODevice::ReadWrite);
                file.resize(file.size() / 2);
            } },
    };
    for (const DamageCase &c : cases) {
        // Both cases share one folder, and the checks below expect exactly one file moved aside
        // and one logged line, so the traces of the previous case have to go.
        QFile::remove(dbPath());
        for (const QString &name : asideFiles())
            QFile::remove(m_dir.path() + QStringLiteral("/Zovrek/") + name);
        records::Logger::clearForTesting();
        {
            HistoryStore store(dbPath());
            // 400 drives with a reading each spread the tables over many pages, so that half the
            // file cannot hold them whole.
            QList<Reading> many;
            for (int i = 0; i < 400; ++i)
                many.append(reading(kStart + i, 0, QStringLiteral("S%1").arg(i)));
            store.record(many, {});
        }
        // Everything into the main file, so that cutting it cuts the tables.
        runSql(dbPath(), { QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)") });
        c.damage(dbPath());

        HistoryStore store(dbPath());
        EXPECT_EQ(store.schemaVersion(), HistoryStore::kSchemaVersion) << c.name;
        EXPECT_TRUE(store.readings().isEmpty()) << c.name;
        store.record({ reading(kStart, 1) }, {});
        EXPECT_EQ(store.readings().size(), 1) << c.name;
        EXPECT_EQ(asideFiles().size(), 1) << c.name;
        const QStringList lines = records::Logger::messages();
        ASSERT_EQ(lines.size(), 1) << c.name;
        EXPECT_TRUE(lines.first().contains(QLatin1String("moved aside as History.db.damaged-"))) << c.name;
    }
}

TEST_F(HistoryStoreTest, AlertIsRaisedOnceAndMuteHoldsUntilTheValueMoves)
{
    HistoryStore store(dbPath());
    // The first reading of a drive has nothing before it to be compared with, so even a count of 8
    // raises nothing.
    EXPECT_TRUE(store.record({ reading(kStart, 8) }, {}).isEmpty());
    const auto raised = store.record({ reading(kStart + 1, 20) }, {});
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised.first().alert.text, QStringLiteral("Reallocated sectors on Model S1 (S1) grew from 8 to 20"));
    EXPECT_TRUE(store.record({ reading(kStart + 2, 20) }, {}).isEmpty());

    ASSERT_EQ(store.unnotifiedAlerts().size(), 1);
    store.markNotified({ raised.first().id });
    EXPECT_TRUE(store.unnotifiedAlerts().isEmpty());

    const QString key = reading(0, 0).drive.key();
    store.mute(key, { raised.first().alert.attribute, raised.first().alert.muteValue });
    EXPECT_TRUE(store.alerts().first().muted);
    // Down and back to the muted value: nothing; on to another value: an alert, and the mute ends.
    EXPECT_TRUE(store.record({ reading(kStart + 3, 19) }, {}).isEmpty());
    // From 19 to 20 is growth and would raise an alert, but 20 is the muted value. The step down
    // to 19 did not end the mute; 21 does, as it is an alert at another value.
    EXPECT_TRUE(store.record({ reading(kStart + 4, 20) }, {}).isEmpty());
    EXPECT_EQ(store.record({ reading(kStart + 5, 21) }, {}).size(), 1);
    EXPECT_TRUE(store.mutes().isEmpty());
    EXPECT_EQ(store.alerts().size(), 2);
    EXPECT_EQ(store.alerts().first().alert.after, QStringLiteral("21")); // newest first
}

// The clock set back: the next reading is compared with the one stored last, not the latest time.
TEST_F(HistoryStoreTest, ReadingsFollowInsertionNotTheClock)
{
    HistoryStore store(dbPath());
    store.record({ reading(kStart + 10 * kDay, 8) }, {});
    const auto raised = store.record({ reading(kStart, 9) }, {});
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised.first().alert.before, QStringLiteral("8"));
    const auto all = store.readings();
    ASSERT_EQ(all.size(), 2);
    // readings() returns rows in the order they were stored, so the reading of 9 comes last
    // although its time is ten days earlier.
    EXPECT_EQ(all.last().counter(Counter::Reallocated), 9);
}

TEST_F(HistoryStoreTest, OlderReadingsAreThinnedToOnePerDriveAndDay)
{
    HistoryStore store(dbPath());
    // 100 days of six readings a day for two drives, written day by day.
    for (int day = 0; day < 100; ++day) {
        for (int tick = 0; tick < 6; ++tick) {
            const qint64 time = kStart + day * kDay + tick * 4 * 3600 * 1000;
            store.record({ reading(time, day, QStringLiteral("A")), reading(time, day, QStringLiteral("B")) }, {});
        }
    }
    // Thinned once a day, at its first reading: days 0 to 8 lie beyond the 90 whole days.
    const auto all = store.readings();
    // The last thinning comes with the first reading of day 99, and 90 days before that is the
    // start of day 9. Days 9 to 99 keep all six readings, 91 * 6 = 546, and days 0 to 8 keep one
    // each, so a drive has 555 and both have 1110.
    EXPECT_EQ(all.size(), 2 * (9 + 91 * 6));
    EXPECT_EQ(store.readings(QStringLiteral("A")).size(), 9 + 91 * 6);
    // The start time is inclusive: days 95 to 99 give 30 readings, counting the one at midnight of
    // day 95.
    EXPECT_EQ(store.readings(QStringLiteral("A"), kStart + 95 * kDay).size(), 5 * 6);
}

// A version this program does not know (a later one's, or none at all) is no damage: the file
// is left exactly as it is, for the version that made it.
TEST_F(HistoryStoreTest, AnUnknownVersionIsLeftAsItIs)
{
    for (const int version : { HistoryStore::kSchemaVersion + 1, 99, -1 }) {
        QFile::remove(dbPath());
        {
            HistoryStore store(dbPath());
            store.record({ reading(kStart, 1) }, {});
        }
        // The checkpoint moves the new version out of the write-ahead log into the main file, so
        // the bytes compared below are the whole database.
        runSql(dbPath(),
            { QStringLiteral("PRAGMA user_version = %1").arg(version),
                QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)") });
        QFile file(dbPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        try {
            HistoryStore store(dbPath());
            ADD_FAILURE() << version << ": opened";
        } catch (const history::HistoryError &error) {
            // The kind is the same for -1 as for a later version; only the number in the message
            // tells them apart.
            EXPECT_EQ(error.kind(), history::HistoryError::Kind::NewerVersion) << version;
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("schema version %1").arg(version)))
                << error.what();
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << version;
        EXPECT_TRUE(asideFiles().isEmpty()) << version;
    }
}

// A new file is its owner's alone, and a link planted at any of its names is never followed.
TEST_F(HistoryStoreTest, ANewFileIsPrivateAndNoLinkIsFollowed)
{
    // With no mask the mode bits are those the files were created with. Under a common mask such
    // as 022, part of a too generous mode would be hidden. The mask belongs to the whole process,
    // hence the restoring below.
    const mode_t mask = ::umask(0);
    {
        HistoryStore store(dbPath());
        store.record({ reading(kStart, 1) }, {});
        // While it is open, with its side files.
        for (const char *suffix : { "", "-wal", "-shm" }) {
            struct stat info { };
            ASSERT_EQ(::stat(QFile::encodeName(dbPath() + QLatin1String(suffix)).constData(), &info), 0) << suffix;
            EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
        }
    }
    ::umask(mask);

    QTemporaryDir elsewhere;
    for (const char *suffix : { "", "-wal", "-journal" }) {
        QDir(m_dir.path() + QStringLiteral("/Zovrek")).removeRecursively();
        QDir().mkpath(m_dir.path() + QStringLiteral("/Zovrek"));
        const QString target = elsewhere.filePath(QStringLiteral("target%1").arg(QLatin1String(suffix)));
        QFile::remove(target);
        // The target does not exist, so the link dangles: a store that opened it for creation
        // would bring the target into being, which the last check would see. The folder is emptied
        // for each suffix, so no database exists yet when the link is met.
        ASSERT_TRUE(QFile::link(target, dbPath() + QLatin1String(suffix)));
        EXPECT_THROW(HistoryStore store(dbPath()), history::HistoryError) << suffix;
        EXPECT_FALSE(QFileInfo::exists(target)) << suffix << ": made through the link";
    }
}

TEST_F(HistoryStoreTest, LockedByAnotherProgramTimesOut)
{
    HistoryStore store(dbPath(), 200);
    store.record({ reading(kStart, 1) }, {});
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    other.setDatabaseName(dbPath());
    ASSERT_TRUE(other.open());
    QSqlQuery hold(other);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would take none until its first write,
    // and the store would not be held up.
    ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
    try {
        store.record({ reading(kStart + 1, 2) }, {});
        ADD_FAILURE() << "written under another program's lock";
    } catch (const history::HistoryError &error) {
        EXPECT_EQ(error.kind(), history::HistoryError::Kind::Busy) << error.what();
    }
    hold.exec(QStringLiteral("ROLLBACK"));
    hold.finish();
    other.close();
    // The handle lives in the same scope as removeDatabase, so it is emptied by hand where runSql
    // relies on braces.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    // The same store object must work again once the lock is gone. The refused 2 was not stored,
    // so this is growth from 1 to 3.
    EXPECT_EQ(store.record({ reading(kStart + 2, 3) }, {}).size(), 1);
    EXPECT_TRUE(asideFiles().isEmpty());
}

// The store's SQL runs in the history module; what it throws reaches the program as its own
// type, with the reason.
TEST_F(HistoryStoreTest, AStoreThatCannotBeMadeThrowsHistoryError)
{
    const QString path = m_dir.path() + QStringLiteral("/no such folder/History.db");
    try {
        HistoryStore store(path);
        FAIL() << "a store in a missing folder was opened";
    } catch (const history::HistoryError &error) {
        // Only the beginning is fixed, as the reason that follows it comes from below the store.
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("History.db cannot be made: ")))
            << error.what();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(HistoryStoreTest, GraphIsDownsampledInTheDatabase)
{
    HistoryStore store(dbPath());
    QList<Reading> readings;
    for (int i = 0; i < 2000; ++i)
        readings.append(reading(kStart + i * 600000LL, 0));
    for (const Reading &r : readings)
        store.record({ r }, {});
    const QString key = readings.first().drive.key();
    // The span is 2000 steps of ten minutes, so each of 100 points covers 200 minutes, or 20
    // readings. The bounds leave room for one extra point at the edge. Every temperature is 35, so
    // a point has to show 35 however its readings are combined.
    const auto points = store.graph(key, kStart, kStart + 2000 * 600000LL, 100);
    EXPECT_LE(points.size(), 101);
    EXPECT_GE(points.size(), 90);
    EXPECT_EQ(points.first().time, kStart);
    EXPECT_EQ(points.first().temperature, 35);
}

// The window's writer shows each stored alert once: an alert a collect raised is handed on at
// the next start, and a later start hands on nothing.
TEST_F(HistoryStoreTest, WriterShowsEachAlertOnceAcrossStarts)
{
    {
        HistoryStore store(dbPath());
        store.record({ reading(kStart, 8) }, {});
        store.record({ reading(kStart + 1, 20) }, {});
    }
    // Each call builds a new writer on the same file, so what was already shown can be known only
    // from the database. The list is declared before the writer because the callback holds a
    // reference to it.
    auto startOnce = [this] {
        QStringList shown;
        history::HistoryWriter writer(dbPath());
        writer.setNotify(
            [&shown](const QList<history::UnshownAlert> &alerts) { shown += history::alertTexts(alerts); });
        writer.start();
        writer.waitForDone();
        // Delivers what is still queued for this thread's event loop, so that a late alert is
        // counted in this start.
        QCoreApplication::processEvents();
        return shown;
    };
    EXPECT_EQ(startOnce(), QStringList { QStringLiteral("Reallocated sectors on Model S1 (S1) grew from 8 to 20") });
    EXPECT_TRUE(startOnce().isEmpty());
}

} // namespace
