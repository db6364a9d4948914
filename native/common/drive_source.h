// Where the drive libraries get their drives: a capture folder of smartctl output when
// ZOVREK_SMART_CAPTURE names one, else smartctl and lsblk on the live system.
#ifndef ZOVREK_DRIVE_SOURCE_H
#define ZOVREK_DRIVE_SOURCE_H

#include "drive_reading.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zovrek::native {

// What a pass found when it has no drive with data to show: the reason the user is told.
enum class PassOutcome : int32_t { DrivesRead = 0, NoSmartctl = 1, NoRights = 2, NoDisk = 3 };

struct DriveList {
    std::vector<DriveReading> drives;
    std::vector<std::string> descriptions; // one per drive, same order
    PassOutcome outcome = PassOutcome::DrivesRead;
    // The kernel's names of the disks left asleep (standby) by this pass, listed or not.
    std::vector<std::string> asleep;
    // The serial numbers of the user's disks from this pass's lsblk run (diskSerials), for the
    // hardware facts; none when the pass ran no lsblk (a capture folder).
    std::optional<std::vector<std::string>> lsblkDiskSerials;
};

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    int exitStatus = -1; // -1 when the program did not end normally
    std::string output; // everything it wrote to stdout
    std::string failure; // why it could not be started or did not end normally
};

// Runs a program found on PATH with an argument list (no shell); stdin and stderr go to /dev/null.
// A program still running after `timeout` (zero: no limit) is killed with everything it started.
ProcessResult runProcess(
    const std::vector<std::string> &arguments, std::chrono::milliseconds timeout = std::chrono::milliseconds::zero());

struct ReadOptions {
    // Asks smartctl not to spin up a disk in standby (`-n standby`).
    bool leaveSleepersAsleep = false;
    std::chrono::milliseconds timeout { 60000 };
    // The last readings, by device path: a disk found asleep keeps its last one.
    const std::map<std::string, DriveReading> *lastReadings = nullptr;
    std::string lsblkProgram = "lsblk";
    // Without administrator rights smartctl can open no disk: the reason when none was read.
    bool administrator = true;
};

// What smartctl could not read: the devices left out (time-out, failure) and, for the ones
// lsblk lists as well, why they have no data.
struct UnreadDevices {
    std::set<std::string> leftOut;
    std::map<std::string, std::string> reasons;
};

// Pure: pairs each drive with its lsblk disk, lists the user's disks smartctl gave no data for
// (with what lsblk knows), puts the disk that holds "/" first (the others keep their order)
// and writes the description strings.
DriveList describeDrives(
    std::vector<DriveReading> drives, std::string_view lsblkText, const UnreadDevices &unread = {});

// Every problem is written to `problems` as one line naming the file or device and the reason.
DriveList readCaptureFolder(const std::filesystem::path &folder, std::ostream &problems);
DriveList readLiveSystem(const std::string &smartctlProgram, std::ostream &problems, const ReadOptions &options = {});

// Pure: the serial numbers of the user's disks in an lsblk answer, system disk first: the
// identities without a smartctl pass. Empty for an answer that is not lsblk's JSON.
std::vector<std::string> diskSerials(std::string_view lsblkText);
// diskSerials of one lsblk run; empty when lsblk cannot be run.
std::vector<std::string> liveDiskSerials(const std::string &lsblkProgram);

std::optional<std::filesystem::path> captureFolderFromEnvironment();
std::string smartctlProgramFromEnvironment();
// ZOVREK_LSBLK, else "lsblk".
std::string lsblkProgramFromEnvironment();
// An hour: the longest time-out a setting may give; past it a run is hung, not slow.
inline constexpr long long maxTimeoutMs = 3600000;
// ZOVREK_SMARTCTL_TIMEOUT_MS, 60000 when unset; a value that is not a whole number of
// milliseconds from 1 to maxTimeoutMs keeps 60000, with one line on `problems` when given.
std::chrono::milliseconds smartctlTimeoutFromEnvironment(std::ostream *problems = nullptr);

// The source the environment selects.
DriveList readDrives(std::ostream &problems, const ReadOptions &options = {});

std::optional<std::string> readWholeFile(const std::filesystem::path &path);

} // namespace zovrek::native

#endif
