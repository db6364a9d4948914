// Reads the drive's self-test state from `smartctl --json -c -l selftest`: what it offers, the
// test running now and its log, for ATA and NVMe drives. Pure: text in, state out.
#ifndef ZOVREK_SELF_TEST_LOG_H
#define ZOVREK_SELF_TEST_LOG_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zovrek::native {

// Values as the C interface gives them (drive_self_tests.h).
enum SelfTestKindBit : int32_t { SelfTestShort = 1, SelfTestLong = 2, SelfTestConveyance = 4 };
enum class SelfTestResult : int32_t { Passed = 0, Failed = 1, Aborted = 2, Running = 3, Unknown = 4 };
enum class SelfTestActivity : int32_t { Idle = 0, InProgress = 1, Asleep = 2, Unavailable = 3 };

struct SelfTestEntry {
    int32_t kind = 0; // a SelfTestKindBit, 0 for another kind
    SelfTestResult result = SelfTestResult::Unknown;
    int32_t code = 0; // the drive's own result code
    int32_t powerOnHours = -1;
    int64_t failingLba = -1;
    std::string typeText;
    std::string resultText;
};

struct SelfTestState {
    SelfTestActivity activity = SelfTestActivity::Idle;
    int32_t percentRemaining = -1;
    int32_t runningKind = 0;
    int32_t offeredKinds = 0;
    std::vector<SelfTestEntry> log; // newest first
    std::string message; // why there are no self-tests
};

SelfTestState parseSelfTestState(std::string_view text, int exitStatus);

// The first error smartctl wrote in its JSON messages, else its first message; "" without one.
std::string smartctlFirstMessage(std::string_view text);

// "short", "long", "conveyance"; "" for another value.
std::string_view selfTestKindName(int32_t kind);

} // namespace zovrek::native

#endif
