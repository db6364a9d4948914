// The history's self-test rows: kept once however often seen, a new failure raises one alert,
// an aborted test none; a database of the version before gains the table.
#include "history/history_store.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using history::HistoryStore;
using history::SelfTestRecord;

// QSqlDatabase needs an application object, so each test that opens a store calls this first.
QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "self-test-store-test";
    static char *argv[] = { name, nullptr };
    static QCoreApplication *app
        = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

// The hours serve twice: as the power-on hours and as milliseconds added to a fixed time. A test
// with more hours is therefore also the later one, which the order checks rely on.
SelfTestRecord test(const QString &kind, const QString &result, int code, int hours, std::optional<qint64> lba)
{
    SelfTestRecord record;
    record.time = 1767225600000 + hours;
    record.drive = { QStringLiteral("Z501MAQ5"), QStringLiteral("ST3000DM001-1ER166"), QStringLiteral("3 TB"),
        QStringLiteral("0") };
    record.kind = kind;
    record.result = result;
    record.code = code;
    // Only "failed" gets the read failure text; any other result gets the text of an abort.
    record.resultText = result == QLatin1String("failed") ? QStringLiteral("Completed: read failure")
                                                          : QStringLiteral("Aborted by host");
    record.failingLba = lba;
    record.powerOnHours = hours;
    return record;
}

TEST(SelfTestStore, KeepsEachTestOnceAndAlertsANewFailureOnce)
{
    application();
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("History.db")));

    const auto failed
        = store.recordSelfTest(test(QStringLiteral("short"), QStringLiteral("failed"), 7, 27210, 1234567));
    EXPECT_TRUE(failed.added);
    // Must hold before the alert is dereferenced below.
    ASSERT_TRUE(failed.alert);
    EXPECT_EQ(failed.alert->alert.kind, QStringLiteral("self-test"));
    // The stored text is "Completed: read failure"; the alert carries only the part after the
    // colon and adds the failing address.
    EXPECT_EQ(failed.alert->alert.text,
        QStringLiteral("Self-test of ST3000DM001-1ER166 (Z501MAQ5) failed: read failure at LBA 1234567"));

    // The same entry seen again (the window and a command watched it both): nothing new.
    const auto again = store.recordSelfTest(test(QStringLiteral("short"), QStringLiteral("failed"), 7, 27210, 1234567));
    // Every field equals the first record, the time included, so the store has to recognise it and
    // must not raise the alert again.
    EXPECT_FALSE(again.added);
    EXPECT_FALSE(again.alert);

    const auto aborted = store.recordSelfTest(test(QStringLiteral("long"), QStringLiteral("aborted"), 1, 27211, {}));
    EXPECT_TRUE(aborted.added);
    EXPECT_FALSE(aborted.alert);

    // The key is the drive's serial and model joined by a bar.
    const QList<SelfTestRecord> tests = store.selfTests(QStringLiteral("Z501MAQ5|ST3000DM001-1ER166"));
    ASSERT_EQ(tests.size(), 2);
    // The newest test comes first: the abort at hour 27211 stands before the failure at 27210.
    EXPECT_EQ(tests[0].result, QStringLiteral("aborted"));
    // An address that was never given comes back empty, not as zero, which would be a valid
    // address.
    EXPECT_FALSE(tests[0].failingLba);
    EXPECT_EQ(tests[1].failingLba, 1234567);
    EXPECT_EQ(tests[1].powerOnHours, 27210);
    // An unknown drive gives an empty list and no error.
    EXPECT_TRUE(store.selfTests(QStringLiteral("other|drive")).isEmpty());
    ASSERT_EQ(store.unnotifiedAlerts().size(), 1);
}

