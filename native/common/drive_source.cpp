/*
 * Builds the ordered drive list from smartctl and lsblk, either by running both or from a folder
 * of their saved outputs. readDrives settles the source from the environment. Either source
 * collects readings and hands them, with lsblk's text, to describeDrives, which pairs drives with
 * disks, adds the disks that gave no reading and puts the system drive first. Live runs go through
 * runProcess, which holds a child to a deadline and ends its whole process group. A failure on one
 * device becomes a problem line and the pass goes on with the next.
 */
#include "drive_source.h"

#include "drive_description.h"
#include "lsblk_volumes.h"
#include "smartctl_exit_status.h"
#include "smartctl_parser.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace zovrek::native {

namespace {

// A smartctl or lsblk output is a few hundred kilobytes at most; a runaway program is cut off here.
constexpr size_t maxOutputBytes = 64 * 1024 * 1024;

// A problem is one line of text, so a line break inside a reason would read as a second problem.
// Each character is replaced on its own: "a\r\nb" becomes "a  b" with two spaces.
std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

void reportLeftOut(std::ostream &problems, std::string_view source, std::string_view reason)
{
    problems << "zovrek: " << source << ": drive left out: " << oneLine(std::string(reason)) << '\n';
}

// Without an exit status the parser falls back on the one recorded in the output, which is how
// saved files are read.
void addParsed(std::vector<DriveReading> &drives, std::string_view source, std::string_view text,
    std::optional<int> exitStatus, std::ostream &problems)
{
    ParsedDrive parsed = parseSmartctlOutput(text, exitStatus);
    if (parsed.drive)
        drives.push_back(std::move(*parsed.drive));
    else
        reportLeftOut(problems, source, parsed.problem);
}

} // namespace

// An empty file gives an empty string, not nullopt: inserting no characters sets the fail state of
// `text`, while `in` is the stream that is checked. Nullopt means the file could not be opened or
// a read broke.
std::optional<std::string> readWholeFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(text).str();
}

namespace {

// The program that loads this library keeps the groups of the programs it runs, so that a
// Ctrl-C or SIGTERM ends them with it (see platform/child_groups.h). Looked up, not linked:
// the library's own tests run without that program.
using GroupHook = void (*)(int);
// Called in the order starting, started, ended for each child that runs. When the spawn fails,
// started gets 0 and ended is not called.
struct GroupHooks {
    void (*starting)() = nullptr;
    GroupHook started = nullptr;
    GroupHook ended = nullptr;
};

const GroupHooks &groupHooks()
{
    // The lookup happens once, at the first child; a program that exports these names later is not
    // noticed.
    static const GroupHooks hooks = [] {
        GroupHooks found { reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "zovrekChildGroupStarting")),
            reinterpret_cast<GroupHook>(dlsym(RTLD_DEFAULT, "zovrekChildGroupStarted")),
            reinterpret_cast<GroupHook>(dlsym(RTLD_DEFAULT, "zovrekChildGroupEnded")) };
        // All three or none: a start announced is always completed.
        return found.starting && found.started && found.ended ? found : GroupHooks {};
    }();
    return hooks;
}

// The signals that end the program: held back on this thread from the announced start until
// the child's group is known; the program's handler, on another thread, waits for it.
sigset_t endingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
        sigaddset(&set, signal);
    return set;
}

// Whether the program itself (the group's leader) has ended; it is left unreaped, so that its
// group id cannot be taken by another process before the group is ended.
bool leaderEnded(pid_t pid)
{
    // With WNOHANG, waitid also returns 0 when the child is still running, and then leaves si_pid
    // at 0. The zeroed struct and the comparison with `pid` tell the two cases apart.
    siginfo_t info {};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

} // namespace

