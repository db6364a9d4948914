/*
 * Runs the start-up pass over hand-made drives and checks what it leaves in three places: the
 * lists in Api, the data log on disk, and the shared queues of pending entries and error lines.
 * Drives are described by a colon-separated text plus attribute rows, from which the pass derives
 * letter, sizes, health and temperature. The later tests run the pass twice, and whether the drive
 * lists in Api are cleared in between decides if a drive counts as new.
 */
#include "records/data_folder.h"
#include "records/data_log.h"
#include "records/json_file.h"
#include "records/logger.h"
#include "records/startup_drive_pass.h"
#include "records_fixture.h"
#include "state/api.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using records::DataLogger;
using records::Json;

namespace {

// One attribute row in readable form. The raw value is hexadecimal text, so "23" stands for 35 and
// "FA" for 250.
struct Attribute {
    QString name;
    int id;
    int value;
    int worst;
    QString raw;
};

// Builds a drive from its description and rows. The lists in DriveData run in parallel, index i of
// each belonging to the same attribute, so a row has to append to all six of them. The threshold
// is 0 throughout.
DriveData drive(const QString &description, const std::vector<Attribute> &attributes = {})
{
    DriveData data;
    data.description = description;
    for (const Attribute &a : attributes) {
        data.attributeNames.append(a.name);
        data.ids.append(a.id);
        data.values.append(a.value);
        data.worstValues.append(a.worst);
        data.thresholds.append(0);
        data.rawValues.append(a.raw);
    }
    return data;
}

// Health 100.0, temperature 35 (raw 0x23).
DriveData systemDrive()
{
    return drive("0:Samsung SSD 970 EVO 500GB:476 GB:C:[100/465 GB]", { { "Temperature", 194, 100, 100, "23" } });
}

// Health 87.5: wear levelling 90 takes 10, 250 reserved chip blocks take 2.5.
DriveData dataDrive()
{
    return drive(" 1 : WDC WD40EFRX : 465.76 GB :  : [0/465 GB]",
        { { "Wear Leveling Count", 177, 90, 90, "0" }, { "Used Reserved Block Count (Chip)", 178, 100, 100, "FA" } });
}

// Its raw value cannot be read, so its evaluation fails.
DriveData unreadableDrive(const char *disk)
{
    return drive(
        QString("%1:Broken:100 GB:E:[1/100 GB]").arg(disk), { { "Reallocated Sectors Count", 5, 100, 100, "zz" } });
}

// Compared byte for byte, so member order, the two-space indent, "100.0" with its decimal and the
// missing final newline all count. Drive 0 has 100 of 465 GB free, 21.5 percent, stored as 22. The
// fraction of a second has three digits when the microseconds are 0 and six otherwise.
const char *const passLog = R"({
  "driveNumber0": {
    "dOLC": "2026-12-13 23:54:56.123",
    "driveName": "Samsung SSD 970 EVO 500GB",
    "diskNumber": "0",
    "driveHealth": 100.0,
    "driveRemainingCapacity": 22
  },
  "driveNumber1": {
    "dOLC": "2026-12-13 23:54:56.123",
    "driveName": "WDC WD40EFRX",
    "diskNumber": "1",
    "driveHealth": 87.5,
    "driveRemainingCapacity": 0
  },
  "batteryData": {
    "dOLC": "2026-12-13 23:55:00.500250",
    "batteryHealth": 88
  }
})";

class StartupDrivePass : public RecordsTest {
protected:
    QString dataLog() const { return file("Datalog.json"); }
    // A missing file reads as an empty object, so storedKeys gives an empty list for it instead of
    // a parse error.
    Json storedLog() const { return Json::parse(readBytes(dataLog()).value_or("{}").toStdString()); }
    std::vector<std::string> storedKeys() const
    {
        const Json log = storedLog();
        std::vector<std::string> keys;
        for (const auto &member : log.items())
            keys.push_back(member.key());
        return keys;
    }
    // Shared by all passes within one test, so a second pass sees the drives of the first unless
    // the lists are cleared.
    Api api;
};

