/*
 * Checks how facts read from the machine and entries from the saved state become one HardwareInfo,
 * and how that becomes printed lines. The two sample builders supply one fixed machine and one
 * fixed state; each test takes them as they are or changes a copy, passes them through
 * makeHardwareInfo and, for the printed form, on through buildHardwareInfoText. Values are
 * expected to come through exactly as given, odd blanks included.
 */
#include "reports/hardware_info.h"
#include "state/api.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Fields are filled by position, so this list must follow the member order of ComputerFacts. The
// blanks around the CPU name and the second serial number are deliberate input: one shows that
// nothing is trimmed, the other that only the first serial is taken.
ComputerFacts sampleFacts()
{
    return { QStringLiteral("DESK-7"), QStringLiteral("Windows 10"), QStringLiteral("21H1"), 17,
        QStringLiteral(" Intel(R) Core(TM) i5 "), QStringLiteral("3.2 GHz"),
        QStringList { QStringLiteral("S123"), QStringLiteral("S456") } };
}

// The drive lists run in parallel: index 0 of each describes drive C, index 1 drive D. A drive
// added here needs an entry in all five.
Api sampleApi()
{
    Api api;
    api.userEmail = QStringLiteral("ann@example.com");
    api.phoneNumber = QStringLiteral("555-0100");
    api.driveLetters = { QStringLiteral("C"), QStringLiteral("D") };
    api.driveNames = { QStringLiteral("Samsung SSD 860"), QStringLiteral("WDC") };
    api.driveCapacities = { QStringLiteral("500 GB"), QStringLiteral("2 TB") };
    api.driveTypes = { QStringLiteral("Sata SSD"), QStringLiteral("HDD") };
    api.driveFreeSpaces = { QStringLiteral("120"), QStringLiteral("900") };
    return api;
}

} // namespace

TEST(HardwareInfoTest, TakesTheFirstDriveAndTheContactDetails)
{
    const HardwareInfo info = makeHardwareInfo(sampleFacts(), sampleApi());
    EXPECT_EQ(info.computerName, QStringLiteral("DESK-7"));
    EXPECT_EQ(info.operatingSystem, QStringLiteral("Windows 1021H1")); // no blank between
    EXPECT_EQ(info.ramGigabytes, 17);
    EXPECT_EQ(info.cpuName, QStringLiteral(" Intel(R) Core(TM) i5 ")); // untrimmed
    EXPECT_EQ(info.cpuSpeed, QStringLiteral("3.2 GHz"));
    EXPECT_EQ(info.osDriveLetter, QStringLiteral("C"));
    EXPECT_EQ(info.osDriveName, QStringLiteral("Samsung SSD 860"));
    // The serial comes from the facts while the other drive entries come from the state; only the
    // shared index 0 ties them together.
    EXPECT_EQ(info.osDriveSerialNumber, QStringLiteral("S123"));
    EXPECT_EQ(info.osDriveCapacity, QStringLiteral("500 GB"));
    EXPECT_EQ(info.osDriveType, QStringLiteral("Sata SSD"));
    EXPECT_EQ(info.osDriveFreeSpace, QStringLiteral("120"));
    EXPECT_EQ(info.customerEmail, QStringLiteral("ann@example.com"));
    EXPECT_EQ(info.customerPhoneNumber, QStringLiteral("555-0100"));
}

// With every list empty there is no first element to take, so the drive entries must stay empty
// strings, while facts that don't depend on a drive still come through.
TEST(HardwareInfoTest, NoDriveAndNoSerialLeaveTheirEntriesEmpty)
{
    ComputerFacts facts = sampleFacts();
    facts.driveSerialNumbers.clear();
    const HardwareInfo info = makeHardwareInfo(facts, Api {});
    EXPECT_EQ(info.osDriveLetter, QString());
    EXPECT_EQ(info.osDriveName, QString());
    EXPECT_EQ(info.osDriveSerialNumber, QString());
    EXPECT_EQ(info.osDriveCapacity, QString());
    EXPECT_EQ(info.osDriveType, QString());
    EXPECT_EQ(info.osDriveFreeSpace, QString());
    EXPECT_EQ(info.computerName, QStringLiteral("DESK-7"));
}

TEST(HardwareInfoTest, FactLinesInPrintOrder)
{
    const QStringList expected {
        QStringLiteral("Computer Name: DESK-7"),
        QStringLiteral("Operating System: Windows 1021H1"),
        QStringLiteral("RAM Installed: 17 GB"),
        QStringLiteral("CPU Installed:  Intel(R) Core(TM) i5 "),
        QStringLiteral("CPU Speed: 3.2 GHz"),
        QStringLiteral("Operating System Drive Letter: C"),
        QStringLiteral("Operating System Drive Name: Samsung SSD 860"),
        QStringLiteral("Operating System Drive Serial Number: S123"),
        QStringLiteral("Operating System Drive Capacity: 500 GB"),
        QStringLiteral("Operating System Drive Type: Sata SSD"),
        QStringLiteral("Operating System Drive: 120"),
        QStringLiteral("Customer Email: ann@example.com"),
        QStringLiteral("Customer Phone Number: 555-0100"),
    };
    // Comparing whole lists pins the number of lines and their order as well as the wording.
    EXPECT_EQ(buildHardwareInfoText(makeHardwareInfo(sampleFacts(), sampleApi())), expected);
}

TEST(HardwareInfoTest, EdgeValuesPrintAsTheyAre)
{
    struct Case {
        const char *what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(ComputerFacts &, Api &);
        // Index into the printed lines, counted from 0: 1 is the operating system, 2 the RAM, 11
        // the e-mail.
        int line;
        QString expected;
    };
    const Case cases[] = {
        { "empty e-mail", [](ComputerFacts &, Api &api) { api.userEmail.clear(); }, 11,
            QStringLiteral("Customer Email: ") },
        { "version not in the release table",
            [](ComputerFacts &facts, Api &) {
                facts.windowsName = QStringLiteral("unknown");
                facts.windowsRelease = QStringLiteral("unknown");
            },
            1, QStringLiteral("Operating System: unknownunknown") },
        { "less than a gigabyte", [](ComputerFacts &facts, Api &) { facts.ramGigabytes = 0; }, 2,
            QStringLiteral("RAM Installed: 0 GB") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh samples for each case keep one change from leaking into the next.
        ComputerFacts facts = sampleFacts();
        Api api = sampleApi();
        c.change(facts, api);
        EXPECT_EQ(buildHardwareInfoText(makeHardwareInfo(facts, api)).at(c.line), c.expected);
    }
}
