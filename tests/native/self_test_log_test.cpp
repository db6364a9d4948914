// The self-test state as smartctl tells it: real captured logs and the NVMe and fault forms.
#include "self_test_log.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using zovrek::native::parseSelfTestState;
using zovrek::native::SelfTestActivity;
using zovrek::native::SelfTestResult;

// A file that cannot be opened gives an empty text and no error here, so a wrong name shows up
// only in the checks of the calling test.
std::string fixture(const std::string &name)
{
    std::ifstream file(std::string(ZOVREK_FIXTURES "/smartctl/") + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The Seagate's real log: twenty-one entries, the newest a short test that met a read failure.
TEST(SelfTestLog, ReadsACapturedAtaLogWithReadFailures)
{
    // 192 is 128 + 64, the two bits for errors in the drive's logs. They come with usable data, so
    // the log is still read.
    const auto state = parseSelfTestState(fixture("hdd-seagate-st3000dm001-pending.json"), 192);
    EXPECT_EQ(state.activity, SelfTestActivity::Idle);
    // A bit mask with one bit for each kind of test: 1 short, 2 extended, 4 conveyance.
    EXPECT_EQ(state.offeredKinds, 1 | 2 | 4);
    ASSERT_EQ(state.log.size(), 21u);
    const auto &newest = state.log.front();
    EXPECT_EQ(newest.kind, 1);
    EXPECT_EQ(newest.typeText, "Short offline");
    EXPECT_EQ(newest.result, SelfTestResult::Failed);
    EXPECT_EQ(newest.code, 7);
    EXPECT_EQ(newest.resultText, "Completed: read failure");
    EXPECT_EQ(newest.powerOnHours, 27200);
    // This LBA is above 2147483647, so the field has to be wider than a signed 32-bit integer.
    EXPECT_EQ(newest.failingLba, 4132075584);
    EXPECT_EQ(state.log.at(1).kind, 2);
}

// The Samsung keeps its log in the extended form; a drive without conveyance does not offer it.
TEST(SelfTestLog, ReadsTheExtendedAtaLog)
{
    const auto state = parseSelfTestState(fixture("ssd-samsung-860evo.json"), 0);
    EXPECT_EQ(state.offeredKinds, 1 | 2);
    ASSERT_FALSE(state.log.empty());
    EXPECT_EQ(state.log.front().result, SelfTestResult::Passed);
    // -1 stands for "no failing LBA", because 0 is a valid block address.
    EXPECT_EQ(state.log.front().failingLba, -1);
    EXPECT_EQ(state.log.front().powerOnHours, 14417);
}

// One row of the table below: the JSON and exit status that go in, then the state expected to come
// out.
struct Case {
    const char *name;
    const char *json;
    int exitStatus;
    SelfTestActivity activity;
    // -1 when no test is running.
    int percentRemaining;
    int offered;
    std::vector<std::pair<SelfTestResult, int>> log; // result and code, newest first
    // Filled only for the Unavailable rows; a sleeping disk gives no message.
    const char *message;
};

TEST(SelfTestLog, TellsEachStateAndResult)
{
    // An ATA status byte holds the code in its high four bits and the tenths remaining in its low
    // four: 247 is 0xF7, so 15 (running) and 7, which gives 70 %; 176 is 0xB0, so code 11. NVMe
    // reports the part done instead, so 60 becomes 40 remaining, and its result 15 marks an unused
    // entry that is left out: four entries give three. The sleeping disk and the missing rights
    // share exit status 2 and are told apart by the message. The R"j( delimiter is needed because
    // that message contains )" itself.
    const Case cases[] = {
        { "ata running, 70 % remaining",
            R"({"ata_smart_data":{"self_test":{"status":{"value":247,"string":"in progress"}},)"
            R"("capabilities":{"self_tests_supported":true}}})",
            0, SelfTestActivity::InProgress, 70, 3, {}, "" },
        { "ata aborted by host, unknown code 11",
            R"({"ata_smart_data":{"self_test":{"status":{"value":0}},"capabilities":{"self_tests_supported":true}},)"
            R"("ata_smart_self_test_log":{"standard":{"table":[{"type":{"value":1},"status":{"value":16}},)"
            R"({"type":{"value":2},"status":{"value":176}},{"type":{"value":2},"status":{"value":32}}]}}})",
            0, SelfTestActivity::Idle, -1, 3,
            { { SelfTestResult::Aborted, 1 }, { SelfTestResult::Unknown, 11 }, { SelfTestResult::Aborted, 2 } }, "" },
        { "nvme running, 60 % done",
            R"({"nvme_self_test_log":{"current_self_test_operation":{"value":1},)"
            R"("current_self_test_completion_percent":60,"table":[]}})",
            0, SelfTestActivity::InProgress, 40, 3, {}, "" },
        { "nvme log: failed segments, aborted, unused, unknown code",
            R"({"nvme_self_test_log":{"current_self_test_operation":{"value":0},"table":[)"
            R"({"self_test_code":{"value":2},"self_test_result":{"value":7},"power_on_hours":9,"lba":1234567},)"
            R"({"self_test_code":{"value":1},"self_test_result":{"value":2}},)"
            R"({"self_test_code":{"value":1},"self_test_result":{"value":15}},)"
            R"({"self_test_code":{"value":1},"self_test_result":{"value":11}}]}})",
            0, SelfTestActivity::Idle, -1, 3,
            { { SelfTestResult::Failed, 7 }, { SelfTestResult::Aborted, 2 }, { SelfTestResult::Unknown, 11 } }, "" },
        { "sleeping disk",
            R"j({"smartctl":{"messages":[{"string":"Device is in STANDBY mode, exit(2)","severity":"information"}]}})j",
            2, SelfTestActivity::Asleep, -1, 0, {}, "" },
        { "no rights",
            R"({"smartctl":{"messages":[{"string":"Smartctl open device: /dev/sda failed: Permission denied",)"
            R"("severity":"error"}]}})",
            2, SelfTestActivity::Unavailable, -1, 0, {}, "Smartctl open device: /dev/sda failed: Permission denied" },
        { "no self-test capability", R"({"ata_smart_data":{"capabilities":{"self_tests_supported":false}}})", 0,
            SelfTestActivity::Unavailable, -1, 0, {},
            "the drive offers no self-tests (a USB bridge may not pass them on)" },
    };
    for (const Case &c : cases) {
        const auto state = parseSelfTestState(c.json, c.exitStatus);
        EXPECT_EQ(state.activity, c.activity) << c.name;
        EXPECT_EQ(state.percentRemaining, c.percentRemaining) << c.name;
        EXPECT_EQ(state.offeredKinds, c.offered) << c.name;
        // Must stop the test on a mismatch, because the loop below indexes state.log by the
        // expected size. The rows after a failed one are then not run.
        ASSERT_EQ(state.log.size(), c.log.size()) << c.name;
        for (size_t i = 0; i < c.log.size(); ++i) {
            EXPECT_EQ(state.log[i].result, c.log[i].first) << c.name << " entry " << i;
            EXPECT_EQ(state.log[i].code, c.log[i].second) << c.name << " entry " << i;
        }
        EXPECT_EQ(state.message, c.message) << c.name;
    }
}

TEST(SelfTestLog, KeepsTheFailingLbaOfAnNvmeEntry)
{
    // There is no current_self_test_operation here, so the log has to be read without it. The kind
    // comes from self_test_code, the code from self_test_result.
    const auto state = parseSelfTestState(R"({"nvme_self_test_log":{"table":[{"self_test_code":{"value":2},)"
                                          R"("self_test_result":{"value":7},"power_on_hours":9,"lba":1234567}]}})",
        0);
    ASSERT_EQ(state.log.size(), 1u);
    EXPECT_EQ(state.log.front().kind, 2);
    EXPECT_EQ(state.log.front().failingLba, 1234567);
    EXPECT_EQ(state.log.front().powerOnHours, 9);
}

} // namespace
