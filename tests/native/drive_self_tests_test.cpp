// The self-test entry points of libworking, loaded by path as the program loads them, over the
// fake smartctl whose one drive tests itself (fixtures/native/fake-smartctl-selftest.sh).
#include "drive_self_tests.h"
#include "native_test_support.h"

#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zovrek::native::test;

namespace {

// Opens the library when constructed and does not close it, so function pointers taken from it
// stay valid after this object is gone. Opening the same path again in one process gives the
// library already loaded, along with the drive list it holds.
struct Working {
    void *handle = dlopen((std::string(ZOVREK_BIN_DIR) + "/libworking.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    template <typename Function> Function entry(const char *name) const
    {
        // The address from dlsym has no type, so the caller must name the matching function type;
        // nothing checks it. A library that failed to load has to be tested for first, because
        // glibc takes a null handle as a request to search the whole program.
        return reinterpret_cast<Function>(handle ? dlsym(handle, name) : nullptr);
    }
};

// Runs its test once per protocol. The fixture resolves the entry points, look() turns a status
// into plain values, and refusal() checks a result code against its message.
class NativeSelfTests : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the body can call the
        // entry points without checking them again.
        ASSERT_NE(working.handle, nullptr) << dlerror();
        initialize = working.entry<InitializeDrivesFn>("initializeDrives");
        freeList = working.entry<FreeCDataArrayFn>("freeInitializeCDataArray");
        status = working.entry<GetDriveSelfTestStatusFn>("GetDriveSelfTestStatus");
        freeStatus = working.entry<FreeDriveSelfTestStatusFn>("FreeDriveSelfTestStatus");
        start = working.entry<StartDriveSelfTestFn>("StartDriveSelfTest");
        abort = working.entry<AbortDriveSelfTestFn>("AbortDriveSelfTest");
        ASSERT_TRUE(initialize && freeList && status && freeStatus && start && abort);
    }

    // The state as the drive tells it now: activity, percent remaining, results newest first.
    struct Seen {
        int32_t state = -1;
        int32_t percent = -1;
        int32_t offered = 0;
        std::vector<int32_t> results;
        std::vector<int64_t> lbas;
        std::string message;
    };
    // Copies what it needs out of the status before freeing it, so the returned value stays valid.
    // Looking is not neutral here: while a test runs, each look moves the fake's countdown on, so
    // adding or removing a call changes what later ones see.
    Seen look(const char *serial, int32_t options = 0)
    {
        CSelfTestStatus *read = status(serial, options);
        // ASSERT_NE works only in functions returning void, so the failure is recorded here and
        // the early return below keeps the null from being read.
        EXPECT_NE(read, nullptr);
        Seen seen;
        if (!read)
            return seen;
        seen.state = read->state;
        seen.percent = read->percentRemaining;
        seen.offered = read->offeredKinds;
        for (int32_t i = 0; i < read->entryCount; ++i) {
            seen.results.push_back(read->entries[i].result);
            seen.lbas.push_back(read->entries[i].failingLba);
        }
        seen.message = read->message;
        freeStatus(read);
        return seen;
    }
    // Ties the two halves of an answer together: 1 comes with a reason in the buffer, 0 with an
    // empty buffer. The text is read after the call has finished, because the argument is a
    // pointer to the buffer and not a copy.
    std::string refusal(int32_t result, const char *buffer)
    {
        EXPECT_EQ(result, buffer[0] ? 1 : 0);
        return buffer;
    }