// Collects standard output and discards standard error. A timeout of zero or less means no limit.
// `started` stays false when nothing ran; a time-out sets exitStatus to -1, and a death by signal
// is told only by `failure`. A non-zero exit status is no failure here: callers judge it.
ProcessResult runProcess(const std::vector<std::string> &arguments, std::chrono::milliseconds timeout)
{
    ProcessResult result;
    if (arguments.empty()) {
        result.failure = "no program given";
        return result;
    }
    int pipeFds[2];
    // Close-on-exec keeps both ends out of children that other threads may start at the same time;
    // a stray copy of the write end would hold the pipe open after our child has ended.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.failure = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicate made by dup2 does not carry the close-on-exec flag, so standard output
    // survives the exec while the original descriptor closes.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A group of its own, so that its end ends whatever the program started as well. The
    // child starts with no signal held and the ending signals at their defaults.
    const sigset_t ending = endingSignals();
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 means a new group whose id is the child's own pid, which is what lets kill(-pid)
    // below reach all of it.
    posix_spawnattr_setpgroup(&attributes, 0);
    // The mask and ignored signals are both inherited through exec. The ending signals are blocked
    // around the spawn, so without the empty mask the child would start deaf to Ctrl-C and
    // SIGTERM.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &ending);

    // The pointers lead into the strings of `arguments`, which must stay unchanged until the spawn
    // has returned.
    std::vector<char *> argv;
    for (const auto &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    sigset_t before;
    // Blocked before the start is announced: a handler running on this thread in between would
    // wait for a call that this same thread has yet to make.
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    if (groupHooks().starting)
        groupHooks().starting();
    pid_t pid = 0;
    int spawnError = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    // Called after a failed spawn too, with 0, so that the announced start is completed and nobody
    // goes on waiting for a group.
    if (groupHooks().started)
        groupHooks().started(spawnError == 0 ? pid : 0);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Our copy of the write end has to go, or the pipe would never report its end while we read.
    close(pipeFds[1]);
    // posix_spawnp returns the error number instead of setting errno. `started` is still false
    // here, which readLiveSystem takes as smartctl missing.
    if (spawnError != 0) {
        close(pipeFds[0]);
        result.failure = "cannot run " + arguments[0] + ": " + std::strerror(spawnError);
        return result;
    }
    result.started = true;

    // Readable when the program ends, even while a child of it still holds the pipe open.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    using Clock = std::chrono::steady_clock;
    // One deadline for the whole run, not for each wait, on a clock that changes of the system
    // time do not move.
    const auto deadline = Clock::now() + timeout;
    char chunk[65536];
    // Past the limit, output is still read but dropped, so the child does not block on a full
    // pipe. The size is checked before appending, so the text can pass the limit by just under one
    // chunk of 65536 bytes.
    const auto take = [&](ssize_t n) {
        if (result.output.size() < maxOutputBytes)
            result.output.append(chunk, size_t(n));
    };
    for (;;) {
        int wait = -1;
        if (timeout > std::chrono::milliseconds::zero()) {
            // Computed anew in each round, so interrupted waits do not stretch the deadline: with
            // a 5000 ms timeout, 3200 is left after 1800 ms. The cast cuts fractions, so less than
            // 1 ms left counts as timed out.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                result.timedOut = true;
                break;
            }
            // The cap keeps a very long timeout within poll's int; the loop simply waits again.
            wait = int(std::min<long long>(left, 1000 * 1000));
        }
        // Without a pidfd (kernels before 5.3) the program's end is looked for ten times a second.
        if (ended < 0)
            wait = wait < 0 ? 100 : std::min(wait, 100);
        pollfd ready[2] = { { pipeFds[0], POLLIN, 0 }, { ended, POLLIN, 0 } };
        int polled = poll(ready, ended < 0 ? 1 : 2, wait);
        if (polled < 0 && errno == EINTR)
            continue;
        // Looked at before the pipe: once the program has ended, the reads must not block, since a
        // surviving child may hold the pipe open without writing.
        if ((ended >= 0 && ready[1].revents != 0) || (ended < 0 && leaderEnded(pid))) {
            // The program has answered: what it wrote is all in the pipe; a child of it that
            // still holds the pipe adds nothing we wait for.
            fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
            // The bound matters when a surviving child keeps writing: without it the drain might
            // never meet an empty pipe. It counts bytes read, including those that `take` drops.
            for (size_t drained = 0; drained < maxOutputBytes;) {
                ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
                if (n < 0 && errno == EINTR)
                    continue;
                // Zero is the end of the pipe; a negative result here is mostly EAGAIN, meaning
                // the pipe is empty for now.
                if (n <= 0)
                    break;
                take(n);
                drained += size_t(n);
            }
            break;
        }
        // A hang-up without data also sets revents; the read then returns 0 and leaves the loop.
        if (ready[0].revents != 0) {
            ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break;
            take(n);
        }
    }
    close(pipeFds[0]);
    // Output closed: the program is ending; it is given the rest of its time to end.
    while (!result.timedOut && !leaderEnded(pid)) {
        // Without a pidfd there is nothing to wake the poll, so the leader is checked every 10 ms.
        // With one, and a timeout set, a single wait can cover the time left.
        int wait = 10;
        if (timeout > std::chrono::milliseconds::zero()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                result.timedOut = true;
                break;
            }
            wait = int(std::min<long long>(left, ended >= 0 ? 1000 * 1000 : 10));
        }
        pollfd ready { ended, POLLIN, 0 };
        if (ended >= 0)
            poll(&ready, 1, wait);
        else
            poll(nullptr, 0, wait);
    }
    if (ended >= 0)
        close(ended);
    // Whatever is left of the group goes: the program after a time-out, or children it left.
    kill(-pid, SIGKILL);

    // By now the leader has ended or has been sent SIGKILL, so this wait has no deadline of its
    // own. Reaping it also yields the status used below.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.failure = std::strerror(errno);
            break;
        }
    }
    if (groupHooks().ended)
        groupHooks().ended(pid);
    if (!result.failure.empty())
        return result;
    // Checked before the status: a program killed after a time-out would otherwise be reported as
    // ended by signal 9.
    if (result.timedOut) {
        result.exitStatus = -1;
        result.failure = arguments[0] + " gave no answer within " + std::to_string(timeout.count()) + " ms";
    } else if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else {
        result.failure = arguments[0] + " ended by signal " + std::to_string(WTERMSIG(status));
    }
    return result;
}

