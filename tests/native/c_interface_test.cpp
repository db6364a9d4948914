// Loads the built libraries the way the program does, by path, and drives every entry point
// through a capture folder. Also built in the sanitizer tree, where leaks and overruns fail it.
#include "cdata_array.h"
#include "drive_serials.h"
#include "drive_verdicts.h"
#include "hardware_info_of_disks.h"
#include "native_test_support.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace zovrek::native::test;

namespace {

// Uses EXPECT because ASSERT needs a function that returns void. A failed load is recorded with
// the loader's reason and a null handle goes back to the caller.
void *openLibrary(const char *name)
{
    std::string path = std::string(ZOVREK_BIN_DIR) + "/" + name;
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    return handle;
}

// Looks up one symbol and casts it to the function type the caller names. Nothing checks that type
// against the library, so it has to match the header's declaration.
template <typename Function> Function entry(void *library, const char *name)
{
    // With glibc a null handle means the default search scope, so without this guard a library
    // that failed to load could yield a symbol from somewhere else.
    void *symbol = library ? dlsym(library, name) : nullptr;
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<Function>(symbol);
}

// The libraries stay loaded for the whole run, as the program holds them open.
struct Libraries {
    // Members are initialized in the order they are declared, so both handles must stay above the
    // entry points looked up through them.
    void *working = openLibrary("libworking.so");
    void *hardware = openLibrary("libharddrive_info.so");
    InitializeDrivesFn initializeDrives = entry<InitializeDrivesFn>(working, "initializeDrives");
    FreeCDataArrayFn freeInitialize = entry<FreeCDataArrayFn>(working, "freeInitializeCDataArray");
    SendDynamicCDataArrayFn sendDynamic = entry<SendDynamicCDataArrayFn>(working, "sendDynamicCDataArray");
    FreeCDataArrayFn freeDynamic = entry<FreeCDataArrayFn>(working, "freeDynamicCDataArray");
    GetDriveInfoFn getDriveInfo = entry<GetDriveInfoFn>(hardware, "GetDriveInfo");
    GetDriveVerdictsFn getVerdicts = entry<GetDriveVerdictsFn>(working, "GetDriveVerdicts");
    FreeDriveVerdictsFn freeVerdicts = entry<FreeDriveVerdictsFn>(working, "FreeDriveVerdicts");
};

const Libraries &libraries()
{
    // Loaded on the first call and shared by all tests in the process. The drive list the
    // libraries keep therefore carries over from one test to the next.
    static const Libraries loaded;
    return loaded;
}

// Owns copies of the texts, so it can still be read after the array it came from has been freed.
struct Attribute {
    std::string name;
    int32_t value, id, worst, threshold;
    std::string raw;
};

// Turns the parallel columns of an array into one record per row. The array must not be null; a
// count of 0 gives an empty vector. The initializer follows the field order of Attribute, and
// swapping two of its four integers would still compile.
std::vector<Attribute> attributesOf(const CDataArray *array)
{
    std::vector<Attribute> attributes;
    for (int32_t i = 0; i < array->count; ++i)
        attributes.push_back({ array->texts[i], array->values[i], array->ids[i], array->worstValues[i],
            array->thresholds[i], array->rawValues[i] });
    return attributes;
}

// A fatal failure in SetUp keeps the test body from running, so a library that did not load is
// reported there and not as a crash on a null function pointer.
class NativeCInterfaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(libraries().initializeDrives, nullptr);
        ASSERT_NE(libraries().getDriveInfo, nullptr);
    }
};

// Runs before any initializeDrives in this process: the libraries start with no list.
TEST_F(NativeCInterfaceTest, AAttributesBeforeAnyListAreEmpty)
{
    // With no list, index 0 is already out of range. The answer is an allocated array with count
    // 0, not null, and it is freed like any other.
    CDataArray *array = libraries().sendDynamic(0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->count, 0);
    libraries().freeDynamic(array);

    CDriveVerdictArray *verdicts = libraries().getVerdicts();
    ASSERT_NE(verdicts, nullptr);
    EXPECT_EQ(verdicts->count, 0);
    libraries().freeVerdicts(verdicts);
}

std::vector<std::string> namesOf(char **texts, int32_t count)
{
    // Copies the texts so they compare as a vector; a count of 0 gives an empty one.
    return std::vector<std::string>(texts, texts + count);
}

