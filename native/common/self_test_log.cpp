/*
 * Turns smartctl's JSON answer and exit status into one self-test state: the kinds on offer, the
 * running test and the log. The parser rules out a sleeping drive and an unusable answer first,
 * then takes the NVMe or the ATA branch by which section the JSON holds, and each branch ends by
 * appending its log rows. Lookups go through small path helpers that treat a missing key and a
 * wrong type alike, so the defaults of the state stand for "not reported". The kind names given
 * here are also the words smartctl takes after -t.
 */
#include "self_test_log.h"

#include "smartctl_exit_status.h"
#include "smartctl_parser.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

namespace zovrek::native {
namespace {

using nlohmann::json;

// Walks the keys one level at a time and gives nullptr as soon as a level is missing or is not an
// object. The result points into the document passed in, so it must not outlive it.
const json *at(const json &object, std::initializer_list<const char *> path)
{
    const json *node = &object;
    for (const char *key : path) {
        if (!node->is_object())
            return nullptr;
        auto it = node->find(key);
        if (it == node->end())
            return nullptr;
        node = &*it;
    }
    return node;
}

// Signed and unsigned integers both count; a float, a string or null gives nullopt, so each caller
// picks its own default.
std::optional<int64_t> numberAt(const json &object, std::initializer_list<const char *> path)
{
    const json *node = at(object, path);
    if (!node || !node->is_number_integer())
        return std::nullopt;
    return node->get<int64_t>();
}

std::string textAt(const json &object, std::initializer_list<const char *> path)
{
    const json *node = at(object, path);
    return node && node->is_string() ? node->get<std::string>() : std::string();
}

bool flagAt(const json &object, std::initializer_list<const char *> path)
{
    const json *node = at(object, path);
    return node && node->is_boolean() && node->get<bool>();
}

// The ATA self-test log's test numbers: offline and captive forms of each kind.
int32_t ataKind(int64_t type)
{
    switch (type) {
    case 1:
    case 129:
        return SelfTestShort;
    case 2:
    case 130:
        return SelfTestLong;
    case 3:
    case 131:
        return SelfTestConveyance;
    default:
        return 0;
    }
}

// The ATA execution status's high nibble, as the ATA command set lists the values.
SelfTestResult ataResult(int32_t nibble)
{
    switch (nibble) {
    case 0:
        return SelfTestResult::Passed;
    case 1: // aborted by the host
    case 2: // interrupted by a hard or soft reset
        return SelfTestResult::Aborted;
    case 3: // fatal or unknown error
    case 4: // a test element failed, which one unknown
    case 5: // electrical element failed
    case 6: // servo or seek element failed
    case 7: // read element failed
    case 8: // handling damage suspected
        return SelfTestResult::Failed;
    case 15:
        return SelfTestResult::Running;
    default:
        return SelfTestResult::Unknown;
    }
}

// The NVMe device self-test log's result field (low nibble of the status byte).
SelfTestResult nvmeResult(int32_t code)
{
    switch (code) {
    case 0:
        return SelfTestResult::Passed;
    case 1: // aborted by a Device Self-test command
    case 2: // aborted by a controller reset
    case 3: // aborted by a namespace removal
    case 4: // aborted by a Format NVM command
    case 8: // aborted for an unknown reason
    case 9: // aborted by a sanitize operation
        return SelfTestResult::Aborted;
    case 5: // fatal or unknown test error
    case 6: // completed with a failed segment, which one unknown
    case 7: // completed with one or more failed segments
        return SelfTestResult::Failed;
    default:
        return SelfTestResult::Unknown;
    }
}

// The log's test code and the running operation share these numbers, so both go through here; a
// code other than 1 or 2 becomes 0, no known kind.
int32_t nvmeKind(int64_t code)
{
    return code == 1 ? SelfTestShort : code == 2 ? SelfTestLong : 0;
}

std::optional<int64_t> lbaOf(const json &entry)
{
    const json *lba = at(entry, { "lba" });
    if (!lba)
        return std::nullopt;
    if (lba->is_number_integer())
        return lba->get<int64_t>();
    // smartctl of some versions gives {"value": N}.
    return numberAt(*lba, { "value" });
}

void readAtaLog(const json &root, SelfTestState &state)
{
    const json *table = at(root, { "ata_smart_self_test_log", "extended", "table" });
    // The standard log is read only when the extended one is absent. The two are never merged,
    // which would list the same test twice.
    if (!table)
        table = at(root, { "ata_smart_self_test_log", "standard", "table" });
    if (!table || !table->is_array())
        return;
    for (const json &row : *table) {
        if (!row.is_object())
            continue;
        SelfTestEntry entry;
        entry.kind = ataKind(numberAt(row, { "type", "value" }).value_or(0));
        entry.typeText = textAt(row, { "type", "string" });
        // The status byte holds the result in its high nibble: 121 is 0x79, so 7 remains and the
        // entry counts as failed. The low nibble is dropped here.
        const int32_t nibble = static_cast<int32_t>((numberAt(row, { "status", "value" }).value_or(0) >> 4) & 0xF);
        entry.code = nibble;
        entry.result = ataResult(nibble);
        entry.resultText = textAt(row, { "status", "string" });
        // -1 marks an unknown age, since 0 hours is a real reading on a new drive.
        entry.powerOnHours = static_cast<int32_t>(numberAt(row, { "lifetime_hours" }).value_or(-1));
        entry.failingLba = lbaOf(row).value_or(-1);
        state.log.push_back(std::move(entry));
    }
}

void readNvmeLog(const json &log, SelfTestState &state)
{
    const json *table = at(log, { "table" });
    if (!table || !table->is_array())
        return;
    for (const json &row : *table) {
        if (!row.is_object())
            continue;
        SelfTestEntry entry;
        const int64_t code = numberAt(row, { "self_test_code", "value" }).value_or(0);
        entry.kind = nvmeKind(code);
        entry.typeText = textAt(row, { "self_test_code", "string" });
        // The result is the low nibble here, unlike the ATA status byte, whose result sits in the
        // high one.
        entry.code = static_cast<int32_t>(numberAt(row, { "self_test_result", "value" }).value_or(0) & 0xF);
        // 0xF marks an unused entry.
        if (entry.code == 0xF)
            continue;
        entry.result = nvmeResult(entry.code);
        entry.resultText = textAt(row, { "self_test_result", "string" });
        entry.powerOnHours = static_cast<int32_t>(numberAt(row, { "power_on_hours" }).value_or(-1));
        entry.failingLba = lbaOf(row).value_or(-1);
        state.log.push_back(std::move(entry));
    }
}

} // namespace

std::string smartctlFirstMessage(std::string_view text)
{
    // With the last argument false, malformed text gives a discarded value instead of an
    // exception, so output that is not JSON ends as an empty message.
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    const json *messages = root.is_discarded() ? nullptr : at(root, { "smartctl", "messages" });
    if (!messages || !messages->is_array())
        return {};
    std::string first;
    for (const json &message : *messages) {
        const std::string line = textAt(message, { "string" });
        if (line.empty())
            continue;
        // An error ends the search at once; a message of another severity is only remembered,
        // because an error may still follow it.
        if (textAt(message, { "severity" }) == "error")
            return line;
        if (first.empty())
            first = line;
    }
    return first;
}

std::string_view selfTestKindName(int32_t kind)
{
    switch (kind) {
    case SelfTestShort:
        return "short";
    case SelfTestLong:
        return "long";
    case SelfTestConveyance:
        return "conveyance";
    default:
        return {};
    }
}

SelfTestState parseSelfTestState(std::string_view text, int exitStatus)
{
    SelfTestState state;
    // This must come before the exit status is judged: for a disk skipped by "-n standby" smartctl
    // by default exits with 2, the same bit as a failed open, and the drive would be called
    // unavailable instead of asleep.
    if (reportsStandby(text)) {
        state.activity = SelfTestActivity::Asleep;
        return state;
    }
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    const SmartctlExitStatus exit(exitStatus);
    if (root.is_discarded() || !root.is_object() || !exit.hasUsableData()) {
        state.activity = SelfTestActivity::Unavailable;
        state.message = smartctlFirstMessage(text);
        // Without a message from smartctl, the exit status tells the two causes apart: a status
        // with usable data means the text itself was at fault.
        if (state.message.empty())
            state.message = exit.hasUsableData() ? "smartctl's answer is not JSON" : std::string(exit.reason());
        return state;
    }

    if (const json *nvme = at(root, { "nvme_self_test_log" })) {
        // NVMe 1.4 gives a short and an extended test to every drive that keeps this log.
        state.offeredKinds = SelfTestShort | SelfTestLong;
        // Only an explicit false withdraws the two kinds; when the field is absent they stay on
        // offer.
        if (const json *optional = at(root, { "nvme_optional_admin_commands", "self_test" });
            optional && optional->is_boolean() && !optional->get<bool>())
            state.offeredKinds = 0;
        const int64_t operation = numberAt(*nvme, { "current_self_test_operation", "value" }).value_or(0);
        if (operation != 0) {
            state.activity = SelfTestActivity::InProgress;
            state.runningKind = nvmeKind(operation);
            // NVMe counts what is done and the state what is left: 30 becomes 70. The clamp keeps
            // the result within 0 to 100, and without the field -1 stays, which start takes as
            // "percentage unknown".
            if (auto done = numberAt(*nvme, { "current_self_test_completion_percent" }))
                state.percentRemaining = static_cast<int32_t>(100 - std::clamp<int64_t>(*done, 0, 100));
        }
        readNvmeLog(*nvme, state);
    } else if (at(root, { "ata_smart_data" })) {
        if (flagAt(root, { "ata_smart_data", "capabilities", "self_tests_supported" }))
            state.offeredKinds = SelfTestShort | SelfTestLong;
        if (flagAt(root, { "ata_smart_data", "capabilities", "conveyance_self_test_supported" }))
            state.offeredKinds |= SelfTestConveyance;
        const auto status = numberAt(root, { "ata_smart_data", "self_test", "status", "value" });
        // High nibble 15 means a test is running. The kind is not read from this status, so
        // runningKind stays 0 for ATA drives.
        if (status && ((*status >> 4) & 0xF) == 15) {
            state.activity = SelfTestActivity::InProgress;
            // The low nibble counts the tenths left and serves when remaining_percent is missing:
            // status 249 is 0xF9, so 9 * 10 = 90% remain.
            state.percentRemaining
                = static_cast<int32_t>(numberAt(root, { "ata_smart_data", "self_test", "status", "remaining_percent" })
                                           .value_or((*status & 0xF) * 10));
        }
        readAtaLog(root, state);
    }
    // A running test keeps its state even if no kind is on offer, so that abort can still reach
    // it. An answer with neither an NVMe nor an ATA section also ends here, as its offeredKinds is
    // still 0.
    if (state.offeredKinds == 0 && state.activity != SelfTestActivity::InProgress) {
        state.activity = SelfTestActivity::Unavailable;
        state.message = "the drive offers no self-tests (a USB bridge may not pass them on)";
    }
    return state;
}

} // namespace zovrek::native