// Readings come first, then the disks that only lsblk knows, each with a reason in `problem`. The
// returned descriptions and drives run in step: entry k of one belongs to entry k of the other.
DriveList describeDrives(std::vector<DriveReading> drives, std::string_view lsblkText, const UnreadDevices &unread)
{
    std::vector<BlockDisk> disks = parseLsblk(lsblkText);
    // Parallel to `drives`: whatever adds a drive must add an entry here, because ordering and
    // volumes use the same index for both.
    std::vector<std::optional<size_t>> diskOfDrive;
    std::vector<bool> taken(disks.size(), false);
    for (const auto &drive : drives) {
        // The drive counts itself, so a unique serial gives 1 and two drives reporting the same
        // serial give 2 each. Drives with an empty serial count as equal to one another.
        size_t sameSerial = size_t(std::count_if(drives.begin(), drives.end(),
            [&drive](const DriveReading &other) { return other.serial == drive.serial; }));
        auto found = diskOf(drive.serial, drive.devicePath, sameSerial, disks);
        if (found)
            taken[*found] = true;
        diskOfDrive.push_back(found);
    }
    for (size_t i = 0; i < disks.size(); ++i) {
        // Passed over when a reading has claimed the disk, when isUserDisk turns it down, or when
        // the reader left it out, in which case a problem line already tells why.
        const BlockDisk &disk = disks[i];
        if (taken[i] || !isUserDisk(disk) || unread.leftOut.contains(disk.path))
            continue;
        DriveReading reading;
        reading.model = disk.model.empty() ? disk.name : disk.model;
        reading.serial = disk.serial;
        reading.devicePath = disk.path;
        // An unknown size becomes 0 and is described as "0 GB".
        reading.sizeBytes = disk.sizeBytes.value_or(0);
        auto reason = unread.reasons.find(disk.path);
        reading.problem = reason != unread.reasons.end() ? reason->second : "smartctl does not list this disk";
        drives.push_back(std::move(reading));
        diskOfDrive.push_back(i);
    }

    // The disk that holds the root file system is the system drive: listed first.
    std::vector<size_t> order(drives.size());
    // Indices are sorted instead of the drives, so `drives` and `diskOfDrive` stay aligned. With
    // the root on the third of three drives the order becomes 2, 0, 1: the others keep their
    // sequence.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_partition(
        order.begin(), order.end(), [&](size_t i) { return diskOfDrive[i] && disks[*diskOfDrive[i]].holdsRoot; });

    DriveList list;
    // The number in the description is the place in the final list, not the place in which the
    // drive was read.
    for (size_t position = 0; position < order.size(); ++position) {
        size_t i = order[position];
        const DriveVolumes volumes = diskOfDrive[i] ? volumesOf(disks[*diskOfDrive[i]]) : DriveVolumes {};
        // lsblk names the disk ("nvme0n1" where smartctl was given the controller "/dev/nvme0").
        if (diskOfDrive[i] && !disks[*diskOfDrive[i]].name.empty())
            drives[i].kernelName = disks[*diskOfDrive[i]].name;
        else if (!drives[i].devicePath.empty())
            drives[i].kernelName = drives[i].devicePath.substr(drives[i].devicePath.rfind('/') + 1);
        list.descriptions.push_back(driveDescription(position, drives[i], volumes));
        // Moved last, after the description has been made from it. Each index occurs once in
        // `order`, so no moved-from drive is read again.
        list.drives.push_back(std::move(drives[i]));
    }
    return list;
}

