// Starts, aborts and reads a drive's self-test through smartctl on the live system.
#ifndef ZOVREK_SELF_TEST_COMMANDS_H
#define ZOVREK_SELF_TEST_COMMANDS_H

#include "self_test_log.h"

#include <chrono>
#include <optional>
#include <string>

namespace zovrek::native {

// The device as smartctl was given it in the drive pass: its name and `-d` type ("" for none).
struct SelfTestDevice {
    std::string path;
    std::string type;
};

struct SelfTestCommands {
    std::string smartctl = "smartctl";
    std::chrono::milliseconds timeout { 60000 };

    // With `leaveAsleep` a disk in standby is not spun up for the reading (`-n standby`).
    SelfTestState read(const SelfTestDevice &device, bool leaveAsleep) const;
    // nullopt when the drive took the test; else why not, in one line.
    std::optional<std::string> start(const SelfTestDevice &device, int32_t kind) const;
    std::optional<std::string> abort(const SelfTestDevice &device) const;
};

} // namespace zovrek::native

#endif
