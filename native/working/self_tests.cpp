// libworking's self-test entry points (drive_self_tests.h).
#include "drive_devices.h"
#include "drive_self_tests.h"
#include "drive_source.h"
#include "hardware_facts.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

using zovrek::native::SelfTestActivity;
using zovrek::native::SelfTestCommands;
using zovrek::native::SelfTestDevice;
using zovrek::native::SelfTestState;

namespace {

// The copy comes from malloc because freeStatus releases it with free. An empty text still takes
// one byte for its terminator, so a null result means that memory ran out and never that the text
// was empty.
char *copyText(const std::string &text)
{
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Also releases a status that is only half built. The blocks come from calloc, so a text not yet
// copied is null, which free accepts, and an entry list not yet made is skipped.
void freeStatus(CSelfTestStatus *status)
{
    if (!status)
        return;
    for (int32_t i = 0; status->entries && i < status->entryCount; ++i) {
        std::free(status->entries[i].typeText);
        std::free(status->entries[i].resultText);
    }
    std::free(status->entries);
    std::free(status->message);
    std::free(status);
}

// Built anew for each request, with the program and time limit that the environment helpers give
// at that moment.
SelfTestCommands commands()
{
    return { zovrek::native::smartctlProgramFromEnvironment(), zovrek::native::smartctlTimeoutFromEnvironment() };
}

// The drive's device, or why there is none to test.
std::optional<SelfTestDevice> deviceOf(const char *serial, std::string &why)
{
    // Captured output stands for a drive elsewhere: no command may reach a disk of this machine.
    if (zovrek::native::captureFolderFromEnvironment()) {
        why = "the drives are read from a capture folder; self-tests need the live drive";
        return std::nullopt;
    }
    // A null serial becomes the empty text, which deviceOfSerial matches to no drive, so it ends
    // in the message below.
    auto device = zovrek::native::deviceOfSerial(serial ? serial : "");
    if (!device)
        why = "no drive with this serial number was read";
    return device;
}

// Turns a refusal into the C result: no refusal gives 0 and an empty text, a refusal gives 1 and
// its reason. The code is returned even when there is no buffer to write to.
int32_t answer(const std::optional<std::string> &refusal, char *buffer, int32_t size)
{
    if (buffer && size > 0)
        zovrek::native::copyTextToBuffer(refusal.value_or(std::string()), buffer, size);
    return refusal ? 1 : 0;
}

} // namespace

extern "C" {

CSelfTestStatus *GetDriveSelfTestStatus(const char *serial, int32_t options)
{
    try {
        SelfTestState state;
        std::string why;
        if (auto device = deviceOf(serial, why)) {
            // Only this one bit of `options` is looked at; other bits have no effect.
            state = commands().read(*device, (options & ZOVREK_LEAVE_SLEEPERS_ASLEEP) != 0);
        } else {
            // A drive that can't be tested is a normal answer, not a null result: the caller gets
            // a full status with the reason in `message`, an empty log and the other fields at
            // SelfTestState's defaults.
            state.activity = SelfTestActivity::Unavailable;
            state.message = why;
        }
        // The drive has been read by now, and nothing from here to the return throws. `status` is
        // a plain pointer, so each failing step frees it by hand; a throwing call added below
        // would need the same care.
        auto *status = static_cast<CSelfTestStatus *>(std::calloc(1, sizeof(CSelfTestStatus)));
        if (!status)
            return nullptr;
        // A plain cast, so the values of SelfTestActivity must stay equal to the state constants
        // in drive_self_tests.h. The same holds for the cast of each entry's result below.
        status->state = static_cast<int32_t>(state.activity);
        status->percentRemaining = state.percentRemaining;
        status->runningKind = state.runningKind;
        status->offeredKinds = state.offeredKinds;
        status->message = copyText(state.message);
        if (!status->message) {
            freeStatus(status);
            return nullptr;
        }
        // An empty log leaves `entries` null and `entryCount` 0, as calloc set them.
        if (!state.log.empty()) {
            status->entries = static_cast<CSelfTestEntry *>(std::calloc(state.log.size(), sizeof(CSelfTestEntry)));
            if (!status->entries) {
                freeStatus(status);
                return nullptr;
            }
            // Set before the texts are copied, so that freeStatus walks all entries if a copy
            // fails. With three entries and a failure in the second, the third holds only nulls
            // and is freed harmlessly.
            status->entryCount = static_cast<int32_t>(state.log.size());
            for (size_t i = 0; i < state.log.size(); ++i) {
                const auto &entry = state.log[i];
                CSelfTestEntry &out = status->entries[i];
                out.kind = entry.kind;
                out.result = static_cast<int32_t>(entry.result);
                out.code = entry.code;
                out.powerOnHours = entry.powerOnHours;
                out.failingLba = entry.failingLba;
                out.typeText = copyText(entry.typeText);
                out.resultText = copyText(entry.resultText);
                if (!out.typeText || !out.resultText) {
                    freeStatus(status);
                    return nullptr;
                }
            }
        }
        return status;
    } catch (const std::exception &error) {
        // No exception may cross into the C caller, so it ends here as a line on stderr and a null
        // result.
        std::cerr << "zovrek: reading the self-test state failed: " << error.what() << '\n';
        return nullptr;
    }
}

void FreeDriveSelfTestStatus(CSelfTestStatus *status)
{
    freeStatus(status);
}

int32_t StartDriveSelfTest(const char *serial, int32_t kind, char *buffer, int32_t size)
{
    try {
        std::string why;
        auto device = deviceOf(serial, why);
        // deviceOf fills `why` whenever it returns no device, so a refusal on that path has a
        // reason. The explicit std::optional marks it as a refusal; an empty optional would mean
        // that the drive took the command.
        return answer(device ? commands().start(*device, kind) : std::optional(why), buffer, size);
    } catch (const std::exception &error) {
        // An exception is reported the same way as a refusal, with 1 and a text, so the caller has
        // one kind of failure to handle.
        return answer(std::string("the self-test was not started: ") + error.what(), buffer, size);
    }
}

int32_t AbortDriveSelfTest(const char *serial, char *buffer, int32_t size)
{
    try {
        std::string why;
        auto device = deviceOf(serial, why);
        // Takes the same path as a start: the device is looked up anew by serial number, and
        // either the lookup's reason or the command's own refusal goes to the buffer.
        return answer(device ? commands().abort(*device) : std::optional(why), buffer, size);
    } catch (const std::exception &error) {
        return answer(std::string("the self-test was not aborted: ") + error.what(), buffer, size);
    }
}
}