// Takes each .json file as one drive's smartctl output, except lsblk.json, which supplies the
// volumes. Without lsblk.json the drives are still listed, as if lsblk had said nothing.
DriveList readCaptureFolder(const std::filesystem::path &folder, std::ostream &problems)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error_code forms are used so that a missing or unreadable folder ends the loop instead
    // of throwing. Files found before an error are still read.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto &path = it->path();
        if (path.extension() == ".json" && path.filename() != "lsblk.json" && it->is_regular_file(error))
            files.push_back(path);
    }
    if (error)
        problems << "zovrek: " << folder.string() << ": cannot read the capture folder: " << error.message() << '\n';
    // A directory is iterated in no set order; sorting keeps the drive indices the same from pass
    // to pass. Names compare as text, so "10.json" comes before "2.json".
    std::sort(files.begin(), files.end(),
        [](const auto &a, const auto &b) { return a.filename().string() < b.filename().string(); });

    std::vector<DriveReading> drives;
    for (const auto &file : files) {
        auto text = readWholeFile(file);
        if (!text)
            reportLeftOut(problems, file.string(), "cannot read the file");
        else
            addParsed(drives, file.string(), *text, std::nullopt, problems);
    }
    auto lsblk = readWholeFile(folder / "lsblk.json");
    DriveList list = describeDrives(std::move(drives), lsblk.value_or(std::string()));
    if (list.drives.empty())
        list.outcome = PassOutcome::NoDisk;
    return list;
}

namespace {

// Both lsblk runs ask for the same columns, so liveDiskSerials gives serials that can be compared
// with lsblkDiskSerials of a full pass.
constexpr const char *lsblkColumns = "NAME,PATH,TYPE,MODEL,SERIAL,SIZE,MOUNTPOINTS,FSAVAIL,FSSIZE";

// Looks for the system's messages for EACCES and EPERM anywhere in the reason, since smartctl
// wraps them in text of its own.
bool deniedByRights(std::string_view reason)
{
    return reason.find("Permission denied") != std::string_view::npos
        || reason.find("Operation not permitted") != std::string_view::npos;
}

} // namespace

