/*
 * Checks how entries queued in `DataLogger` are merged into Datalog.json, and how the texts held
 * by `Logger` end up in log.txt. Tests queue entries, merge them through `saveDataLogToFile` or
 * directly through `mergeDataLog`, which also accepts a replacement writer, and then compare the
 * bytes on disk with the queue. A merge that succeeds removes the entries it took; one that fails
 * leaves them queued for the next. The queue, the logger's texts and PROGRAMDATA are shared by the
 * whole process, so loops over several cases clear what the previous case left.
 */
#include "records/data_folder.h"
#include "records/data_log.h"
#include "records/json_file.h"
#include "records/logger.h"
#include "records_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using records::DataLogger;
using records::Json;

namespace {

// Health and remaining capacity come in as `Json`, so the caller picks the number type: 100.0 is
// stored as a float and 22 as an integer. The member order written here is the order in the file,
// which the byte comparisons depend on. Disk "0" gives the key "driveNumber0".
Json driveEntry(const std::string &disk, const char *when, const Json &health, const Json &remaining,
    const char *model = "Samsung SSD 970 EVO 500GB")
{
    return { { "driveNumber" + disk,
        { { "dOLC", when }, { "driveName", model }, { "diskNumber", disk }, { "driveHealth", health },
            { "driveRemainingCapacity", remaining } } } };
}

// The key is fixed, unlike a drive's, so a log has room for one battery entry.
Json batteryEntry(const char *when, int health)
{
    return { { "batteryData", { { "dOLC", when }, { "batteryHealth", health } } } };
}

// Compared byte for byte: two spaces per level, 100.0 with its point, 22 without one, and no line
// break after the last brace.
const char *const twoDrivesAndBattery = R"({
  "driveNumber0": {
    "dOLC": "2026-12-13 23:54:56.123",
    "driveName": "Samsung SSD 970 EVO 500GB",
    "diskNumber": "0",
    "driveHealth": 100.0,
    "driveRemainingCapacity": 22
  },
  "driveNumber1": {
    "dOLC": "2026-12-13 23:54:56.123456",
    "driveName": "WDC WD40EFRX-68N32N0",
    "diskNumber": "1",
    "driveHealth": 87.5,
    "driveRemainingCapacity": 0
  },
  "batteryData": {
    "dOLC": "2026-12-13 23:54:57.000",
    "batteryHealth": 93
  }
})";

class DataLog : public RecordsTest {
protected:
    QString dataLog() const { return file("Datalog.json"); }
    // An absent file gives "(missing)" and an empty one gives no bytes, so a test can tell the two
    // apart.
    QByteArray stored() const { return readBytes(dataLog()).value_or("(missing)"); }
};

TEST_F(DataLog, WritesTwoDrivesAndABatteryInTheRecordLayout)
{
    // The time stamps are plain text to the log: three and six decimals both come back as they
    // were passed.
    DataLogger::log(driveEntry("0", "2026-12-13 23:54:56.123", 100.0, 22));
    DataLogger::log(driveEntry("1", "2026-12-13 23:54:56.123456", 87.5, 0, "WDC WD40EFRX-68N32N0"));
    DataLogger::log(batteryEntry("2026-12-13 23:54:57.000", 93));
    records::saveDataLogToFile(false);
    EXPECT_EQ(stored().toStdString(), twoDrivesAndBattery);
    EXPECT_TRUE(DataLogger::messages().empty());
}

// One merge: the file beforehand, the entries queued, and what must be on disk afterwards.
struct MergeCase {
    const char *name;
    std::optional<QByteArray> before; // no value: no file yet
    std::vector<Json> logged;
    Json expected; // the stored object after the merge
    bool written;
};