TEST_F(NativeCInterfaceTest, VerdictsFollowTheLatestList)
{
    TemporaryFolder folder;
    // The copies are named a to d in the order the indexes 0 to 3 are checked below.
    folder.copy(fixtures / "smartctl/hdd-seagate-st3000dm001-pending.json", "a.json");
    folder.copy(fixtures / "smartctl-hand-edited/hdd-wdc-wd181kryz-hand-edited-failed-on-5.json", "b.json");
    folder.copy(fixtures / "smartctl-hand-edited/nvme-crucial-p2-hand-edited-critical-warning-4.json", "c.json");
    folder.copy(fixtures / "native/handmade-unknown-device-type.json", "d.json");
    ScopedEnvironment capture("ZOVREK_SMART_CAPTURE", folder.path().string());

    CDataArray *list = libraries().initializeDrives();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 4);
    // The list is freed before the verdicts are asked for: they come from what the library keeps,
    // not from the caller's array.
    libraries().freeInitialize(list);

    CDriveVerdictArray *verdicts = libraries().getVerdicts();
    ASSERT_NE(verdicts, nullptr);
    ASSERT_EQ(verdicts->count, 4);
    const CDriveVerdict *drives = verdicts->drives;
    // Besides the verdict, the names of the failing attributes are part of the contract: none for
    // the passing drive, exactly one for each of the two failed ones.
    EXPECT_EQ(drives[0].verdict, ZOVREK_VERDICT_PASSED);
    EXPECT_EQ(drives[0].failingCount, 0);
    EXPECT_EQ(drives[1].verdict, ZOVREK_VERDICT_FAILED);
    EXPECT_EQ(
        namesOf(drives[1].failing, drives[1].failingCount), std::vector<std::string> { "Reallocated Sectors Count" });
    EXPECT_EQ(drives[2].verdict, ZOVREK_VERDICT_FAILED);
    EXPECT_EQ(namesOf(drives[2].failing, drives[2].failingCount), std::vector<std::string> { "Reliability Degraded" });
    EXPECT_EQ(drives[3].verdict, ZOVREK_VERDICT_UNKNOWN);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(drives[i].failedInPastCount, 0) << i;
    libraries().freeVerdicts(verdicts);
    // The free functions have to accept null.
    libraries().freeVerdicts(nullptr);
}