// Scans for devices, runs smartctl once for each, then runs lsblk once for all. Even when the scan
// fails lsblk still runs, so the disks are listed, only without S.M.A.R.T. data.
DriveList readLiveSystem(const std::string &smartctlProgram, std::ostream &problems, const ReadOptions &options)
{
    std::vector<DriveReading> drives;
    UnreadDevices unread;
    std::vector<std::string> asleep;
    bool smartctlMissing = false;
    bool rightsMissing = false;
    // For devices that are not to be shown: describeDrives skips a disk whose path is in
    // `leftOut`, even though lsblk lists it.
    auto leaveOut = [&](const std::string &path, const std::string &reason) {
        reportLeftOut(problems, path, reason);
        unread.leftOut.insert(path);
    };
    // For devices that stay visible: describeDrives lists the disk from lsblk's data with this
    // reason, provided that lsblk uses the same path.
    auto noData = [&](const std::string &path, const std::string &reason) {
        reportLeftOut(problems, path, reason);
        unread.reasons[path] = oneLine(reason);
        rightsMissing = rightsMissing || deniedByRights(reason);
    };

    ProcessResult scan = runProcess({ smartctlProgram, "--scan-open", "--json" }, options.timeout);
    if (!scan.started || !scan.failure.empty()) {
        problems << "zovrek: " << smartctlProgram << " --scan-open: " << oneLine(scan.failure) << '\n';
        // Only a program that could not be started counts as missing; a scan that timed out does
        // not.
        smartctlMissing = !scan.started;
    } else {
        // Parsing without exceptions: broken text gives a discarded value, which is tested next.
        nlohmann::json root = nlohmann::json::parse(scan.output, nullptr, false);
        // smartctl leaves the "devices" key out when it finds no device at all.
        if (root.is_discarded() || !root.is_object()) {
            problems << "zovrek: " << smartctlProgram << " --scan-open: output is not JSON\n";
        } else if (auto devices = root.find("devices"); devices != root.end() && devices->is_array()) {
            for (const auto &device : *devices) {
                if (!device.is_object())
                    continue;
                auto name = device.find("name");
                if (name == device.end() || !name->is_string() || name->get_ref<const std::string &>().empty())
                    continue;
                const std::string &path = name->get_ref<const std::string &>();
                // A device name is an operand: one that looks like an option would change the command.
                if (path.front() == '-') {
                    leaveOut(path, "device name looks like an option");
                    continue;
                }
                // The scan could not open it (no rights, gone): a read would fail the same way.
                if (auto openError = device.find("open_error"); openError != device.end() && openError->is_string()) {
                    noData(path, openError->get<std::string>());
                    continue;
                }
                std::vector<std::string> arguments { smartctlProgram, "--json", "-x" };
                // With "-n standby" smartctl gives up on a sleeping disk instead of spinning it
                // up, and reportsStandby recognizes that answer below.
                if (options.leaveSleepersAsleep) {
                    arguments.push_back("-n");
                    arguments.push_back("standby");
                }
                if (auto type = device.find("type"); type != device.end() && type->is_string() && !type->empty()) {
                    // The type the scan settled on goes back to smartctl, so that it opens the
                    // device in the same way.
                    arguments.push_back("-d");
                    arguments.push_back(type->get<std::string>());
                }
                arguments.push_back(path);
                ProcessResult run = runProcess(arguments, options.timeout);
                // Positive statuses pass on purpose: smartctl's exit status is a bit mask, and
                // some bits speak of a failing disk whose output is complete.
                if (!run.started || run.exitStatus < 0) {
                    leaveOut(path, run.failure);
                    continue;
                }
                if (options.leaveSleepersAsleep && reportsStandby(run.output)) {
                    // "/dev/sdb" is kept as "sdb"; a path without a slash is kept whole, because
                    // npos + 1 wraps to 0.
                    asleep.push_back(path.substr(path.rfind('/') + 1));
                    const DriveReading *last = nullptr;
                    if (options.lastReadings) {
                        auto found = options.lastReadings->find(path);
                        if (found != options.lastReadings->end())
                            last = &found->second;
                    }
                    if (last) {
                        problems << "zovrek: " << path << ": asleep (standby), not woken: its last reading is kept\n";
                        // A copy, so the caller's stored reading stays for later passes.
                        drives.push_back(*last);
                    } else {
                        leaveOut(path, "asleep (standby), not woken; it is read at the next refresh");
                    }
                    continue;
                }
                ParsedDrive parsed = parseSmartctlOutput(run.output, run.exitStatus);
                if (parsed.drive) {
                    // The name smartctl was given: what the next pass asks for again.
                    parsed.drive->devicePath = path;
                    if (auto type = device.find("type"); type != device.end() && type->is_string())
                        parsed.drive->deviceType = type->get<std::string>();
                    // A drive can parse and still carry a problem; it stays in the list, and the
                    // line only tells why it has no data.
                    if (!parsed.drive->problem.empty())
                        problems << "zovrek: " << path << ": no S.M.A.R.T. data: " << oneLine(parsed.drive->problem)
                                 << '\n';
                    drives.push_back(std::move(*parsed.drive));
                } else if (SmartctlExitStatus(run.exitStatus).hasUsableData()) {
                    leaveOut(path, parsed.problem); // half a document, not JSON: a read that failed
                } else {
                    // Here the exit status itself says there was nothing usable, so the disk stays
                    // in view with the parser's reason.
                    noData(path, parsed.problem);
                }
            }
        }
    }
    ProcessResult lsblk = runProcess({ options.lsblkProgram, "--json", "-b", "-o", lsblkColumns }, options.timeout);
    if (!lsblk.started || lsblk.exitStatus != 0) {
        problems << "zovrek: lsblk: "
                 << (lsblk.failure.empty() ? "ended with status " + std::to_string(lsblk.exitStatus)
                                           : oneLine(lsblk.failure))
                 << "; drives are shown without their volumes\n";
        // Output of a failed run may be cut short; emptied, it gives describeDrives and
        // diskSerials the same input.
        lsblk.output.clear();
    }
    DriveList list = describeDrives(std::move(drives), lsblk.output, unread);
    list.asleep = std::move(asleep);
    list.lsblkDiskSerials = diskSerials(lsblk.output);
    bool anyRead = std::any_of(
        list.drives.begin(), list.drives.end(), [](const DriveReading &drive) { return drive.problem.empty(); });
    // The outcome is only worked out when no listed drive was read. A missing smartctl outranks
    // missing rights, and those outrank an empty list. An ordinary user whose disks all carry a
    // problem gets NoRights even if no message spoke of permissions.
    if (!anyRead) {
        if (smartctlMissing)
            list.outcome = PassOutcome::NoSmartctl;
        else if (rightsMissing || (!options.administrator && !list.drives.empty()))
            list.outcome = PassOutcome::NoRights;
        else if (list.drives.empty())
            list.outcome = PassOutcome::NoDisk;
    }
    return list;
}

