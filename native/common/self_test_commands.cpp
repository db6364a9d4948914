/*
 * Builds the smartctl command lines that read, start and abort a drive's self-test, and turns each
 * run into a state or a one-line reason. Both start and abort call read first, so the device name
 * check and the current activity are settled before a command that changes the drive goes out.
 * Nothing is kept between calls, so the drive can change after that reading; smartctl's answer to
 * the command then decides.
 */
#include "self_test_commands.h"

#include "drive_source.h"
#include "smartctl_exit_status.h"

#include <vector>

namespace zovrek::native {
namespace {

// Type and path go last, after the options: { "-X" } with type "sat" on /dev/sda gives smartctl
// --json -X -d sat /dev/sda.
std::vector<std::string> commandFor(
    const std::string &smartctl, const SelfTestDevice &device, std::vector<std::string> options)
{
    std::vector<std::string> arguments { smartctl, "--json" };
    arguments.insert(arguments.end(), options.begin(), options.end());
    if (!device.type.empty()) {
        arguments.push_back("-d");
        arguments.push_back(device.type);
    }
    arguments.push_back(device.path);
    return arguments;
}

// A device name is an operand: one that looks like an option would change the command.
std::optional<std::string> badDevice(const SelfTestDevice &device)
{
    if (device.path.empty())
        return "the drive has no device to test (it was read from a capture folder or is gone)";
    if (device.path.front() == '-')
        return "the device name looks like an option";
    return std::nullopt;
}

// Why smartctl refused a command: its own message, else what its exit status says.
std::optional<std::string> refusal(const ProcessResult &run)
{
    if (!run.started || run.exitStatus < 0)
        return run.failure.empty() ? std::string("smartctl did not run") : run.failure;
    const SmartctlExitStatus exit(run.exitStatus);
    // Usable data alone does not mean acceptance: status 4 still carries a reading, but its bit
    // says that a command failed. Status 64, old records in the error log, counts as accepted.
    if (exit.hasUsableData() && !exit.has(SmartctlExit::SmartCommandFailed))
        return std::nullopt;
    std::string message = smartctlFirstMessage(run.output);
    if (message.empty())
        message = exit.hasUsableData() ? "the drive refused the command" : std::string(exit.reason());
    return message;
}

} // namespace

SelfTestState SelfTestCommands::read(const SelfTestDevice &device, bool leaveAsleep) const
{
    SelfTestState state;
    if (auto bad = badDevice(device)) {
        state.activity = SelfTestActivity::Unavailable;
        state.message = *bad;
        return state;
    }
    std::vector<std::string> options;
    if (leaveAsleep)
        options = { "-n", "standby" };
    options.insert(options.end(), { "-c", "-l", "selftest" });
    const ProcessResult run = runProcess(commandFor(smartctl, device, options), timeout);
    if (!run.started || run.exitStatus < 0) {
        state.activity = SelfTestActivity::Unavailable;
        state.message = run.failure.empty() ? std::string("smartctl did not run") : run.failure;
        return state;
    }
    return parseSelfTestState(run.output, run.exitStatus);
}

std::optional<std::string> SelfTestCommands::start(const SelfTestDevice &device, int32_t kind) const
{
    // Only single kinds have a name, so a combination such as 3 stops here and the mask test below
    // checks exactly one bit.
    if (selfTestKindName(kind).empty())
        return "unknown kind of self-test";
    // The disk is asked first without waking it: a sleeping disk and a running test refuse.
    const SelfTestState now = read(device, true);
    switch (now.activity) {
    case SelfTestActivity::Asleep:
        return std::string("the drive is asleep (standby); a self-test is not started on a sleeping disk");
    case SelfTestActivity::InProgress:
        return now.percentRemaining >= 0
            ? "a self-test is already running on this drive (" + std::to_string(now.percentRemaining) + "% remaining)"
            : std::string("a self-test is already running on this drive");
    case SelfTestActivity::Unavailable:
        return now.message;
    case SelfTestActivity::Idle:
        break;
    }
    // With offeredKinds 3 (short and long), conveyance gives 3 & 4 = 0 and is refused before the
    // test command is run.
    if ((now.offeredKinds & kind) == 0)
        return "the drive does not offer the " + std::string(selfTestKindName(kind)) + " self-test";
    return refusal(runProcess(commandFor(smartctl, device, { "-t", std::string(selfTestKindName(kind)) }), timeout));
}

std::optional<std::string> SelfTestCommands::abort(const SelfTestDevice &device) const
{
    // The drive is not woken for this check; one found asleep is answered below as having no
    // running test.
    const SelfTestState now = read(device, true);
    if (now.activity == SelfTestActivity::Unavailable)
        return now.message;
    if (now.activity != SelfTestActivity::InProgress)
        return std::string("no self-test is running on this drive");
    return refusal(runProcess(commandFor(smartctl, device, { "-X" }), timeout));
}

} // namespace zovrek::native