    Working working;
    InitializeDrivesFn initialize = nullptr;
    FreeCDataArrayFn freeList = nullptr;
    GetDriveSelfTestStatusFn status = nullptr;
    FreeDriveSelfTestStatusFn freeStatus = nullptr;
    StartDriveSelfTestFn start = nullptr;
    AbortDriveSelfTestFn abort = nullptr;
};

TEST_P(NativeSelfTests, StartCountDownFailAndAbort)
{
    const bool nvme = std::string(GetParam()) == "nvme";
    const char *serial = nvme ? "REDACTED" : "Z501MAQ5";
    TemporaryFolder state;
    ScopedEnvironment noCapture("ZOVREK_SMART_CAPTURE", "");
    // With the variable gone, initializeDrives makes a live pass over the fake programs set below
    // instead of reading a capture folder.
    unsetenv("ZOVREK_SMART_CAPTURE");
    ScopedEnvironment smartctl("ZOVREK_SMARTCTL", (fixtures / "native" / "fake-smartctl-selftest.sh").string());
    ScopedEnvironment lsblk("ZOVREK_LSBLK", (fixtures / "native" / "fake-lsblk.sh").string());
    ScopedEnvironment lsblkJson("FAKE_LSBLK_JSON", (fixtures / "native" / "handmade-lsblk-no-disks.json").string());
    ScopedEnvironment folder("FAKE_SELFTEST_DIR", state.path().string());
    ScopedEnvironment protocol("FAKE_SELFTEST_PROTOCOL", GetParam());
    ScopedEnvironment outcome("FAKE_SELFTEST_OUTCOME", "fail");
    // Two looks find the test running, at 20% and 10%; the third finds it ended with the failure
    // chosen above.
    ScopedEnvironment steps("FAKE_SELFTEST_STEPS", "2");
    // The self-test calls look a serial up among the drives last read, so a list must be read
    // first. The returned array itself is not needed.
    freeList(initialize());

    char why[256] = {};
    EXPECT_EQ(refusal(start("NO-SUCH-SERIAL", ZOVREK_SELF_TEST_SHORT, why, sizeof why), why),
        "no drive with this serial number was read");
    Seen idle = look(serial);
    EXPECT_EQ(idle.state, ZOVREK_SELF_TEST_IDLE);
    // The NVMe value lacks one bit of the ATA value, in line with the conveyance test being
    // refused for NVMe at the end.
    EXPECT_EQ(idle.offered, nvme ? 3 : 7);
    EXPECT_TRUE(idle.results.empty());

    // The buffer still holds the previous refusal, so a successful start has to empty it for this
    // to pass.
    EXPECT_EQ(refusal(start(serial, ZOVREK_SELF_TEST_LONG, why, sizeof why), why), "");
    EXPECT_EQ(refusal(start(serial, ZOVREK_SELF_TEST_SHORT, why, sizeof why), why),
        "a self-test is already running on this drive (20% remaining)");
    // The refused start's own look counted down once.
    Seen running = look(serial, ZOVREK_LEAVE_SLEEPERS_ASLEEP);
    EXPECT_EQ(running.state, ZOVREK_SELF_TEST_IN_PROGRESS);
    EXPECT_EQ(running.percent, 10);
    Seen done = look(serial);
    EXPECT_EQ(done.state, ZOVREK_SELF_TEST_IDLE);
    EXPECT_EQ(done.results, std::vector<int32_t> { ZOVREK_SELF_TEST_FAILED });
    EXPECT_EQ(done.lbas, std::vector<int64_t> { 1234567 });

    // The look above saw the test finish, so there is nothing left to abort.
    EXPECT_EQ(refusal(abort(serial, why, sizeof why), why), "no self-test is running on this drive");
    EXPECT_EQ(refusal(start(serial, ZOVREK_SELF_TEST_SHORT, why, sizeof why), why), "");
    EXPECT_EQ(refusal(abort(serial, why, sizeof why), why), "");
    Seen aborted = look(serial);
    EXPECT_EQ(aborted.state, ZOVREK_SELF_TEST_IDLE);
    // The aborted run is added in front of the earlier failure and does not replace it. It counts
    // as aborted although the fake is set to fail, because it was stopped before its countdown
    // ended.
    EXPECT_EQ(aborted.results, (std::vector<int32_t> { ZOVREK_SELF_TEST_ABORTED, ZOVREK_SELF_TEST_FAILED }));

    {
        // The inner scope limits the sleep to these two checks; the conveyance check after it
        // needs an awake drive, or it could be refused for being asleep instead.
        ScopedEnvironment asleep("FAKE_SELFTEST_ASLEEP", "1");
        EXPECT_EQ(look(serial, ZOVREK_LEAVE_SLEEPERS_ASLEEP).state, ZOVREK_SELF_TEST_ASLEEP);
        EXPECT_NE(
            refusal(start(serial, ZOVREK_SELF_TEST_SHORT, why, sizeof why), why).find("asleep"), std::string::npos);
    }
    if (nvme) {
        EXPECT_EQ(refusal(start(serial, ZOVREK_SELF_TEST_CONVEYANCE, why, sizeof why), why),
            "the drive does not offer the conveyance self-test");
    }
}

// The value goes to the fake as its protocol and also decides which serial the test asks for.
INSTANTIATE_TEST_SUITE_P(AtaAndNvme, NativeSelfTests, ::testing::Values("ata", "nvme"));

// Captured output stands for a drive elsewhere: nothing may reach a disk of this machine.
TEST(NativeSelfTestsCapture, ACaptureFolderIsNeverTested)
{
    const Working working;
    ASSERT_NE(working.handle, nullptr) << dlerror();
    const auto initialize = working.entry<InitializeDrivesFn>("initializeDrives");
    const auto freeList = working.entry<FreeCDataArrayFn>("freeInitializeCDataArray");
    const auto start = working.entry<StartDriveSelfTestFn>("StartDriveSelfTest");
    TemporaryFolder folder;
    folder.copy(fixtures / "smartctl" / "hdd-seagate-st3000dm001-pending.json", "a.json");
    TemporaryFolder state;
    ScopedEnvironment capture("ZOVREK_SMART_CAPTURE", folder.path().string());
    ScopedEnvironment log("FAKE_SMARTCTL_LOG", (state.path() / "runs").string());
    // The fake is set although it must not run: a stray call would then leave a log file and not
    // reach a real disk.
    ScopedEnvironment smartctl("ZOVREK_SMARTCTL", (fixtures / "native" / "fake-smartctl-selftest.sh").string());
    freeList(initialize());
    char why[256] = {};
    // This serial belongs to the captured drive, so the refusal comes from the capture folder and
    // not from an unknown serial.
    EXPECT_EQ(start("Z501MAQ5", ZOVREK_SELF_TEST_SHORT, why, sizeof why), 1);
    EXPECT_STREQ(why, "the drives are read from a capture folder; self-tests need the live drive");
    EXPECT_FALSE(std::ifstream(state.path() / "runs").good()) << "smartctl never ran";
}

} // namespace