// Runs lsblk alone. A failed run gives an empty list, which looks the same as a machine whose
// disks have no serials; an invalid timeout setting falls back without a message.
std::vector<std::string> liveDiskSerials(const std::string &lsblkProgram)
{
    ProcessResult lsblk
        = runProcess({ lsblkProgram, "--json", "-b", "-o", lsblkColumns }, smartctlTimeoutFromEnvironment());
    if (!lsblk.started || lsblk.exitStatus != 0)
        return {};
    return diskSerials(lsblk.output);
}

// The system disk comes first, as in describeDrives. Disks without a serial drop out, so positions
// here need not match drive indices; duplicate serials are kept.
std::vector<std::string> diskSerials(std::string_view lsblkText)
{
    std::vector<std::string> serials;
    std::vector<BlockDisk> disks = parseLsblk(lsblkText);
    std::stable_partition(disks.begin(), disks.end(), [](const BlockDisk &disk) { return disk.holdsRoot; });
    for (const auto &disk : disks) {
        if (isUserDisk(disk) && !disk.serial.empty())
            serials.push_back(disk.serial);
    }
    return serials;
}

std::optional<std::filesystem::path> captureFolderFromEnvironment()
{
    const char *folder = std::getenv("ZOVREK_SMART_CAPTURE");
    // A variable set to an empty text counts as not set.
    if (!folder || !*folder)
        return std::nullopt;
    return std::filesystem::path(folder);
}

