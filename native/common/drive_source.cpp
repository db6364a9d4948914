#include "drive_source.h"

#include "drive_description.h"
#include "lsblk_volumes.h"
#include "smartctl_parser.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace zovrek::native {

namespace {

// A smartctl or lsblk output is a few hundred kilobytes at most; a runaway program is cut off here.
constexpr size_t maxOutputBytes = 64 * 1024 * 1024;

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

ProcessResult runProcess(const std::vector<std::string> &arguments)
{
    ProcessResult result;
    if (arguments.empty()) {
        result.failure = "no program given";
        return result;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.failure = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char *> argv;
    for (const auto &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int spawnError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawnError != 0) {
        close(pipeFds[0]);
        result.failure = "cannot run " + arguments[0] + ": " + std::strerror(spawnError);
        return result;
    }
    result.started = true;

    char chunk[65536];
    for (;;) {
        ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (result.output.size() < maxOutputBytes)
            result.output.append(chunk, size_t(n));
    }
    close(pipeFds[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.failure = std::strerror(errno);
            return result;
        }
    }
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else
        result.failure = arguments[0] + " ended by signal " + std::to_string(WTERMSIG(status));
    return result;
}

DriveList describeDrives(std::vector<DriveReading> drives, std::string_view lsblkText)
{
    DriveList list;
    std::vector<BlockDisk> disks = parseLsblk(lsblkText);
    for (size_t i = 0; i < drives.size(); ++i)
        list.descriptions.push_back(
            driveDescription(i, drives[i], volumesOf(drives[i].serial, drives[i].devicePath, disks)));
    list.drives = std::move(drives);
    return list;
}

DriveList readCaptureFolder(const std::filesystem::path &folder, std::ostream &problems)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto &path = it->path();
        if (path.extension() == ".json" && path.filename() != "lsblk.json" && it->is_regular_file(error))
            files.push_back(path);
    }
    if (error)
        problems << "zovrek: " << folder.string() << ": cannot read the capture folder: " << error.message() << '\n';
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
    return describeDrives(std::move(drives), lsblk.value_or(std::string()));
}

DriveList readLiveSystem(const std::string &smartctlProgram, std::ostream &problems)
{
    std::vector<DriveReading> drives;
    ProcessResult scan = runProcess({ smartctlProgram, "--scan-open", "--json" });
    if (!scan.started || !scan.failure.empty()) {
        problems << "zovrek: " << smartctlProgram << " --scan-open: " << oneLine(scan.failure) << '\n';
        return {};
    }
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
                reportLeftOut(problems, path, "device name looks like an option");
                continue;
            }
            std::vector<std::string> arguments { smartctlProgram, "--json", "-x" };
            if (auto type = device.find("type"); type != device.end() && type->is_string() && !type->empty()) {
                arguments.push_back("-d");
                arguments.push_back(type->get<std::string>());
            }
            arguments.push_back(path);
            ProcessResult run = runProcess(arguments);
            if (!run.started || run.exitStatus < 0)
                reportLeftOut(problems, path, run.failure);
            else
                addParsed(drives, path, run.output, run.exitStatus, problems);
        }
    }
    ProcessResult lsblk = runProcess({ "lsblk", "--json", "-b", "-o", "NAME,PATH,SERIAL,MOUNTPOINTS,FSAVAIL,FSSIZE" });
    if (!lsblk.started || lsblk.exitStatus != 0)
        lsblk.output.clear();
    return describeDrives(std::move(drives), lsblk.output);
}

std::optional<std::filesystem::path> captureFolderFromEnvironment()
{
    const char *folder = std::getenv("ZOVREK_SMART_CAPTURE");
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
    while (!folders.empty()) {
        std::string_view folder = folders.substr(0, folders.find(':'));
        folders.remove_prefix(std::min(folders.size(), folder.size() + 1));
        if (!folder.empty() && access((std::string(folder) + "/smartctl").c_str(), X_OK) == 0)
            return "smartctl";
    }
    return access("/usr/sbin/smartctl", X_OK) == 0 ? "/usr/sbin/smartctl" : "smartctl";
}

DriveList readDrives(std::ostream &problems)
{
    if (auto folder = captureFolderFromEnvironment())
        return readCaptureFolder(*folder, problems);
    return readLiveSystem(smartctlProgramFromEnvironment(), problems);
}

} // namespace zovrek::native