TEST_F(NativeCInterfaceTest, EveryEntryPointOverACaptureFolder)
{
    TemporaryFolder folder;
    for (const char *file : realDriveFiles)
        folder.copy(fixtures / "smartctl" / file, file);
    folder.copy(fixtures / "native/handmade-open-failed.json", "handmade-open-failed.json");
    folder.copy(fixtures / "native/handmade-lsblk.json", "lsblk.json");
    folder.copy(fixtures / "native/handmade-hardware-info.txt", "hardware-info.txt");
    ScopedEnvironment capture("ZOVREK_SMART_CAPTURE", folder.path().string());

    // The capture wraps only this one call and ends before the checks, so the text holds just what
    // the pass itself printed.
    testing::internal::CaptureStderr();
    CDataArray *list = libraries().initializeDrives();
    std::string stderrText = testing::internal::GetCapturedStderr();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 9);
    // The parts are index, model, size and mount points, then a bracketed pair of sizes. Drive 3
    // below has nothing mounted, so its text ends right after the third colon.
    EXPECT_EQ(std::string(list->texts[0]), "0:ST3000DM001-1ER166:3001 GB:/boot/efi /:[100/2500 GB]");
    EXPECT_EQ(std::string(list->texts[3]), "3:Samsung SSD 970 EVO 500GB:500 GB:");
    // One file that cannot be opened costs exactly one line, and that line names the file.
    EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
    EXPECT_NE(stderrText.find("handmade-open-failed.json"), std::string::npos) << stderrText;
    libraries().freeInitialize(list);

    std::map<std::string, Attribute> seagate;
    CDataArray *first = libraries().sendDynamic(0);
    ASSERT_NE(first, nullptr);
    // The rows are copied into a map by name before the array is freed. On a repeated name emplace
    // would keep the first row.
    for (const auto &attribute : attributesOf(first))
        seagate.emplace(attribute.name, attribute);
    libraries().freeDynamic(first);
    // Checked first because operator[] on a missing name would insert a blank row with zeros,
    // which hides the real cause of a failure.
    ASSERT_EQ(seagate.count("Current Pending Sector Count"), 1u);
    EXPECT_EQ(seagate["Current Pending Sector Count"].id, 197);
    EXPECT_EQ(seagate["Current Pending Sector Count"].raw, "668");
    EXPECT_EQ(seagate["Reallocated Sectors Count"].threshold, 10);
    EXPECT_EQ(seagate["Airflow Temperature"].worst, 52);

    CDataArray *nvme = libraries().sendDynamic(3);
    ASSERT_NE(nvme, nullptr);
    auto nvmeAttributes = attributesOf(nvme);
    libraries().freeDynamic(nvme);
    // Fatal, because the lines below index up to 13.
    ASSERT_EQ(nvmeAttributes.size(), 19u);
    EXPECT_EQ(nvmeAttributes[1].name, "Composite Temperature");
    // NVMe states this temperature in kelvins, so 308 is about 35 degrees Celsius.
    EXPECT_EQ(nvmeAttributes[1].value, 308);
    EXPECT_EQ(nvmeAttributes[13].name, "Media and Data Integrity Errors");
    EXPECT_EQ(nvmeAttributes[13].value, 7);

    // The first and last valid index of the nine drives.
    for (int32_t index : { 0, 8 }) {
        CDataArray *array = libraries().sendDynamic(index);
        ASSERT_NE(array, nullptr);
        EXPECT_GT(array->count, 0) << index;
        libraries().freeDynamic(array);
    }
    // Just below the range, just past it (9 equals the count) and the largest int32_t. Each gives
    // an empty array, not null.
    for (int32_t index : { -1, 9, INT32_MAX }) {
        CDataArray *array = libraries().sendDynamic(index);
        ASSERT_NE(array, nullptr) << index;
        EXPECT_EQ(array->count, 0) << index;
        libraries().freeDynamic(array);
    }
    libraries().freeDynamic(nullptr);
    libraries().freeInitialize(nullptr);

    std::vector<char> buffer(4096, '\0');
    libraries().getDriveInfo(buffer.data(), 4096);
    // Six fields separated by bars. The first holds the serial numbers, one per line, so a line
    // break does not end a field.
    EXPECT_EQ(std::string(buffer.data()),
        "Z501MAQ5\nS466NX0M776250H|17179869184|3400 MHz|HANDMADE-PC|Debian GNU/Linux 12 (bookworm)|"
        "Intel(R) Core(TM) i7-6700 CPU @ 3.40GHz");
    std::vector<char> small(10, 'x');
    // The buffer has 10 bytes but the call is told 9. The 8 characters of the first serial and the
    // terminator fill those 9, the rest of the text is cut off, and the untouched 'x' at index 9
    // shows that nothing was written past the limit.
    libraries().getDriveInfo(small.data(), 9);
    EXPECT_EQ(std::string(small.data()), "Z501MAQ5");
    EXPECT_EQ(small[9], 'x');
    // Neither call has room for even a terminator; both have to return without writing.
    libraries().getDriveInfo(nullptr, 4096);
    libraries().getDriveInfo(small.data(), 0);
}

TEST_F(NativeCInterfaceTest, HardwareTextWithoutCaptureFileComesFromTheMachine)
{
    TemporaryFolder folder;
    folder.copy(fixtures / "smartctl/ssd-samsung-860evo.json", "a.json");
    folder.copy(fixtures / "smartctl/nvme-crucial-p2.json", "b.json");
    ScopedEnvironment capture("ZOVREK_SMART_CAPTURE", folder.path().string());

    std::vector<char> buffer(4096, '\0');
    libraries().getDriveInfo(buffer.data(), 4096);
    std::string text(buffer.data());
    std::vector<std::string> pieces;
    for (size_t start = 0;;) {
        size_t bar = text.find('|', start);
        // At the last piece bar is npos, so the length is a huge number that substr cuts to the
        // end of the text. "a|b" gives "a", then start is 2 and the rest is "b". An empty text
        // gives one empty piece.
        pieces.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    // Fatal, because the checks below index into the pieces. The text from the machine keeps the
    // same six fields as the one from a capture file.
    ASSERT_EQ(pieces.size(), 6u) << text;
    EXPECT_EQ(pieces[0], "S3YZNB0KB00864E\nREDACTED");
    EXPECT_FALSE(pieces[1].empty());
    // An empty text would pass this digits check as well, which is why emptiness is tested
    // separately above.
    EXPECT_EQ(pieces[1].find_first_not_of("0123456789"), std::string::npos) << pieces[1];
    EXPECT_NE(pieces[1], "0");
    EXPECT_FALSE(pieces[3].empty());
}

TEST_F(NativeCInterfaceTest, LatestListReplacesTheEarlierOne)
{
    TemporaryFolder folder;
    folder.copy(fixtures / "smartctl/ssd-kingston-sa400.json", "only.json");
    ScopedEnvironment capture("ZOVREK_SMART_CAPTURE", folder.path().string());

    CDataArray *list = libraries().initializeDrives();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 1);
    EXPECT_EQ(std::string(list->texts[0]), "0:KINGSTON SA400M8120G:120 GB:");
    libraries().freeInitialize(list);

    // Only index 0 exists in this list. A drive from a longer, earlier list showing up at index 1
    // would mean the old list was not replaced.
    CDataArray *gone = libraries().sendDynamic(1);
    EXPECT_EQ(gone->count, 0);
    libraries().freeDynamic(gone);
    CDataArray *kingston = libraries().sendDynamic(0);
    bool lifeLeft = false;
    // Name, value and id must match in the same row; && binds before |=, so one matching row sets
    // the flag and later rows cannot clear it.
    for (const auto &attribute : attributesOf(kingston))
        lifeLeft |= attribute.name == "SSD Life Left" && attribute.value == 98 && attribute.id == 231;
    libraries().freeDynamic(kingston);
    EXPECT_TRUE(lifeLeft);
}