// A failure found in the log that is no news is kept all the same, without an alert.
TEST(SelfTestStore, AFailureThatIsNoNewsIsKeptWithoutAnAlert)
{
    application();
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("History.db")));
    SelfTestRecord old = test(QStringLiteral("long"), QStringLiteral("failed"), 7, 20000, 99);
    // The result and code are those of a failure that does raise an alert in the test above, so
    // this flag alone keeps it quiet.
    old.raisesAlert = false;
    const auto kept = store.recordSelfTest(old);
    EXPECT_TRUE(kept.added);
    EXPECT_FALSE(kept.alert);
    EXPECT_EQ(store.selfTests().size(), 1);
    EXPECT_TRUE(store.alerts().isEmpty());
}

// Whether a test found ended in a drive's log is told: only when it ended since the history
// first read the drive, or after a test the history holds.
TEST(SelfTestStore, AnUnwatchedTestIsNewsOnlyWhenItEndedSinceTheFirstReading)
{
    // One row holds the power-on hours of the log entry, the hours when the drive was first read,
    // whether the history already holds a test, and the expected answer.
    struct Case {
        const char *name;
        std::optional<int> entryHours;
        std::optional<qint64> firstReadHours;
        bool held;
        bool news;
    };
    // With nothing held, the entry must not be older than the first reading: 27210 against 27205
    // is news, the equal 27205 too, 20000 is not. If either number is missing the answer is no. A
    // held test makes it news whatever the hours, even with none known.
    const Case cases[] = {
        { "ended since the first reading", 27210, 27205, false, true },
        { "ended in the hour of the first reading", 27205, 27205, false, true },
        { "ended before the first reading", 20000, 27205, false, false },
        { "before, but after a kept test", 20001, 27205, true, true },
        { "a log without hours", std::nullopt, 27205, false, false },
        { "a drive without hours", 27210, std::nullopt, false, false },
        { "no hours, after a kept test", std::nullopt, std::nullopt, true, true },
    };
    for (const Case &c : cases)
        EXPECT_EQ(history::unwatchedSelfTestIsNews(c.entryHours, c.firstReadHours, c.held), c.news) << c.name;
}

// Builds the older database from a current one by dropping the table and setting the version
// number back to 3, then expects opening it to bring both up to date.
TEST(SelfTestStore, ADatabaseOfTheVersionBeforeGainsTheTable)
{
    application();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    {
        HistoryStore store(path);
    }
    {
        // Uses a named connection of its own. The scope matters: the database and query objects
        // must be gone before removeDatabase, or Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("DROP TABLE self_tests")));
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA user_version = 3")));
        // Releases the statement, so that nothing holds the file when the connection closes.
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    HistoryStore store(path);
    EXPECT_EQ(store.schemaVersion(), HistoryStore::kSchemaVersion);
    // A right version number alone would not show that the table is back; adding a row does.
    EXPECT_TRUE(store.recordSelfTest(test(QStringLiteral("short"), QStringLiteral("failed"), 7, 1, 5)).added);
}

TEST(SelfTestStore, TheReportLineNamesTheLastTestOrNone)
{
    // A drive without any test still gets a line, so the report never leaves the point open.
    EXPECT_EQ(history::selfTestReportLine(std::nullopt), QStringLiteral("Last self-test: none recorded"));
    SelfTestRecord record = test(QStringLiteral("long"), QStringLiteral("failed"), 7, 0, 1);
    record.time = 1767225600000; // 2026-01-01 00:00 UTC
    // The line shows the time in UTC to the minute, so the result does not depend on the time zone
    // of the machine.
    EXPECT_EQ(
        history::selfTestReportLine(record), QStringLiteral("Last self-test: long, failed (2026-01-01 00:00 UTC)"));
    EXPECT_EQ(history::identityOfKey(QStringLiteral("Z501MAQ5|ST3000DM001-1ER166")).serial, QStringLiteral("Z501MAQ5"));
    // Here the key begins with a bar, so its serial part is empty. The model that follows must not
    // be taken for the serial.
    EXPECT_TRUE(history::identityOfKey(QStringLiteral("|model|1 TB|2")).serial.isEmpty());
}

} // namespace
