/*
 * Tests the wrapper that loads a native library, copies its drive records into lists and gives the
 * library's memory back. A fake library supplies two known drives and counts what is still
 * outstanding, so the tests check both the copied data and the release of the records. The layer
 * above, which also empties the per-drive lists of the Api object, runs on the same fake. Loading
 * is put off until the first pass, so errors about a missing library or entry appear there and not
 * at construction.
 */
#include "drives/drive_library.h"
#include "state/api.h"

#include <QLibrary>
#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

// Reads the fake library's bookkeeping through a second handle on the same loaded copy.
class FakeWorking {
public:
    FakeWorking()
        : m_library(QStringLiteral(FAKE_WORKING_PATH))
    {
        // Fails at once with the loader's message, since nothing can be resolved from a library
        // that did not load.
        if (!m_library.load())
            throw std::runtime_error(m_library.errorString().toStdString());
        m_outstanding = reinterpret_cast<int (*)()>(m_library.resolve("fakeWorkingOutstanding"));
        m_badFrees = reinterpret_cast<int (*)()>(m_library.resolve("fakeWorkingBadFrees"));
    }
    int outstanding() const { return m_outstanding(); }
    int badFrees() const { return m_badFrees(); }

private:
    QLibrary m_library;
    int (*m_outstanding)() = nullptr;
    int (*m_badFrees)() = nullptr;
};

// Both members open the same path, so the counters read through fake include what library causes.
// GoogleTest builds a new fixture for each test.
class DriveLibraryTest : public ::testing::Test {
protected:
    FakeWorking fake;
    DriveLibrary library { QStringLiteral(FAKE_WORKING_PATH) };
};

TEST_F(DriveLibraryTest, DescriptionsAreCopiedAndTheRecordFreedOnce)
{
    const DrivePass pass = library.readAll(DriveWake::MayWake);
    QStringList descriptions;
    for (const DriveData &drive : pass.drives)
        descriptions.append(drive.description);
    // The texts are compared after the pass has ended, so they must be copies and not views of the
    // library's memory. The "Ä" also shows that text outside ASCII is decoded correctly.
    EXPECT_EQ(descriptions, QStringList({ u"0:Fake Disk Ä:500 GB:C:[100/465 GB]"_s, u"1:Second Disk:1000 GB::"_s }));
    EXPECT_EQ(fake.outstanding(), 0);
    EXPECT_EQ(fake.badFrees(), 0);
}

TEST_F(DriveLibraryTest, EachColumnLandsInItsOwnList)
{
    const DrivePass pass = library.readAll(DriveWake::MayWake);
    ASSERT_EQ(pass.drives.size(), 2);
    const DriveData &drive = pass.drives[0];
    EXPECT_EQ(
        drive.attributeNames, QStringList({ u"Power-On Hours"_s, u"Temperature"_s, u"Reallocated Sectors Count"_s }));
    // The fake gives each numeric column its own range: values from 101, worst values from 201,
    // thresholds from 301. Two columns that were swapped would show at once.
    EXPECT_EQ(drive.values, QList<int>({ 101, 102, 103 }));
    EXPECT_EQ(drive.ids, QList<int>({ 9, 194, 5 }));
    EXPECT_EQ(drive.worstValues, QList<int>({ 201, 202, 203 }));
    EXPECT_EQ(drive.thresholds, QList<int>({ 301, 302, 303 }));
    EXPECT_EQ(drive.rawValues, QStringList({ u"4E20"_s, u"23"_s, u"3E7"_s }));
    EXPECT_EQ(fake.outstanding(), 0);
    EXPECT_EQ(fake.badFrees(), 0);
}

// The library hands each drive's columns out one drive at a time: none of the first drive's
// values may reach the second, and a second pass gives the same records again.
TEST_F(DriveLibraryTest, EachDriveHoldsOnlyItsOwnColumns)
{
    // The same library object is used twice, so anything left over from the first pass would make
    // the lists of the second longer.
    for (int pass = 0; pass < 2; ++pass) {
        const QList<DriveData> drives = library.readAll(DriveWake::MayWake).drives;
        ASSERT_EQ(drives.size(), 2);
        // The second drive has one attribute and the first has three. Columns carried over from
        // the first would give four entries here.
        EXPECT_EQ(drives[1].attributeNames, QStringList { u"Critical Warning"_s }) << pass;
        EXPECT_EQ(drives[1].values, QList<int> { 111 }) << pass;
        EXPECT_EQ(drives[1].ids.size(), 1) << pass;
        EXPECT_EQ(drives[1].worstValues.size(), 1) << pass;
        EXPECT_EQ(drives[1].thresholds, QList<int> { 311 }) << pass;
        EXPECT_EQ(drives[1].rawValues, QStringList { u"0"_s }) << pass;
        EXPECT_EQ(drives[0].values, QList<int>({ 101, 102, 103 })) << pass;
    }
    EXPECT_EQ(fake.outstanding(), 0);
    EXPECT_EQ(fake.badFrees(), 0);
}