std::string smartctlProgramFromEnvironment()
{
    const char *program = std::getenv("ZOVREK_SMARTCTL");
    if (program && *program)
        return program;
    // Debian installs smartctl in /usr/sbin, which is not on an ordinary user's PATH.
    const char *path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    // Takes one folder off the front per round. For "/usr/bin::/bin" it removes 9 characters, then
    // 1 for the empty entry, which is skipped, then 4: the min keeps the last step from running
    // past the end.
    while (!folders.empty()) {
        std::string_view folder = folders.substr(0, folders.find(':'));
        folders.remove_prefix(std::min(folders.size(), folder.size() + 1));
        if (!folder.empty() && access((std::string(folder) + "/smartctl").c_str(), X_OK) == 0)
            return "smartctl";
    }
    // The bare name is enough when PATH has it, as posix_spawnp searches there itself. When
    // smartctl is nowhere, the bare name makes the spawn fail, and the pass reports it as missing.
    return access("/usr/sbin/smartctl", X_OK) == 0 ? "/usr/sbin/smartctl" : "smartctl";
}

std::string lsblkProgramFromEnvironment()
{
    const char *program = std::getenv("ZOVREK_LSBLK");
    return program && *program ? program : "lsblk";
}

// `problems` may be null, in which case a bad value is replaced without a word.
std::chrono::milliseconds smartctlTimeoutFromEnvironment(std::ostream *problems)
{
    constexpr long long fallback = 60000;
    const char *text = std::getenv("ZOVREK_SMARTCTL_TIMEOUT_MS");
    if (!text || !*text)
        return std::chrono::milliseconds(fallback);
    char *end = nullptr;
    errno = 0;
    // strtoll alone is too lenient. The digit test on the first character refuses " 500" and
    // "+500", the test on `end` refuses "500ms", and errno catches numbers too large for the type.
    const long long value = std::strtoll(text, &end, 10);
    if (errno == 0 && end && *end == '\0' && std::isdigit(static_cast<unsigned char>(*text)) && value >= 1
        && value <= maxTimeoutMs)
        return std::chrono::milliseconds(value);
    if (problems)
        *problems << "zovrek: ZOVREK_SMARTCTL_TIMEOUT_MS must be a whole number of milliseconds from 1 to "
                  << maxTimeoutMs << ", not '" << oneLine(text) << "'; " << fallback << " is used\n";
    return std::chrono::milliseconds(fallback);
}

// A capture folder wins over the live system, and `options` then plays no part. For a live pass
// the timeout, the lsblk program and the administrator flag are overwritten here; the caller's
// choice on sleeping disks and its last readings are kept.
DriveList readDrives(std::ostream &problems, const ReadOptions &options)
{
    if (auto folder = captureFolderFromEnvironment())
        return readCaptureFolder(*folder, problems);
    ReadOptions live = options;
    live.timeout = smartctlTimeoutFromEnvironment(&problems);
    live.lsblkProgram = lsblkProgramFromEnvironment();
    // The effective user id is what the kernel checks, so a run through sudo counts as
    // administrator.
    live.administrator = geteuid() == 0;
    return readLiveSystem(smartctlProgramFromEnvironment(), problems, live);
}

} // namespace zovrek::native