TEST_F(DataLog, MergeAddsReplacesOrKeepsEachEntry)
{
    // "old" and "new" stand in for time stamps. The comparison of entries ignores `dOLC`, so the
    // word found in the file afterwards tells which entry survived.
    const Json drive0 = driveEntry("0", "old", 100.0, 22);
    const Json drive1 = driveEntry("1", "old", 90.0, 50);
    const Json battery = batteryEntry("old", 93);
    // `update` appends keys the object lacks, so drive 0 stays ahead of drive 1 and the battery
    // comes last.
    Json both = drive0;
    both.update(drive1);
    Json withBattery = both;
    withBattery.update(battery);
    const auto text = [](const Json &value) { return records::jsonText(value); };

    // Assigning to a key that exists keeps its position. The expected text therefore has the
    // changed drive 0 still in first place, not moved to the end.
    Json replaced0 = both;
    replaced0["driveNumber0"] = driveEntry("0", "new", 87.5, 22)["driveNumber0"];
    Json newModel = both;
    newModel["driveNumber0"] = driveEntry("0", "new", 100.0, 22, "Other")["driveNumber0"];
    Json fewer = both;
    fewer["driveNumber0"].erase("driveName");
    Json withName = both;
    withName["driveNumber0"] = driveEntry("0", "new", 100.0, 22)["driveNumber0"];
    // The stored health is the integer 100 while the logged one is 100.0. They compare equal as
    // numbers, so the file must keep its integer and stay unwritten.
    Json integerHealth = both;
    integerHealth["driveNumber0"]["driveHealth"] = 100;
    Json newRemaining = both;
    newRemaining.update(driveEntry("1", "new", 90.0, 49));
    Json strangerKept = Json { { "note", "hand-written" } };
    strangerKept.update(drive0);

    // A drive entry is replaced when its health, remaining capacity or model differs, while a
    // stored battery entry stays even when 93 meets 40. With two entries for drive 0 in one merge,
    // health 95.0 and then 87.5, the file ends with 87.5.
    const MergeCase cases[] = {
        { "no file: created with the entry", std::nullopt, { drive0 }, drive0, true },
        { "zero bytes: an empty object", QByteArray(), { drive0 }, drive0, true },
        { "new key goes to the end", text(drive0), { drive1 }, both, true },
        { "unchanged entry keeps its dOLC", text(both), { driveEntry("0", "new", 100.0, 22) }, both, false },
        { "100 equals 100.0", text(integerHealth), { driveEntry("0", "new", 100.0, 22) }, integerHealth, false },
        { "health 100.0 to 87.5 replaced in place", text(both), { driveEntry("0", "new", 87.5, 22) }, replaced0, true },
        { "remaining capacity change replaces", text(both), { driveEntry("1", "new", 90.0, 49) }, newRemaining, true },
        { "model change replaces", text(both), { driveEntry("0", "new", 100.0, 22, "Other") }, newModel, true },
        { "a missing member counts as null", text(fewer), { driveEntry("0", "new", 100.0, 22) }, withName, true },
        { "battery entry never replaced", text(withBattery), { batteryEntry("new", 40) }, withBattery, false },
        { "first battery entry stored", text(both), { batteryEntry("old", 93) }, withBattery, true },
        { "later entry of one key wins", text(drive0),
            { driveEntry("0", "mid", 95.0, 22), driveEntry("0", "new", 87.5, 22) }, driveEntry("0", "new", 87.5, 22),
            true },
        { "other members stay", text(Json { { "note", "hand-written" } }), { drive0 }, strangerKept, true },
        { "nothing logged: nothing written", text(both), {}, both, false },
    };
    for (const MergeCase &c : cases) {
        QFile::remove(dataLog());
        if (c.before)
            writeBytes(dataLog(), *c.before);
        const bool existed = QFile::exists(dataLog());
        // Taken before the merge, so that a rewrite with the very same bytes is noticed too.
        const FileIdentity before = existed ? identity(dataLog()) : FileIdentity {};
        DataLogger::clearMessages();
        for (const Json &entry : c.logged)
            DataLogger::log(entry);

        const records::MergeResult result = records::mergeDataLog(dataLog());

        EXPECT_EQ(result.written, c.written) << c.name;
        // `merged` counts the entries taken from the queue, not the changes made: an unchanged
        // drive gives 1 with `written` false, and two entries for one key give 2.
        EXPECT_EQ(result.merged, c.logged.size()) << c.name;
        EXPECT_TRUE(DataLogger::messages().empty()) << c.name;
        if (c.written) {
            EXPECT_EQ(stored(), records::jsonText(c.expected)) << c.name;
        } else if (existed) {
            EXPECT_EQ(stored(), *c.before) << c.name;
            EXPECT_EQ(identity(dataLog()), before) << c.name << ": the file was rewritten";
        }
    }
}