TEST_F(StartupDrivePass, RecordsAndLogsEveryDrive)
{
    records::buildSpecificAttributeDisplays({ systemDrive(), dataDrive() }, api);

    // Index i of each list belongs to the same drive. The blank letter piece of the second drive
    // becomes "unformatted or raw", its capacity "465.76 GB" keeps just the digits as "46576", and
    // without a temperature attribute it still gets an empty string, which keeps the lists the
    // same length.
    EXPECT_EQ(api.driveLetters, QStringList({ "C", "unformatted or raw" }));
    EXPECT_EQ(api.driveNames, QStringList({ "Samsung SSD 970 EVO 500GB", "WDC WD40EFRX" }));
    EXPECT_EQ(api.driveHealths, QStringList({ "100.0", "87.5" }));
    EXPECT_EQ(api.diskNumbers, QStringList({ "0", "1" }));
    EXPECT_EQ(api.driveCapacities, QStringList({ "476", "46576" }));
    EXPECT_EQ(api.driveTotalSpaces, QStringList({ "465", "465" }));
    EXPECT_EQ(api.driveFreeSpaces, QStringList({ "100", "0" }));
    EXPECT_EQ(api.driveTemperatures, QStringList({ "35", "" }));
    EXPECT_EQ(api.driveKeys, QSet<QString>({ "C-Samsung SSD 970 EVO 500GB-0", "unformatted or raw-WDC WD40EFRX-1" }));
    // The pass has already merged both entries into the file, so nothing waits and nothing was
    // reported.
    EXPECT_TRUE(DataLogger::messages().empty());
    EXPECT_TRUE(records::Logger::messages().isEmpty());

    setClock(QTime(23, 55, 0, 500), 250);
    // With the queue empty, this is the one entry the next save has to merge. It lands behind the
    // drives and leaves their earlier times alone.
    DataLogger::log(
        { { "batteryData", { { "dOLC", records::currentTimestamp().toStdString() }, { "batteryHealth", 88 } } } });
    records::saveDataLogToFile(false);
    EXPECT_EQ(readBytes(dataLog()).value_or("").toStdString(), passLog);
}

TEST_F(StartupDrivePass, RemainingCapacityIsAWholePercentage)
{
    // The value is free space over total space in percent, rounded. In "12.5/100" the point is
    // dropped as it is for capacities, so 125 over 100 gives 125; the result is not capped at 100.
    // "5/1000" is 0.5 percent and rounds up to 1.
    const std::pair<const char *, int> cases[] = {
        { "0:M:476 GB:C:[100/465 GB]", 22 },
        { "0:M:476 GB:C:[0/465 GB]", 0 },
        { "0:M:476 GB:C:[100 GB]", 100 }, // no total: the free space stands in for it
        { "0:M:476 GB:C", 100 }, // no space piece: free space is the size
        { "0:M:476 GB:C:[12.5/100 GB]", 125 },
        { "0:M:476 GB:C:[1/3 GB]", 33 },
        { "0:M:476 GB:C:[1/8 GB]", 13 }, // 12.5, halves away from zero
        { "0:M:476 GB:C:[5/1000 GB]", 1 },
        { "0:M:476 GB:C:[465/0465 GB]", 100 },
    };
    for (const auto &[description, expected] : cases) {
        // The cases all use disk 0, so the file and the Api start afresh; otherwise an earlier
        // case's entry or recorded drive could decide the result.
        QFile::remove(dataLog());
        Api fresh;
        records::buildSpecificAttributeDisplays({ drive(description) }, fresh);
        const Json entry = storedLog().value("driveNumber0", Json());
        EXPECT_EQ(entry.value("driveRemainingCapacity", Json()), expected) << description;
        // The comparison above would also accept 22.0, since Json compares whole and floating
        // numbers by value. This line pins the stored type.
        EXPECT_TRUE(entry.value("driveRemainingCapacity", Json()).is_number_integer()) << description;
    }
}

