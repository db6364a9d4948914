/*
 * Runs smartctl's JSON through parseSmartctlOutput and compares the resulting drive with tables of
 * expected values. Most tests load a captured, hand-edited or handmade file through parseFile,
 * check that a drive came out, and then look at its identity, attributes or verdict; a few pass
 * the JSON inline. Others call the helpers behind the parser directly: the exit status bits, the
 * hex text and the naming of ATA attributes. Tables and folder names are constants, and each test
 * parses its input anew, so no test depends on another.
 */
#include "attribute_naming.h"
#include "drive_source.h"
#include "smartctl_exit_status.h"
#include "smartctl_parser.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

using namespace zovrek::native;

namespace {

// A std::string rather than a literal, so that the char pointers in the tables can be appended
// with +.
const std::string smartctlFixtures = std::string(ZOVREK_FIXTURES) + "/smartctl/";
const std::string handmadeFixtures = std::string(ZOVREK_FIXTURES) + "/native/";

// Without an exit status the parser relies on the one recorded in the JSON; a given one stands for
// the status of the smartctl process and goes before it. An unreadable file is reported here and
// then parsed as an empty text, which yields no drive, so the caller's own check fails too. It
// uses EXPECT because ASSERT cannot be used in a function that returns a value.
ParsedDrive parseFile(const std::string &path, std::optional<int> exitStatus = std::nullopt)
{
    auto text = readWholeFile(path);
    EXPECT_TRUE(text.has_value()) << path;
    return parseSmartctlOutput(text.value_or(""), exitStatus);
}

// Gives the first attribute with this id, or null when there is none. The pointer leads into the
// drive's own vector, so the ParsedDrive must stay alive and unchanged while it is used.
const SmartAttribute *findId(const DriveReading &drive, int id)
{
    auto it
        = std::find_if(drive.attributes.begin(), drive.attributes.end(), [id](const auto &a) { return a.id == id; });
    return it == drive.attributes.end() ? nullptr : &*it;
}

// One captured file and the identity that the parser must read from it.
struct FixtureDrive {
    const char *file;
    const char *model;
    const char *serial;
    const char *devicePath;
    uint64_t sizeBytes;
    DriveProtocol protocol;
    size_t attributeCount;
};

// GoogleTest finds this by argument-dependent lookup and prints the file name for a failing case,
// where it would otherwise dump the bytes of the struct. It has to stay in the namespace of the
// type. The other PrintTo functions below work the same way.
void PrintTo(const FixtureDrive &c, std::ostream *os)
{
    *os << c.file;
}

// The expected texts are those in the files, so a serial may well read "REDACTED". The last column
// counts the attributes that the parser makes. For NVMe these are built from the health log and
// numbered from 1, so the 19 of the 970 EVO end with id 19, its second temperature sensor.
const FixtureDrive fixtureDrives[] = {
    { "hdd-seagate-st3000dm001-pending.json", "ST3000DM001-1ER166", "Z501MAQ5", "/dev/sdb", 3000592982016,
        DriveProtocol::Ata, 24 },
    { "hdd-wdc-wd181kryz.json", "WDC WD181KRYZ-01AGBB0", "REDACTED", "/dev/sda", 18000207937536, DriveProtocol::Ata,
        18 },
    { "nvme-crucial-p2.json", "CT250P2SSD8", "REDACTED", "/dev/nvme0", 250059350016, DriveProtocol::Nvme, 18 },
    { "nvme-samsung-970evo-media-errors.json", "Samsung SSD 970 EVO 500GB", "S466NX0M776250H", "/dev/nvme0",
        500107862016, DriveProtocol::Nvme, 19 },
    { "nvme-skhynix-pc300-exit4.json", "PC300 NVMe SK hynix 256GB", "EJ77N46141180792O", "/dev/nvme0n1", 256060514304,
        DriveProtocol::Nvme, 18 },
    { "ssd-crucial-mx500.json", "CT500MX500SSD1", "1922E2071CCE", "/dev/ada3", 500107862016, DriveProtocol::Ata, 23 },
    { "ssd-intel-s4510.json", "INTEL SSDSC2KB240G8", "REDACTED", "/dev/sdc", 240057409536, DriveProtocol::Ata, 27 },
    { "ssd-kingston-sa400.json", "KINGSTON SA400M8120G", "REDACTED", "/dev/sda", 120034123776, DriveProtocol::Ata, 26 },
    { "ssd-samsung-860evo.json", "Samsung SSD 860 EVO 500GB", "S3YZNB0KB00864E", "/dev/sda", 500107862016,
        DriveProtocol::Ata, 14 },
};

class NativeFixtureDriveTest : public testing::TestWithParam<FixtureDrive> { };

TEST_P(NativeFixtureDriveTest, ParsesIdentityAndEveryAttribute)
{
    const auto &expected = GetParam();
    ParsedDrive parsed = parseFile(smartctlFixtures + expected.file);
    // Has to be an ASSERT: the next line dereferences the optional.
    ASSERT_TRUE(parsed.drive.has_value()) << parsed.problem;
    const DriveReading &drive = *parsed.drive;
    EXPECT_EQ(drive.model, expected.model);
    EXPECT_EQ(drive.serial, expected.serial);
    EXPECT_EQ(drive.devicePath, expected.devicePath);
    EXPECT_EQ(drive.sizeBytes, expected.sizeBytes);
    EXPECT_EQ(drive.protocol, expected.protocol);
    EXPECT_EQ(drive.attributes.size(), expected.attributeCount);
    for (const auto &attribute : drive.attributes) {
        EXPECT_FALSE(attribute.name.empty()) << attribute.id;
        // npos means that no character outside the upper-case hex digits was found, so a "0x"
        // prefix or a lower-case digit fails here.
        EXPECT_EQ(attribute.raw.find_first_not_of("0123456789ABCDEF"), std::string::npos) << attribute.raw;
        // No leading zeros, with the single digit "0" as the one exception.
        EXPECT_TRUE(attribute.raw == "0" || attribute.raw.front() != '0') << attribute.raw;
    }
}

// A new row in the table becomes a test of its own; no name function is given, so the cases are
// numbered.
INSTANTIATE_TEST_SUITE_P(RealDrives, NativeFixtureDriveTest, testing::ValuesIn(fixtureDrives));

// One attribute of one captured file: the name given by the rules, the three normalized columns in
// decimal, and the raw value as hex text.
struct ExpectedAttribute {
    const char *file;
    int id;
    const char *name;
    int32_t value;
    int32_t worst;
    int32_t threshold;
    const char *raw;
};

void PrintTo(const ExpectedAttribute &c, std::ostream *os)
{
    *os << c.file << " id " << c.id;
}

// The raw column is hex while the others are decimal: "668" is 6*256 + 6*16 + 8 = 1640. For NVMe
// rows the reading itself stands in value and worst, so 308 kelvin appears twice and again as
// "134" (256 + 48 + 4). The threshold there is 0 except for Available Spare, which carries the
// drive's own spare threshold. An ATA raw field can pack several numbers: "251D0025" ends in 0x25
// = 37 degrees, and the normalized value 63 is 100 - 37. On the MX500, raw "11" is 17 % used,
// which leaves the value 83.
const ExpectedAttribute expectedAttributes[] = {
    // 1640 pending sectors on a drive whose overall status still passes.
    { "hdd-seagate-st3000dm001-pending.json", 197, "Current Pending Sector Count", 90, 90, 0, "668" },
    { "hdd-seagate-st3000dm001-pending.json", 198, "Uncorrectable Sector Count", 90, 90, 0, "668" },
    { "hdd-seagate-st3000dm001-pending.json", 5, "Reallocated Sectors Count", 100, 100, 10, "8" },
    { "hdd-seagate-st3000dm001-pending.json", 187, "Reported Uncorrectable Errors", 11, 11, 0, "59" },
    { "hdd-seagate-st3000dm001-pending.json", 183, "Runtime Bad Block (Total)", 99, 99, 0, "1" },
    { "hdd-seagate-st3000dm001-pending.json", 194, "Temperature", 37, 48, 0, "1300000025" },
    { "hdd-seagate-st3000dm001-pending.json", 190, "Airflow Temperature", 63, 52, 45, "251D0025" },
    // Raw value above 2^48: only the 48 bits of the ATA raw field count.
    { "hdd-seagate-st3000dm001-pending.json", 240, "Head Flying Hours", 100, 253, 0, "F46A00005C91" },
    { "hdd-seagate-st3000dm001-pending.json", 12, "Power Cycle Count", 100, 100, 20, "195" },
    { "hdd-wdc-wd181kryz.json", 194, "Temperature", 43, 43, 0, "3800180031" },
    { "hdd-wdc-wd181kryz.json", 3, "Spin-Up Time", 86, 86, 1, "601170119" },
    { "hdd-wdc-wd181kryz.json", 22, "Attribute 22", 100, 100, 25, "64" },
    { "hdd-wdc-wd181kryz.json", 196, "Reallocation Event Count", 100, 100, 0, "0" },
    { "nvme-samsung-970evo-media-errors.json", 1, "Critical Warning", 0, 0, 0, "0" },
    { "nvme-samsung-970evo-media-errors.json", 2, "Composite Temperature", 308, 308, 0, "134" },
    { "nvme-samsung-970evo-media-errors.json", 3, "Available Spare", 99, 99, 10, "63" },
    { "nvme-samsung-970evo-media-errors.json", 4, "Available Spare Threshold", 10, 10, 0, "A" },
    { "nvme-samsung-970evo-media-errors.json", 5, "Percentage Used", 3, 3, 0, "3" },
    { "nvme-samsung-970evo-media-errors.json", 9, "Host Write Commands", 874050000, 874050000, 0, "3418F1D0" },
    { "nvme-samsung-970evo-media-errors.json", 12, "Power On Hours", 12798, 12798, 0, "31FE" },
    { "nvme-samsung-970evo-media-errors.json", 13, "Unsafe Shutdowns", 10, 10, 0, "A" },
    { "nvme-samsung-970evo-media-errors.json", 14, "Media and Data Integrity Errors", 7, 7, 0, "7" },
    { "nvme-samsung-970evo-media-errors.json", 15, "Error Information Log Entries", 62, 62, 0, "3E" },
    { "nvme-samsung-970evo-media-errors.json", 18, "Temperature Sensor 1", 308, 308, 0, "134" },
    { "nvme-samsung-970evo-media-errors.json", 19, "Temperature Sensor 2", 312, 312, 0, "138" },
    { "nvme-crucial-p2.json", 3, "Available Spare", 100, 100, 5, "64" },
    { "nvme-skhynix-pc300-exit4.json", 13, "Unsafe Shutdowns", 112, 112, 0, "70" },
    { "ssd-kingston-sa400.json", 231, "SSD Life Left", 98, 98, 0, "62" },
    { "ssd-kingston-sa400.json", 169, "Bad Block Rate", 100, 100, 0, "4" },
    { "ssd-samsung-860evo.json", 177, "Wear Leveling Count", 81, 81, 0, "116" },
    { "ssd-samsung-860evo.json", 179, "Used Reserved Block Count (Total)", 100, 100, 10, "0" },
    { "ssd-samsung-860evo.json", 181, "Program Fail Count (Total)", 100, 100, 10, "0" },
    { "ssd-samsung-860evo.json", 183, "Runtime Bad Block (Total)", 100, 100, 10, "0" },
    { "ssd-samsung-860evo.json", 187, "Uncorrectable Error Count", 100, 100, 0, "0" },
    { "ssd-samsung-860evo.json", 190, "Airflow Temperature", 64, 43, 0, "24" },
    // Intel keeps the life left in 233's normalized value: judged as Samsung's wear count.
    { "ssd-intel-s4510.json", 233, "Wear Leveling Count", 88, 88, 0, "0" },
    { "ssd-intel-s4510.json", 170, "Available Reserve Space", 100, 100, 10, "0" },
    { "ssd-intel-s4510.json", 232, "Available Reserve Space", 100, 100, 10, "0" },
    { "ssd-intel-s4510.json", 183, "SATA Downshift Count", 100, 100, 0, "0" },
    { "ssd-intel-s4510.json", 184, "End-to-End Error Count", 100, 100, 90, "0" },
    { "ssd-intel-s4510.json", 187, "Uncorrectable Error Count", 100, 100, 0, "0" },
    { "ssd-intel-s4510.json", 197, "Current Pending Sector Count", 100, 100, 0, "0" },
    // MX500 keeps the life left in 202's normalized value (its raw value counts the life used).
    { "ssd-crucial-mx500.json", 202, "Wear Leveling Count", 83, 83, 1, "11" },
    { "ssd-crucial-mx500.json", 184, "Error Correction Count", 100, 100, 0, "0" },
    { "ssd-crucial-mx500.json", 183, "SATA Downshift Count", 100, 100, 0, "0" },
    // The drive database's "Bogus_Current_Pend_Sect": this firmware flips it between 0 and 1.
    { "ssd-crucial-mx500.json", 197, "Current Pending ECC Count", 100, 100, 0, "0" },
    { "ssd-crucial-mx500.json", 5, "Reallocated Sectors Count", 100, 100, 10, "0" },
};

class NativeFixtureAttributeTest : public testing::TestWithParam<ExpectedAttribute> { };

TEST_P(NativeFixtureAttributeTest, HasTheRuleNameAndColumns)
{
    const auto &expected = GetParam();
    ParsedDrive parsed = parseFile(smartctlFixtures + expected.file);
    ASSERT_TRUE(parsed.drive.has_value()) << parsed.problem;
    // Points into parsed, which therefore has to be a named variable that lives to the end of the
    // test.
    const SmartAttribute *attribute = findId(*parsed.drive, expected.id);
    // Stops here when the id is missing, as the checks below dereference the pointer.
    ASSERT_NE(attribute, nullptr) << expected.file << " id " << expected.id;
    EXPECT_EQ(attribute->name, expected.name);
    EXPECT_EQ(attribute->value, expected.value);
    EXPECT_EQ(attribute->worst, expected.worst);
    EXPECT_EQ(attribute->threshold, expected.threshold);
    EXPECT_EQ(attribute->raw, expected.raw);
}

INSTANTIATE_TEST_SUITE_P(RealDrives, NativeFixtureAttributeTest, testing::ValuesIn(expectedAttributes));

// Names whose rules would misread an attribute must only appear where the maker means them.
TEST(NativeFixtureNames, LifeNamesOnlyWhereTheMakerDefinesThem)
{
    // Goes through the whole fixture table, so a newly added drive is checked for these names as
    // well.
    for (const auto &fixture : fixtureDrives) {
        ParsedDrive parsed = parseFile(smartctlFixtures + fixture.file);
        ASSERT_TRUE(parsed.drive.has_value()) << fixture.file;
        for (const auto &attribute : parsed.drive->attributes) {
            EXPECT_NE(attribute.name, "Remaining Life Percentage") << fixture.file << " id " << attribute.id;
            if (attribute.name == "SSD Life Left") {
                // Both sides are C strings, so STREQ compares their characters; EXPECT_EQ would
                // compare the pointers.
                EXPECT_STREQ(fixture.file, "ssd-kingston-sa400.json");
            }
            // Compares the whole name, so the form with " (ID 233)" behind it, used when the
            // maker's meaning is not known, would pass.
            EXPECT_NE(attribute.name, "Media Wearout Indicator") << fixture.file;
            if (attribute.name == "Wear Leveling Count") {
                // The three ids whose normalized value is the life left: 177 for Samsung, 202 for
                // Crucial and 233 for Intel.
                EXPECT_TRUE(attribute.id == 177 || attribute.id == 202 || attribute.id == 233) << fixture.file;
            }
        }
    }
}

TEST(NativeFixtureNames, NvmeIdsCountUpFromOneAndWorstEqualsValue)
{
    for (const auto &fixture : fixtureDrives) {
        if (fixture.protocol != DriveProtocol::Nvme)
            continue;
        ParsedDrive parsed = parseFile(smartctlFixtures + fixture.file);
        ASSERT_TRUE(parsed.drive.has_value()) << fixture.file;
        // Starting from 0 makes the first id have to be 1.
        int32_t previous = 0;
        for (const auto &attribute : parsed.drive->attributes) {
            EXPECT_EQ(attribute.id, previous + 1) << fixture.file << " " << attribute.name;
            EXPECT_EQ(attribute.worst, attribute.value) << fixture.file << " " << attribute.name;
            // Takes the id that was read rather than the expected one, so a single gap is reported
            // once and not again for each attribute after it.
            previous = attribute.id;
        }
    }
}

// The path is complete because the cases come from three folders. A row that leaves out failingNow
// expects an empty list.
struct VerdictCase {
    std::string path;
    SelfAssessment assessment;
    std::vector<std::string> failingNow;
};

// Prints only the part after the last slash. Without a slash rfind gives npos, and npos + 1 wraps
// to 0, so the whole path is printed.
void PrintTo(const VerdictCase &c, std::ostream *os)
{
    *os << c.path.substr(c.path.rfind('/') + 1);
}

class NativeVerdictTest : public testing::TestWithParam<VerdictCase> { };

TEST_P(NativeVerdictTest, CarriesTheDrivesOwnVerdict)
{
    const auto &c = GetParam();
    ParsedDrive parsed = parseFile(c.path);
    ASSERT_TRUE(parsed.drive.has_value()) << parsed.problem;
    // The assessment and the list of failing names are checked apart, because the drive may give
    // one without the other.
    EXPECT_EQ(parsed.drive->verdict.assessment, c.assessment);
    EXPECT_EQ(parsed.drive->verdict.failingNow, c.failingNow);
    EXPECT_TRUE(parsed.drive->verdict.failedInPast.empty());
}

const std::string handEdited = std::string(ZOVREK_FIXTURES) + "/smartctl-hand-edited/";

// The critical warning 4 has only bit 2 set, which gives the one name "Reliability Degraded". For
// the ATA drive the failing attribute is listed under its rule name, not under the one smartctl
// uses. An unknown device type still gives a drive, with the assessment Unknown.
INSTANTIATE_TEST_SUITE_P(Fixtures, NativeVerdictTest,
    testing::Values(VerdictCase { smartctlFixtures + "hdd-seagate-st3000dm001-pending.json", SelfAssessment::Passed },
        VerdictCase { smartctlFixtures + "nvme-samsung-970evo-media-errors.json", SelfAssessment::Passed },
        VerdictCase { smartctlFixtures + "ssd-kingston-sa400.json", SelfAssessment::Passed },
        VerdictCase { handEdited + "hdd-wdc-wd181kryz-hand-edited-failed-on-5.json", SelfAssessment::Failed,
            { "Reallocated Sectors Count" } },
        VerdictCase { handEdited + "nvme-crucial-p2-hand-edited-critical-warning-4.json", SelfAssessment::Failed,
            { "Reliability Degraded" } },
        VerdictCase { handmadeFixtures + "handmade-unknown-device-type.json", SelfAssessment::Unknown }));

TEST(NativeVerdict, PastFailuresAndEveryWarningBit)
{
    // There is no smart_status here, so the assessment stays Unknown even though one attribute is
    // failing now: the verdict is not worked out from the attributes. "now" and "past" sort an
    // attribute into one list each, and an empty when_failed into neither.
    const char *ata = R"({"smartctl":{"exit_status":0},"model_name":"M","ata_smart_attributes":{"table":[
        {"id":5,"name":"Reallocated_Sector_Ct","value":1,"worst":1,"thresh":5,"when_failed":"now","raw":{"value":9}},
        {"id":10,"name":"Spin_Retry_Count","value":90,"worst":1,"thresh":5,"when_failed":"past","raw":{"value":0}},
        {"id":9,"name":"Power_On_Hours","value":90,"worst":90,"thresh":0,"when_failed":"","raw":{"value":1}}]}})";
    ParsedDrive parsed = parseSmartctlOutput(ata);
    ASSERT_TRUE(parsed.drive.has_value());
    EXPECT_EQ(parsed.drive->verdict.assessment, SelfAssessment::Unknown);
    EXPECT_EQ(parsed.drive->verdict.failingNow, std::vector<std::string> { "Reallocated Sectors Count" });
    EXPECT_EQ(parsed.drive->verdict.failedInPast, std::vector<std::string> { "Spin Retry Count" });

    // 255 sets all eight bits of the warning byte. Bits 0 to 5 have names, while 6 and 7 have none
    // and appear by number, so that no set bit is lost. Exit status 8 leaves the two lowest bits
    // clear, so the drive is kept.
    const char *nvme = R"({"smartctl":{"exit_status":8},"model_name":"N","smart_status":{"passed":false},
        "nvme_smart_health_information_log":{"critical_warning":255}})";
    parsed = parseSmartctlOutput(nvme);
    ASSERT_TRUE(parsed.drive.has_value());
    EXPECT_EQ(parsed.drive->verdict.assessment, SelfAssessment::Failed);
    // The names must come in bit order, lowest first. The parentheses around the vector are needed
    // because the preprocessor would take the commas inside the braces as separators of macro
    // arguments.
    EXPECT_EQ(parsed.drive->verdict.failingNow,
        (std::vector<std::string> { "Available Spare Below Threshold", "Temperature Beyond Threshold",
            "Reliability Degraded", "Read-Only Mode", "Volatile Memory Backup Failed",
            "Persistent Memory Region Unreliable", "Critical Warning Bit 6", "Critical Warning Bit 7" }));
}