TEST_F(DriveLibraryTest, InitializeAllDriveDataBuildsOneRecordPerDriveAndEmptiesTheApiLists)
{
    Api api;
    // Each list starts with an old entry, as an empty result would prove nothing if the lists had
    // been empty before.
    for (QStringList *list :
        { &api.driveLetters, &api.driveNames, &api.driveHealths, &api.diskNumbers, &api.driveCapacities,
            &api.driveFreeSpaces, &api.driveTotalSpaces, &api.driveTypes, &api.driveTemperatures })
        list->append(u"stale"_s);
    api.driveKeys.insert(u"C-Old-0"_s);
    // Not a per-drive list but a single setting, which has to survive the reset, as checked
    // further down.
    api.currentDriveType = u"HDD"_s;

    const QList<DriveData> drives = initializeAllDriveData(library, &api);

    // ASSERT, because the lines below index both drives.
    ASSERT_EQ(drives.size(), 2);
    EXPECT_EQ(drives[0].description, u"0:Fake Disk Ä:500 GB:C:[100/465 GB]"_s);
    EXPECT_EQ(drives[0].attributeNames.size(), 3);
    EXPECT_EQ(drives[0].values, QList<int>({ 101, 102, 103 }));
    EXPECT_EQ(drives[0].ids, QList<int>({ 9, 194, 5 }));
    EXPECT_EQ(drives[0].worstValues, QList<int>({ 201, 202, 203 }));
    EXPECT_EQ(drives[0].thresholds, QList<int>({ 301, 302, 303 }));
    EXPECT_EQ(drives[0].rawValues, QStringList({ u"4E20"_s, u"23"_s, u"3E7"_s }));
    EXPECT_EQ(drives[1].description, u"1:Second Disk:1000 GB::"_s);
    EXPECT_EQ(drives[1].attributeNames, QStringList { u"Critical Warning"_s });
    EXPECT_EQ(drives[1].values, QList<int> { 111 });

    for (const QStringList *list :
        { &api.driveLetters, &api.driveNames, &api.driveHealths, &api.diskNumbers, &api.driveCapacities,
            &api.driveFreeSpaces, &api.driveTotalSpaces, &api.driveTypes, &api.driveTemperatures })
        EXPECT_TRUE(list->isEmpty());
    EXPECT_TRUE(api.driveKeys.isEmpty());
    EXPECT_EQ(api.currentDriveType, u"HDD"_s);
    EXPECT_EQ(fake.outstanding(), 0);
    EXPECT_EQ(fake.badFrees(), 0);
}

TEST_F(DriveLibraryTest, OwnersWithoutApiStateGetTheSameRecords)
{
    // A null Api is allowed: there are then no lists to empty, and the records are the same.
    const QList<DriveData> drives = initializeAllDriveData(library, nullptr);
    ASSERT_EQ(drives.size(), 2);
    EXPECT_EQ(drives[1].thresholds, QList<int> { 311 });
}

// The verdict entry is an addition: a library without it still serves every drive, whose
// own verdict is then unknown.
TEST_F(DriveLibraryTest, ALibraryWithoutTheVerdictEntryGivesUnknownVerdicts)
{
    const QList<DriveData> drives = initializeAllDriveData(library, nullptr);
    ASSERT_EQ(drives.size(), 2);
    for (const DriveData &drive : drives)
        EXPECT_EQ(drive.verdict, DriveVerdict {});
}

TEST(DriveLibraryErrors, AMissingLibraryFailsAtFirstUse)
{
    DriveLibrary library(u"/nonexistent/libworking.so"_s); // opening waits for the first pass
    EXPECT_THROW(library.readAll(DriveWake::MayWake), DriveLibraryError);
    // The second attempt throws as well, so a failed load is not remembered as done, and the wake
    // mode makes no difference.
    EXPECT_THROW(library.readAll(DriveWake::LeaveAsleep), DriveLibraryError);
}

TEST(DriveLibraryErrors, AMissingEntryFailsThePassAndNamesTheEntry)
{
    // This library does load but lacks one entry, so the pass fails later than with a missing
    // file, while entries are being resolved.
    DriveLibrary library(QStringLiteral(FAKE_WORKING_PARTIAL_PATH));
    try {
        library.readAll(DriveWake::MayWake);
        // Reached only when no exception was thrown. Without it the test would pass silently in
        // that case.
        FAIL() << "no error for the missing entry";
    } catch (const DriveLibraryError &error) {
        // The message must contain the entry's name, so that a failure report tells which function
        // the library lacks.
        EXPECT_NE(std::string(error.what()).find("sendDynamicCDataArray"), std::string::npos) << error.what();
    }
}

TEST(DriveLibraryBindingSets, EachSetIsOneInstanceAtItsOwnPath)
{
    using platform::BindingSet;
    const BindingSet sets[] = { BindingSet::MainAndStartup, BindingSet::HardwarePage, BindingSet::ReportPage };
    for (BindingSet set : sets) {
        // Two calls must give the same address, which means one shared instance and not a new one
        // for each call.
        EXPECT_EQ(&driveLibrary(set), &driveLibrary(set));
        EXPECT_EQ(driveLibrary(set).path(), platform::nativeLibraryPath(platform::NativeLibrary::Working, set));
    }
    // All three pairs are compared, because two inequalities would still allow the remaining pair
    // to share one instance.
    EXPECT_NE(&driveLibrary(BindingSet::MainAndStartup), &driveLibrary(BindingSet::HardwarePage));
    EXPECT_NE(&driveLibrary(BindingSet::HardwarePage), &driveLibrary(BindingSet::ReportPage));
    EXPECT_NE(&driveLibrary(BindingSet::MainAndStartup), &driveLibrary(BindingSet::ReportPage));
}

} // namespace