// A live pass runs smartctl once per device after one scan; the hardware text takes the
// serial numbers from lsblk and runs smartctl no more. The reasons come through the entry
// points beside the interface.
TEST_F(NativeCInterfaceTest, OnePassPerListAndNoneForTheHardwareText)
{
    TemporaryFolder folder;
    {
        // The inner block closes the stream, so the plan is written out in full before the fake
        // smartctl reads it.
        std::ofstream plan(folder.path() / "plan.txt");
        plan << "/dev/sda answer ../smartctl/ssd-samsung-860evo.json 0\n"
             << "/dev/sdj answer ../smartctl/hdd-wdc-wd181kryz.json 0\n"
             << "/dev/sdh gone\n";
    }
    // A capture folder left in the environment would be read in place of the fake programs.
    unsetenv("ZOVREK_SMART_CAPTURE");
    ScopedEnvironment plan("FAKE_SMARTCTL_PLAN", (folder.path() / "plan.txt").string());
    ScopedEnvironment log("FAKE_SMARTCTL_LOG", (folder.path() / "runs.txt").string());
    ScopedEnvironment smartctl("ZOVREK_SMARTCTL", (fixtures / "native/fake-smartctl-plan.sh").string());
    ScopedEnvironment lsblk("ZOVREK_LSBLK", (fixtures / "native/fake-lsblk.sh").string());
    ScopedEnvironment lsblkJson("FAKE_LSBLK_JSON", (fixtures / "native/handmade-lsblk-live.json").string());
    // Counts the lines of the log, which is reread at each call. A log that does not exist yet
    // counts as 0.
    auto runs = [&folder] {
        std::ifstream in(folder.path() / "runs.txt");
        int count = 0;
        for (std::string line; std::getline(in, line);)
            ++count;
        return count;
    };

    CDataArray *list = libraries().initializeDrives();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 5); // vda (holds "/"), the two read, sde and sdk from lsblk
    EXPECT_EQ(std::string(list->texts[0]), "0:vda:21 GB:/:[15/21 GB]");
    libraries().freeInitialize(list);
    // One scan and one run each for sda, sdj and sdh: 1 + 3 = 4. The drives known only from lsblk
    // add none.
    EXPECT_EQ(runs(), 4);

    std::vector<char> buffer(4096, '\0');
    libraries().getDriveInfo(buffer.data(), 4096);
    // Still 4, so the hardware text started no smartctl.
    EXPECT_EQ(runs(), 4);
    const std::string text(buffer.data());
    EXPECT_EQ(text.substr(0, text.find('|')), "S3YZNB0KB00864E\nZ9A0GONE\nREDACTED\nREDACTED") << text;

    auto driveProblem = entry<TextQueryFn>(libraries().working, "driveProblem");
    auto lastDrivePass = entry<LastDrivePassFn>(libraries().working, "lastDrivePass");
    ASSERT_NE(driveProblem, nullptr);
    ASSERT_NE(lastDrivePass, nullptr);
    // Drive 0 is vda, which smartctl did not read, so it has a reason. Drive 1 was read: the
    // result is 0 and the buffer, still holding the text for drive 0, has to come back empty.
    EXPECT_EQ(driveProblem(0, buffer.data(), 4096), 1);
    EXPECT_NE(std::string(buffer.data()), "");
    EXPECT_EQ(driveProblem(1, buffer.data(), 4096), 0);
    EXPECT_EQ(std::string(buffer.data()), "");
    // The plan marks sdh as gone and the list has no row for it, so the text about the pass is
    // where it gets named, even with a result of 0.
    EXPECT_EQ(lastDrivePass(buffer.data(), 4096), 0);
    EXPECT_NE(std::string(buffer.data()).find("/dev/sdh"), std::string::npos) << buffer.data();
}