// A log that cannot be read would fail every later run: it is kept whole beside the new one,
// with one line in the error log and in events.log, and the entries go into a new log.
TEST_F(DataLog, DamagedFilesAreKeptAsideAndANewLogBegun)
{
    // The blank text differs from a file of zero bytes, which the merge accepts as an empty
    // object. In the deepest case two objects around 63 arrays make the 65 levels.
    const std::pair<const char *, QByteArray> cases[] = {
        { "array", "[]" },
        { "malformed", "{\"driveNumber0\": {" },
        { "blank", " \n" },
        { "invalid UTF-8", "{\"driveNumber0\": {\"driveName\": \"\xff\"}}" },
        { "entry not an object", "{\"driveNumber0\": \"text\"}" },
        { "entry an array", "{\"driveNumber0\": [100.0]}" },
        // 65 levels: each level would add an indent to every line below it at the next write.
        { "nested deeper than 64 levels",
            "{\"driveNumber0\": {\"x\": " + QByteArray(63, '[') + QByteArray(63, ']') + "}}" },
    };
    const QDir folder = QFileInfo(dataLog()).absoluteDir();
    for (const auto &[name, content] : cases) {
        // The kept files, the event line and the logger's texts of the previous case must go
        // first, or the counts of exactly one below would add up over the loop.
        for (const QString &aside : folder.entryList({ QStringLiteral("Datalog.json.damaged-*") }, QDir::Files))
            QFile::remove(folder.filePath(aside));
        QFile::remove(folder.filePath(QStringLiteral("events.log")));
        records::Logger::clearForTesting();
        writeBytes(dataLog(), content);
        DataLogger::clearMessages();
        DataLogger::log(driveEntry("0", "new", 100.0, 22));
        records::saveDataLogToFile(false);
        // The entry counts as merged although the old file could not be read, because it went into
        // the new log.
        EXPECT_TRUE(DataLogger::messages().empty()) << name;
        EXPECT_EQ(stored(), records::jsonText(driveEntry("0", "new", 100.0, 22))) << name;
        const QStringList aside = folder.entryList({ QStringLiteral("Datalog.json.damaged-*") }, QDir::Files);
        // An assertion that ends the test, since `aside.first()` below needs an element.
        ASSERT_EQ(aside.size(), 1) << name;
        EXPECT_EQ(readBytes(folder.filePath(aside.first())), content) << name;
        const QByteArray events = readBytes(folder.filePath(QStringLiteral("events.log"))).value_or(QByteArray());
        EXPECT_EQ(events.count('\n'), 1) << name << ": " << events.toStdString();
        // The event must name the file that was really made, so that a reader of events.log can
        // find the damaged text.
        EXPECT_TRUE(events.contains("kept as " + aside.first().toUtf8())) << name << ": " << events.toStdString();
        EXPECT_EQ(records::Logger::messages().size(), 1) << name;
    }
}

// With nothing to merge, a damaged log is still kept aside and a new, empty one begun: the
// damaged text is never left in place for the next run to meet again.
TEST_F(DataLog, ADamagedLogWithNothingToMergeIsBegunAnew)
{
    writeBytes(dataLog(), "{\"driveNumber0\": {");
    DataLogger::clearMessages();
    // The queue is empty, yet `written` is true. With a readable log and an empty queue the same
    // call writes nothing.
    const records::MergeResult result = records::mergeDataLog(dataLog());
    EXPECT_TRUE(result.written);
    EXPECT_EQ(stored(), records::jsonText(Json::object()));
    const QDir folder = QFileInfo(dataLog()).absoluteDir();
    const QStringList aside = folder.entryList({ QStringLiteral("Datalog.json.damaged-*") }, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readBytes(folder.filePath(aside.first())), QByteArray("{\"driveNumber0\": {"));
}

// An entry must be an object with exactly one member whose value is an object. The cases break
// this in turn: no member, a number as the value, two members, and an array.
TEST_F(DataLog, MalformedEntriesInTheListFailTheMerge)
{
    const Json cases[] = { Json::object(), Json { { "a", 1 } },
        Json { { "a", Json::object() }, { "b", Json::object() } }, Json::array({ 1 }) };
    for (const Json &entry : cases) {
        // This local object hides the fixture's `stored()` inside the loop. A fresh one for each
        // case keeps a partly applied entry from reaching the next.
        Json stored = Json::object();
        EXPECT_THROW(records::mergeEntries(stored, { entry }), records::DataLogError) << entry.dump();
    }
}

TEST_F(DataLog, KeepsAnEntryLoggedWhileTheFileWasWritten)
{
    DataLogger::log(driveEntry("0", "old", 100.0, 22));
    const Json lateEntry = batteryEntry("late", 70);
    // The writer logs another entry in the middle of the merge, after the merge has taken its own.
    // Emptying the whole queue after the write would lose that late entry, so just the one taken
    // may be removed.
    const records::MergeResult result
        = records::mergeDataLog(dataLog(), [&lateEntry](const QString &path, const QByteArray &bytes) {
              DataLogger::log(lateEntry);
              records::writeFileAtomically(path, bytes);
          });
    EXPECT_EQ(result.merged, 1u);
    EXPECT_EQ(stored(), records::jsonText(driveEntry("0", "old", 100.0, 22)));
    ASSERT_EQ(DataLogger::messages().size(), 1u);
    EXPECT_EQ(DataLogger::messages().front(), lateEntry);
}

TEST_F(DataLog, AFailedWriteKeepsTheEntries)
{
    DataLogger::log(driveEntry("0", "old", 100.0, 22));
    // The writer's `RecordsError` must reach the caller as a `DataLogError`.
    EXPECT_THROW(records::mergeDataLog(
                     dataLog(), [](const QString &, const QByteArray &) { throw records::RecordsError("disk full"); }),
        records::DataLogError);
    EXPECT_EQ(DataLogger::messages().size(), 1u);
    // No bytes, rather than "(missing)": the empty file is made before the writer runs and stays
    // when the writer fails.
    EXPECT_EQ(stored(), QByteArray());
}