// One input with its expected outcome. The recorded disks and the logged keys are listed apart
// because a drive can enter the Api lists although its log entry fails. The error prefixes match
// the logged lines one to one, in order.
struct FailureCase {
    const char *name;
    QList<DriveData> drives;
    std::optional<QByteArray> dataLogBefore;
    QStringList recordedDisks;
    std::vector<std::string> loggedKeys;
    QStringList errorPrefixes;
};

// Two kinds of failure are told apart. A description with too few pieces or a failed evaluation
// ends the pass without an error line, so dataDrive() after it is neither recorded nor logged. An
// unusable free space costs just that drive's log entry: one line is reported, the drive stays in
// the lists, and disk 1 is still stored.
TEST_F(StartupDrivePass, FailuresEndThePassOrSkipTheEntry)
{
    const QString notUploaded = "could not upload the dataLogger\n";
    const QString notSaved = "----------------------------couldnt save because of \n";
    const FailureCase cases[] = {
        { "fewer than four pieces ends the pass", { systemDrive(), drive("1:M:476 GB"), dataDrive() }, std::nullopt,
            { "0" }, { "driveNumber0" }, {} },
        { "failed evaluation ends the pass", { systemDrive(), unreadableDrive("1"), dataDrive() }, std::nullopt,
            { "0" }, { "driveNumber0" }, {} },
        { "free space not a whole number", { drive("0:M:476 GB:C:[/465 GB]"), dataDrive() }, std::nullopt, { "0", "1" },
            { "driveNumber1" }, { notUploaded } },
        { "free and total space both 0", { drive("0:M:476 GB:C:[0/0 GB]"), dataDrive() }, std::nullopt, { "0", "1" },
            { "driveNumber1" }, { notUploaded } },
        { "a drive listed twice is recorded once", { systemDrive(), systemDrive() }, std::nullopt, { "0" },
            { "driveNumber0" }, {} },
    };
    for (const FailureCase &c : cases) {
        QFile::remove(dataLog());
        if (c.dataLogBefore)
            writeBytes(dataLog(), *c.dataLogBefore);
        // Both queues outlive a pass, so leftovers of one case would be counted in the next.
        DataLogger::clearMessages();
        records::Logger::clearForTesting();
        Api fresh;

        records::buildSpecificAttributeDisplays(c.drives, fresh);

        EXPECT_EQ(fresh.diskNumbers, c.recordedDisks) << c.name;
        if (!c.dataLogBefore) {
            EXPECT_EQ(storedKeys(), c.loggedKeys) << c.name;
        } else {
            EXPECT_EQ(readBytes(dataLog()), c.dataLogBefore) << c.name;
        }
        const QStringList errors = records::Logger::messages();
        // Stops on a different count, which keeps the index below within both lists.
        ASSERT_EQ(errors.size(), c.errorPrefixes.size()) << c.name;
        for (qsizetype i = 0; i < errors.size(); ++i) {
            EXPECT_TRUE(errors[i].startsWith(c.errorPrefixes[i])) << c.name << ": " << errors[i].toStdString();
            // The line has to be longer than its fixed prefix, which shows that the reason was
            // appended.
            EXPECT_GT(errors[i].size(), c.errorPrefixes[i].size()) << c.name << ": the error's own text is missing";
        }
    }
}

// A link at the log's name is never followed: each merge fails, and its entries wait.
TEST_F(StartupDrivePass, AFailedMergeLeavesTheEntriesForTheNextMerge)
{
    QTemporaryDir elsewhere;
    QDir().mkpath(QFileInfo(dataLog()).absolutePath());
    // The link's target does not exist. Had a merge written through the link, the file would
    // appear there, which the last check rules out.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("other.json")), dataLog()));
    records::Logger::clearForTesting();
    records::buildSpecificAttributeDisplays({ systemDrive(), dataDrive() }, api);
    // Two entries are left and two errors reported because a merge is tried after each drive: the
    // first fails with drive 0 waiting, the second with both.
    ASSERT_EQ(DataLogger::messages().size(), 2u);
    EXPECT_EQ(DataLogger::messages()[1].begin().key(), "driveNumber1");
    EXPECT_EQ(records::Logger::messages().size(), 2) << "one line for each failed merge";
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("other.json"))));
}