// A pass keeps the user's disks' serial numbers from its lsblk run; the hardware text made
// from them is the one GetDriveInfo makes from an lsblk run of its own, and runs no lsblk.
TEST_F(NativeCInterfaceTest, ThePassesLsblkAnswerServesTheHardwareText)
{
    TemporaryFolder folder;
    {
        std::ofstream plan(folder.path() / "plan.txt");
        plan << "/dev/sda answer ../smartctl/ssd-samsung-860evo.json 0\n";
    }
    unsetenv("ZOVREK_SMART_CAPTURE");
    ScopedEnvironment plan("FAKE_SMARTCTL_PLAN", (folder.path() / "plan.txt").string());
    ScopedEnvironment smartctl("ZOVREK_SMARTCTL", (fixtures / "native/fake-smartctl-plan.sh").string());
    ScopedEnvironment lsblk("ZOVREK_LSBLK", (fixtures / "native/fake-lsblk.sh").string());
    ScopedEnvironment lsblkJson("FAKE_LSBLK_JSON", (fixtures / "native/handmade-lsblk-live.json").string());
    ScopedEnvironment log("FAKE_LSBLK_LOG", (folder.path() / "lsblk-runs.txt").string());
    // Counts lsblk runs here, not smartctl runs as in the test above.
    auto runs = [&folder] {
        std::ifstream in(folder.path() / "lsblk-runs.txt");
        int count = 0;
        for (std::string line; std::getline(in, line);)
            ++count;
        return count;
    };
    auto sendLsblkSerials = entry<SendDriveSerialsFn>(libraries().working, "sendLsblkDiskSerials");
    auto ofDisks = entry<GetDriveInfoOfDisksFn>(libraries().hardware, "GetDriveInfoOfDisks");
    ASSERT_NE(sendLsblkSerials, nullptr);
    ASSERT_NE(ofDisks, nullptr);

    CDataArray *list = libraries().initializeDrives();
    ASSERT_NE(list, nullptr);
    libraries().freeInitialize(list);
    // The whole list costs a single lsblk run, and that run is the one whose serial numbers are
    // asked for next.
    EXPECT_EQ(runs(), 1);
    CDataArray *serials = sendLsblkSerials();
    ASSERT_NE(serials, nullptr);
    // Equal serial numbers stay separate entries and the order is kept: the second REDACTED is not
    // merged into the first.
    std::vector<std::string> kept(serials->texts, serials->texts + serials->count);
    EXPECT_EQ(kept, (std::vector<std::string> { "S3YZNB0KB00864E", "Z9A0GONE", "REDACTED", "REDACTED" }));

    std::vector<char> shared(4096, '\0');
    // Reads the texts straight from the array, so the array is freed only after this call. It goes
    // back through the same function that frees a list.
    ofDisks(serials->texts, serials->count, shared.data(), 4096);
    libraries().freeInitialize(serials);
    EXPECT_EQ(runs(), 1);
    std::vector<char> own(4096, '\0');
    libraries().getDriveInfo(own.data(), 4096);
    // GetDriveInfo is handed no serial numbers and runs lsblk itself, which takes the count from 1
    // to 2.
    EXPECT_EQ(runs(), 2);
    // The whole texts are compared, so the fields after the serial numbers have to agree as well.
    EXPECT_EQ(std::string(shared.data()), std::string(own.data()));
    EXPECT_EQ(std::string(shared.data()).substr(0, std::string(shared.data()).find('|')),
        "S3YZNB0KB00864E\nZ9A0GONE\nREDACTED\nREDACTED");

    // A list read from a capture folder ran no lsblk: there is nothing to share.
    ScopedEnvironment capture("ZOVREK_SMART_CAPTURE", (fixtures / "smartctl").string());
    list = libraries().initializeDrives();
    ASSERT_NE(list, nullptr);
    libraries().freeInitialize(list);
    // Null here, not an empty array: the serial numbers kept from the earlier live pass must not
    // outlive the new list.
    EXPECT_EQ(sendLsblkSerials(), nullptr);
    // The fake lsblk and its log are still set, so a run by either call would have raised the
    // count above 2.
    EXPECT_EQ(runs(), 2);
}

} // namespace
