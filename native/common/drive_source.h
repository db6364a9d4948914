// Where the drive libraries get their drives: a capture folder of smartctl output when
// ZOVREK_SMART_CAPTURE names one, else smartctl and lsblk on the live system.
#ifndef ZOVREK_DRIVE_SOURCE_H
#define ZOVREK_DRIVE_SOURCE_H

#include "drive_reading.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zovrek::native {

struct DriveList {
    std::vector<DriveReading> drives;
    std::vector<std::string> descriptions; // one per drive, same order
};

struct ProcessResult {
    bool started = false;
    int exitStatus = -1; // -1 when the program did not end normally
    std::string output; // everything it wrote to stdout
    std::string failure; // why it could not be started or did not end normally
};

// Runs a program found on PATH with an argument list (no shell); stdin and stderr go to /dev/null.
ProcessResult runProcess(const std::vector<std::string> &arguments);

// Pure: pairs each drive with its lsblk disk and writes the description strings.
DriveList describeDrives(std::vector<DriveReading> drives, std::string_view lsblkText);

// Every problem is written to `problems` as one line naming the file or device and the reason.
DriveList readCaptureFolder(const std::filesystem::path &folder, std::ostream &problems);
DriveList readLiveSystem(const std::string &smartctlProgram, std::ostream &problems);

std::optional<std::filesystem::path> captureFolderFromEnvironment();
std::string smartctlProgramFromEnvironment();

// The source the environment selects.
DriveList readDrives(std::ostream &problems);

std::optional<std::string> readWholeFile(const std::filesystem::path &path);

} // namespace zovrek::native

#endif