// smartctl names attribute 9 by its unit and gives the time in hours beside the table.
TEST(NativePowerOnTime, OtherUnitsReachTheAttributeInHours)
{
    // The table counts minutes here: 494640 / 60 = 8244, and 8244 is 2*4096 + 3*16 + 4, hence the
    // hex text "2034".
    ParsedDrive parsed = parseFile(handEdited + "hdd-wdc-wd181kryz-hand-edited-power-on-minutes.json");
    ASSERT_TRUE(parsed.drive.has_value());
    const SmartAttribute *hours = findId(*parsed.drive, 9);
    ASSERT_NE(hours, nullptr);
    EXPECT_EQ(hours->name, "Power-On Hours");
    EXPECT_EQ(hours->raw, "2034"); // 8244 hours, not 494640 minutes

    // Hours stay as the table gives them.
    parsed = parseFile(smartctlFixtures + "ssd-intel-s4510.json");
    ASSERT_TRUE(parsed.drive.has_value());
    // Hex again: 0x9F52 is 40786 hours.
    EXPECT_EQ(findId(*parsed.drive, 9)->raw, "9F52");
}

// One file, an optional process exit status, and whether a drive must come out of the two.
struct ExitCase {
    const char *name;
    std::string file;
    // nullopt leaves the decision to the exit status recorded in the file.
    std::optional<int> processExitStatus;
    bool kept;
    // Part of the expected problem text. An empty part is found in any text, so the rows with ""
    // make no demand on the problem.
    const char *problemPart;
};