TEST_F(DataLog, MakesAMissingFolderAndAnEmptyFile)
{
    // Neither "fresh" nor "base" exists, so the parents have to be made as well. With nothing
    // queued the new file keeps its zero bytes instead of becoming "{}".
    qputenv("PROGRAMDATA", (m_programData.path() + "/fresh/base").toUtf8());
    records::saveDataLogToFile(false);
    EXPECT_EQ(readBytes(records::dataLogPath()), QByteArray());
}

// The log is made only when nothing stands at its name: a name taken in the meantime (here a
// link to a file that does not exist yet) is never opened for writing, so nothing is emptied
// and nothing is made through it.
TEST_F(DataLog, IsCreatedOnlyWhereNothingStandsAtItsName)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("other.json"));
    QDir().mkpath(QFileInfo(dataLog()).absolutePath());
    // `QFile::exists` is false for a link whose target is missing, so a check by name alone would
    // take this place as free.
    ASSERT_TRUE(QFile::link(target, dataLog()));
    DataLogger::log(driveEntry("0", "old", 100.0, 22));
    EXPECT_THROW(records::saveDataLogToFile(false), records::DataLogError);
    EXPECT_FALSE(QFile::exists(target)) << "nothing was made through the link";
    EXPECT_EQ(DataLogger::messages().size(), 1u) << "the entry waits for the next merge";

    // Removes the link itself. The entry from the failed merge is still queued, so the second save
    // finds drive 0 without another call to `log`.
    QFile::remove(dataLog());
    writeBytes(dataLog(), records::jsonText(driveEntry("1", "kept", 90.0, 10)));
    records::saveDataLogToFile(false);
    const Json merged = Json::parse(stored().toStdString());
    EXPECT_TRUE(merged.contains("driveNumber0"));
    EXPECT_TRUE(merged.contains("driveNumber1")) << "a log that exists is read, never emptied";
}

TEST_F(DataLog, AFolderThatCannotBeMadeFailsTheMerge)
{
    // A plain file where a folder is needed makes creation fail whatever rights the test runs
    // with.
    writeBytes(m_programData.path() + "/plain-file", "x");
    qputenv("PROGRAMDATA", (m_programData.path() + "/plain-file").toUtf8());
    DataLogger::log(driveEntry("0", "old", 100.0, 22));
    EXPECT_THROW(records::saveDataLogToFile(false), records::DataLogError);
    EXPECT_EQ(DataLogger::messages().size(), 1u);
}

TEST_F(DataLog, NavigateShowsTheMainPageBeforeTheMerge)
{
    DataLogger::log(driveEntry("0", "old", 100.0, 22));
    int shown = 0;
    // Starts as true, so the check below also fails if the callback never sets it.
    bool fileExistedWhenShown = true;
    records::saveDataLogToFile(true, [&] {
        ++shown;
        fileExistedWhenShown = QFile::exists(dataLog());
    });
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(fileExistedWhenShown);
    EXPECT_EQ(stored(), records::jsonText(driveEntry("0", "old", 100.0, 22)));

    // Without navigation the callback must not run, so the count stays at 1.
    records::saveDataLogToFile(false, [&] { ++shown; });
    EXPECT_EQ(shown, 1);
}

class ErrorLog : public RecordsTest { };

TEST_F(ErrorLog, HoldsEveryTextOfTheRunJoinedByLineBreaks)
{
    // Saving replaces what an earlier run left instead of appending to it.
    writeBytes(file("log.txt"), "left by an earlier run\n");
    records::Logger::log("first");
    records::Logger::log("couldnt save because of \nsecond line");
    records::saveLogToFile();
    EXPECT_EQ(readBytes(file("log.txt")), QByteArray("first\ncouldnt save because of \nsecond line"));

    // Saving does not empty the list: the second save writes the first two texts again together
    // with the new one. Line breaks stand between texts, with none after the last.
    records::Logger::log("Größe");
    records::saveLogToFile();
    EXPECT_EQ(readBytes(file("log.txt")), QByteArray("first\ncouldnt save because of \nsecond line\nGröße"));
    EXPECT_EQ(records::Logger::messages().size(), 3);
}

TEST_F(ErrorLog, AFailedWriteIsReported)
{
    // The folder is missing and the save must throw, so saving the error log does not make its
    // folder, unlike saving the data log.
    qputenv("PROGRAMDATA", (m_programData.path() + "/no-such-folder").toUtf8());
    records::Logger::log("text");
    EXPECT_THROW(records::saveLogToFile(), records::RecordsError);
}

} // namespace