// A damaged log is kept aside; the pass's entries go into a new one.
TEST_F(StartupDrivePass, ADamagedDataLogIsKeptAsideAndTheEntriesGoOn)
{
    // Valid JSON, but an array where the log has to be an object, so it counts as damaged.
    writeBytes(dataLog(), "[]");
    records::buildSpecificAttributeDisplays({ systemDrive(), dataDrive() }, api);
    EXPECT_TRUE(DataLogger::messages().empty());
    EXPECT_EQ(storedKeys(), std::vector<std::string>({ "driveNumber0", "driveNumber1" }));
    EXPECT_EQ(QFileInfo(dataLog()).absoluteDir().entryList({ QStringLiteral("Datalog.json.damaged-*") }).size(), 1);
}

// The clock moves on and the lists are cleared, so the second pass treats both drives as new at a
// later time. Equal bytes show that the old times were kept; an equal identity shows that the file
// was not even replaced by an identical copy.
TEST_F(StartupDrivePass, AnUnchangedSecondStartLeavesTheFileAlone)
{
    records::buildSpecificAttributeDisplays({ systemDrive(), dataDrive() }, api);
    const QByteArray first = readBytes(dataLog()).value_or("");
    const FileIdentity before = identity(dataLog());

    setClock(QTime(23, 59, 0, 0), 0);
    api.clearDriveLists();
    records::buildSpecificAttributeDisplays({ systemDrive(), dataDrive() }, api);
    EXPECT_EQ(api.diskNumbers, QStringList({ "0", "1" }));
    EXPECT_EQ(readBytes(dataLog()), first);
    EXPECT_EQ(identity(dataLog()), before);
}

// The lists are not cleared here, so the second pass finds the drive already recorded. Removing
// the file in between makes a merge visible, because it would create the file again.
TEST_F(StartupDrivePass, DrivesAlreadyRecordedAreNotLoggedAgain)
{
    records::buildSpecificAttributeDisplays({ systemDrive() }, api);
    QFile::remove(dataLog());
    records::buildSpecificAttributeDisplays({ systemDrive() }, api);
    EXPECT_EQ(api.diskNumbers, QStringList({ "0" }));
    EXPECT_TRUE(DataLogger::messages().empty());
    EXPECT_FALSE(QFile::exists(dataLog()));
}

// Drive 0 drops from 100.0 to 87.5 and takes the new time, yet stays the first member. Drive 1 has
// the same health as before and keeps its old time.
TEST_F(StartupDrivePass, ALowerHealthReplacesTheEntryInPlace)
{
    records::buildSpecificAttributeDisplays({ systemDrive(), dataDrive() }, api);
    setClock(QTime(23, 59, 0, 0), 7);
    api.clearDriveLists();
    // The description equals that of systemDrive(), so the attributes alone cause the change.
    const DriveData worn = drive("0:Samsung SSD 970 EVO 500GB:476 GB:C:[100/465 GB]",
        { { "Wear Leveling Count", 177, 90, 90, "0" }, { "Used Reserved Block Count (Chip)", 178, 100, 100, "FA" } });
    records::buildSpecificAttributeDisplays({ worn, dataDrive() }, api);

    EXPECT_EQ(storedKeys(), std::vector<std::string>({ "driveNumber0", "driveNumber1" }));
    const Json log = storedLog();
    EXPECT_EQ(log["driveNumber0"]["driveHealth"], 87.5);
    EXPECT_EQ(log["driveNumber0"]["dOLC"], "2026-12-13 23:59:00.000007");
    EXPECT_EQ(log["driveNumber1"]["dOLC"], "2026-12-13 23:54:56.123");
}

} // namespace