void PrintTo(const ExitCase &c, std::ostream *os)
{
    *os << c.name;
}

class NativeExitStatusTest : public testing::TestWithParam<ExitCase> { };

TEST_P(NativeExitStatusTest, KeepsDrivesWhoseStatusComesWithData)
{
    const auto &c = GetParam();
    ParsedDrive parsed = parseFile(c.file, c.processExitStatus);
    // The problem is printed on a mismatch, as it tells why a drive was dropped.
    EXPECT_EQ(parsed.drive.has_value(), c.kept) << parsed.problem;
    EXPECT_NE(parsed.problem.find(c.problemPart), std::string::npos) << parsed.problem;
}

// Statuses 1 and 2 set one of the two lowest bits, so an otherwise good file is refused when the
// process ended with them. 4 and 192 have both bits clear and keep the drive.
// "process192OverridesRecorded" shows the limit of this: 192 alone would allow data, yet the file
// of a failed open is still refused, with its own message as the problem.
INSTANTIATE_TEST_SUITE_P(Bits, NativeExitStatusTest,
    testing::Values(ExitCase { "recorded2", handmadeFixtures + "handmade-open-failed.json", std::nullopt, false,
                        "/dev/sdz failed: No such device" },
        ExitCase { "recorded192", smartctlFixtures + "hdd-seagate-st3000dm001-pending.json", std::nullopt, true, "" },
        ExitCase { "recorded4", smartctlFixtures + "ssd-kingston-sa400.json", std::nullopt, true, "" },
        ExitCase { "recorded4WithMessage", smartctlFixtures + "nvme-skhynix-pc300-exit4.json", std::nullopt, true, "" },
        ExitCase { "process2", smartctlFixtures + "ssd-samsung-860evo.json", 2, false, "could not open" },
        ExitCase { "process1", smartctlFixtures + "ssd-samsung-860evo.json", 1, false, "command line" },
        ExitCase { "process192OverridesRecorded", handmadeFixtures + "handmade-open-failed.json", 192, false,
            "No such device" },
        ExitCase { "process4", smartctlFixtures + "ssd-samsung-860evo.json", 4, true, "" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NativeSmartctlExitStatus, OnlyBitsZeroAndOneMeanNoData)
{
    // Covers each value that an exit status of one byte can have. (bits & 3) == 0 holds for 0, 4
    // and 192 but not for 1, 2, 3 or 193, whatever the higher bits say.
    for (int bits = 0; bits < 256; ++bits)
        EXPECT_EQ(SmartctlExitStatus(bits).hasUsableData(), (bits & 3) == 0) << bits;
    // 192 = 128 + 64: both log bits are set and the disk-failing bit is clear, so old errors in a
    // log are not taken for a failing disk.
    EXPECT_TRUE(SmartctlExitStatus(192).has(SmartctlExit::ErrorLogHasErrors));
    EXPECT_TRUE(SmartctlExitStatus(192).has(SmartctlExit::SelfTestLogHasErrors));
    EXPECT_FALSE(SmartctlExitStatus(192).has(SmartctlExit::DiskFailing));
}

// The members after the model describe one attribute. Rows that end early leave them zero or null,
// and the test returns before it reads them.
struct BadInputCase {
    const char *name;
    const char *file;
    bool kept;
    // Has two roles, chosen by kept: the exact model name, or a part of the problem text.
    const char *model; // or the problem part when not kept
    // 0 means that the drive must come without any attributes.
    int id;
    const char *attributeName;
    int32_t value;
    int32_t worst;
    int32_t threshold;
    const char *raw;
};

void PrintTo(const BadInputCase &c, std::ostream *os)
{
    *os << c.name;
}

class NativeBadInputTest : public testing::TestWithParam<BadInputCase> { };

TEST_P(NativeBadInputTest, ReadsWhatCanBeRead)
{
    const auto &c = GetParam();
    ParsedDrive parsed = parseFile(handmadeFixtures + c.file);
    // An ASSERT, because both branches below rely on kept telling whether parsed.drive holds a
    // value.
    ASSERT_EQ(parsed.drive.has_value(), c.kept) << parsed.problem;
    if (!c.kept) {
        EXPECT_NE(parsed.problem.find(c.model), std::string::npos) << parsed.problem;
        return;
    }
    EXPECT_EQ(parsed.drive->model, c.model);
    // Has to come before findId: a row with id 0 has a null attributeName that must not be
    // compared.
    if (c.id == 0) {
        EXPECT_TRUE(parsed.drive->attributes.empty());
        return;
    }
    const SmartAttribute *attribute = findId(*parsed.drive, c.id);
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->name, c.attributeName);
    EXPECT_EQ(attribute->value, c.value);
    EXPECT_EQ(attribute->worst, c.worst);
    EXPECT_EQ(attribute->threshold, c.threshold);
    EXPECT_EQ(attribute->raw, c.raw);
}

// Odd numbers are bent into range instead of costing the attribute: a value beyond int32 stops at
// 2147483647, a negative raw value becomes "0", and a missing threshold becomes 0. A negative
// worst such as -5 is kept as it is. The float of 49 bits loses its top bit to the 48-bit mask and
// leaves the twelve digits "10D9316EC000". The two blanks in the WDC model name are kept too. Only
// the truncated file yields no drive, since it is not valid JSON.
INSTANTIATE_TEST_SUITE_P(Handmade, NativeBadInputTest,
    testing::Values(BadInputCase { "truncated", "handmade-truncated.json", false, "not valid JSON" },
        BadInputCase { "noThresh", "handmade-no-thresh.json", true, "WD Red SA500 2.5 1TB", 5,
            "Reallocated Sectors Count", 100, 100, 0, "0" },
        // A value beyond int32 and a temperature object reading 0 do not upset the reading.
        BadInputCase { "valueBeyondInt32", "handmade-no-thresh.json", true, "WD Red SA500 2.5 1TB", 194, "Temperature",
            2147483647, -5, 0, "0" },
        // An older drive database's name for 233 must not become the wear rule's name.
        BadInputCase { "misleadingDatabaseName", "handmade-no-thresh.json", true, "WD Red SA500 2.5 1TB", 233,
            "Media Wearout Indicator (ID 233)", 100, 100, 0, "FF7E" },
        BadInputCase { "rawAbove2To53", "handmade-raw-above-2e53.json", true, "ST4000DM004-2CV104", 240,
            "Head Flying Hours", 100, 253, 0, "1" },
        BadInputCase { "rawAbove2To64", "handmade-raw-above-2e53.json", true, "ST4000DM004-2CV104", 241,
            "Total LBAs Written", 100, 253, 0, "100000" },
        // A whole number written as a float, 49 bits long: masked like any raw value.
        BadInputCase { "rawAsFloat", "handmade-raw-above-2e53.json", true, "ST4000DM004-2CV104", 242, "Total LBAs Read",
            100, 253, 0, "10D9316EC000" },
        BadInputCase { "rawNegative", "handmade-raw-above-2e53.json", true, "ST4000DM004-2CV104", 7, "Seek Error Rate",
            80, 60, 45, "0" },
        BadInputCase { "twoBlanksAndUsbBridge", "handmade-model-two-blanks.json", true, "WDC  WD10EZEX-08WN4A0", 231,
            "Temperature", 110, 100, 0, "28" },
        BadInputCase { "megaraidScsi", "handmade-unknown-device-type.json", true, "SEAGATE ST6000NM0115", 0 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NativeBadInput, MalformedAttributeEntryIsSkippedAndTheOthersKept)
{
    ParsedDrive parsed = parseFile(handmadeFixtures + "handmade-no-thresh.json");
    ASSERT_TRUE(parsed.drive.has_value());
    std::vector<int> ids;
    for (const auto &attribute : parsed.drive->attributes)
        ids.push_back(attribute.id);
    // The ids stand in the order of the file's table, with 194 last: the parser does not sort
    // them. Comparing the whole list shows both that the malformed entry is gone and that the
    // entries around it stayed.
    EXPECT_EQ(ids, (std::vector<int> { 5, 230, 233, 194 }));
}

TEST(NativeBadInput, TextsThatAreNotSmartctlOutput)
{
    // An empty text, two JSON values that are not objects, an object without a drive, and a model
    // name that is a number. Each has to end in a problem text, not in an exception or an empty
    // drive.
    for (const char *text : { "", "[]", "42", "{\"smartctl\":{\"exit_status\":0}}", "{\"model_name\":7}" }) {
        ParsedDrive parsed = parseSmartctlOutput(text);
        EXPECT_FALSE(parsed.drive.has_value()) << text;
        EXPECT_FALSE(parsed.problem.empty()) << text;
    }
}

TEST(NativeHexText, UpperCaseWithoutLeadingZeros)
{
    // Zero needs its one digit, although leading zeros are otherwise left out. The last case has
    // 16 digits: hexText does not cut to 48 bits itself, so raw values have to be masked before
    // they get here.
    const std::pair<uint64_t, const char *> cases[] = { { 0, "0" }, { 10, "A" }, { 1640, "668" },
        { 0xFFFFFFFFFFFF, "FFFFFFFFFFFF" }, { UINT64_MAX, "FFFFFFFFFFFFFFFF" } };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(hexText(value), text);
}

// What smartctl tells about a drive and one of its attributes, and the name that must result. The
// family is empty when the drive database does not know the model.
struct NamingCase {
    int id;
    const char *family;
    const char *model;
    bool rotating;
    const char *smartctlName;
    const char *expected;
};

void PrintTo(const NamingCase &c, std::ostream *os)
{
    *os << c.id << " on " << c.model;
}

class NativeAttributeNamingTest : public testing::TestWithParam<NamingCase> { };

TEST_P(NativeAttributeNamingTest, NamesByIdAndMaker)
{
    const auto &c = GetParam();
    // The family, the model and the rotating flag are condensed into one bit set first, so the
    // naming works from the traits and not from the texts.
    uint32_t traits = driveTraits({ c.family, c.model, c.rotating });
    // The name from smartctl goes in as well, because for some ids it decides the result or serves
    // as the fallback.
    EXPECT_EQ(ataAttributeName(c.id, traits, c.smartctlName), c.expected);
}

// The same id appears with different drives, to show what decides its name. 231 with
// "Temperature_Celsius" is "Temperature" on a rotating disk, but on an unknown SSD it only has its
// underscore replaced by a blank. 202 is the wear count for a BX500 and the life used for an M4.
// 233 is the wear count for Intel, while an unknown maker gets the name with the id behind it,
// which keeps it apart from the bare name. An empty name or "Unknown_Attribute" falls back to
// "Attribute" and the number.
INSTANTIATE_TEST_SUITE_P(Table, NativeAttributeNamingTest,
    testing::Values(NamingCase { 181, "Crucial/Micron RealSSD m4/C400/P400", "M4-CT256M4SSD2", false,
                        "Non4k_Aligned_Access", "Unaligned Access Count" },
        NamingCase { 181, "Samsung based SSDs", "Samsung SSD 850 EVO 250GB", false, "Program_Fail_Cnt_Total",
            "Program Fail Count (Total)" },
        NamingCase { 181, "", "Unknown SSD", false, "Program_Fail_Cnt_Total", "Program Fail Count (Total)" },
        NamingCase { 183, "Crucial/Micron MX500 SSDs", "CT1000MX500SSD1", false, "SATA_Interfac_Downshift",
            "SATA Downshift Count" },
        NamingCase { 183, "Seagate Barracuda 7200.14 (AF)", "ST2000DM001", true, "Runtime_Bad_Block",
            "Runtime Bad Block (Total)" },
        NamingCase { 184, "", "WDC WD10EZEX", true, "End-to-End_Error", "End-to-End Error" },
        NamingCase { 187, "", "WDC WD10EZEX", true, "Reported_Uncorrect", "Reported Uncorrectable Errors" },
        NamingCase { 187, "Intel 53x and Pro 1500/2500 Series SSDs", "INTEL SSDSC2BW240H6", false,
            "Uncorrectable_Error_Cnt", "Uncorrectable Error Count" },
        NamingCase { 169, "Silicon Motion based SSDs", "TS256GSSD370", false, "Remaining_Lifetime_Perc",
            "Remaining Life Percentage" },
        NamingCase { 169, "Phison Driven SSDs", "KINGSTON SA400S37240G", false, "Bad_Block_Rate", "Bad Block Rate" },
        NamingCase { 202, "", "WDC WDS100T2B0A", false, "Percent_Lifetime_Remain", "Percent Lifetime Remain" },
        NamingCase { 231, "SandForce Driven SSDs", "KINGSTON SV300S37A120G", false, "SSD_Life_Left", "SSD Life Left" },
        NamingCase { 231, "Seagate IronWolf 110 SSDs", "ZA240NM10001", false, "SSD_Life_Left", "SSD Life Left" },
        NamingCase { 231, "Seagate Barracuda 3.5", "ST1000DM010", true, "Temperature_Celsius", "Temperature" },
        NamingCase { 231, "", "Unknown SSD", false, "Temperature_Celsius", "Temperature Celsius" },
        // The drive database's name is trusted for any maker.
        NamingCase { 231, "ATP SATA III 2.5 inch SSDs", "ATP I-Temp 128GB", false, "SSD_Life_Left", "SSD Life Left" },
        NamingCase { 202, "Crucial/Micron Client SSDs", "CT1000BX500SSD1", false, "Percent_Lifetime_Remain",
            "Wear Leveling Count" },
        NamingCase { 202, "Crucial/Micron RealSSD m4/C400/P400", "M4-CT256M4SSD2", false, "Perc_Rated_Life_Used",
            "Percent Lifetime Used" },
        NamingCase { 197, "Crucial/Micron Client SSDs", "CT1000MX500SSD1", false, "Current_Pending_ECC_Cnt",
            "Current Pending ECC Count" },
        NamingCase { 197, "Crucial/Micron RealSSD m4/C400/P400", "M4-CT256M4SSD2", false, "Current_Pending_Sector",
            "Current Pending Sector Count" },
        NamingCase { 233, "Intel 730 and DC S35x0/3610/3700 Series SSDs", "INTEL SSDSC2BB120G4", false,
            "Media_Wearout_Indicator", "Wear Leveling Count" },
        NamingCase { 233, "", "WDC WDS500G2B0A", false, "Media_Wearout_Indicator", "Media Wearout Indicator (ID 233)" },
        NamingCase {
            233, "Phison Driven SSDs", "KINGSTON SA400S37240G", false, "Flash_Writes_GiB", "Flash Writes GiB" },
        NamingCase { 3, "Intel 730 and DC S35x0/3610/3700 Series SSDs", "INTEL SSDSC2BB120G4", false, "Spin_Up_Time",
            "Spin Up Time" },
        NamingCase { 3, "", "WDC WD10EZEX", true, "Spin_Up_Time", "Spin-Up Time" },
        NamingCase { 170, "Intel 730 and DC S35x0/3610/3700 Series SSDs", "INTEL SSDSC2BB120G4", false,
            "Available_Reservd_Space", "Available Reserve Space" },
        NamingCase {
            170, "Crucial/Micron MX500 SSDs", "CT500MX500SSD1", false, "Reserved_Block_Count", "Reserved Block Count" },
        NamingCase { 232, "Phison Driven SSDs", "KINGSTON SA400S37240G", false, "Read_Fail_Count", "Read Fail Count" },
        NamingCase { 148, "", "", false, "Unknown_Attribute", "Attribute 148" },
        NamingCase { 150, "", "", false, "", "Attribute 150" }));

} // namespace

namespace {

// A SAS drive has no attribute table: its own verdict, temperature and grown defect list
// become attributes, and a drive with none of them has no S.M.A.R.T. data.
TEST(NativeScsiDrive, OwnHealthTemperatureAndGrownDefectsAreAttributes)
{
    // The ids 1 to 3 are given by the parser, as this drive has no attribute ids of its own.
    ParsedDrive parsed = parseFile(handmadeFixtures + "handmade-sas-drive.json");
    ASSERT_TRUE(parsed.drive) << parsed.problem;
    EXPECT_EQ(parsed.drive->model, "SEAGATE ST4000NM0023");
    EXPECT_TRUE(parsed.drive->problem.empty());
    // Tuples let a single comparison check ids, names, values, raw texts and their order, and a
    // failure prints the whole list.
    std::vector<std::tuple<int32_t, std::string, int32_t, std::string>> seen;
    for (const auto &attribute : parsed.drive->attributes)
        seen.emplace_back(attribute.id, attribute.name, attribute.value, attribute.raw);
    // The raw text is the value in hex: 38 is "26", and 1287 = 5*256 + 7 is "507".
    EXPECT_EQ(seen,
        (std::vector<std::tuple<int32_t, std::string, int32_t, std::string>> { { 1, "SMART Health Status", 0, "0" },
            { 2, "Temperature", 38, "26" }, { 3, "Grown Defect List", 1287, "507" } }));

    // Exit status 4 leaves the two lowest bits clear, so the drive is kept although it has no
    // health data.
    ParsedDrive bare = parseSmartctlOutput(
        R"({"device":{"name":"/dev/sdx","protocol":"SCSI"},"model_name":"USB Flash","serial_number":"U1","smartctl":{"exit_status":4,"messages":[{"string":"SMART support is: Unavailable"}]}})");
    ASSERT_TRUE(bare.drive);
    EXPECT_TRUE(bare.drive->attributes.empty());
    // This is the problem of the drive, not that of the ParsedDrive: the drive was read, and
    // smartctl's message tells why it has no attributes.
    EXPECT_EQ(bare.drive->problem, "SMART support is: Unavailable");
}

} // namespace
