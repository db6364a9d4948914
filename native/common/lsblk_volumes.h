// The disks of the machine and their mounted file systems, from
// `lsblk --json -b -o NAME,PATH,TYPE,MODEL,SERIAL,SIZE,MOUNTPOINTS,FSAVAIL,FSSIZE`.
#ifndef ZOVREK_LSBLK_VOLUMES_H
#define ZOVREK_LSBLK_VOLUMES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zovrek::native {

struct BlockFileSystem {
    std::vector<std::string> mountPoints;
    uint64_t availableBytes = 0;
    uint64_t sizeBytes = 0;
};

struct BlockDisk {
    std::string name;
    std::string path;
    std::string serial;
    std::vector<BlockFileSystem> fileSystems; // the disk's own and its partitions', mounted ones only
    std::string type; // "disk", "loop", "rom" ...; empty when lsblk did not say
    std::string model;
    std::optional<uint64_t> sizeBytes; // none when lsblk did not say
    bool holdsRoot = false; // "/" is mounted from the disk or from one of its partitions
};

struct DriveVolumes {
    std::string letters; // mount points joined by single blanks
    uint64_t freeGigabytes = 0;
    uint64_t totalGigabytes = 0;
    bool mounted = false;
};

// Malformed text gives no disks: a drive then simply shows no volumes.
std::vector<BlockDisk> parseLsblk(std::string_view text);

// Finds the drive's disk by serial number, else by device path.
DriveVolumes volumesOf(std::string_view serial, std::string_view devicePath, const std::vector<BlockDisk> &disks);
DriveVolumes volumesOf(const BlockDisk &disk);

// A disk a user owns: not a compressed-memory, loop, RAM or optical device, and not empty.
bool isUserDisk(const BlockDisk &disk);

// The index in `disks` of the disk a drive sits on: by serial number where that number names
// one drive and one disk only, else by device path.
std::optional<size_t> diskOf(std::string_view serial, std::string_view devicePath, size_t drivesWithThisSerial,
    const std::vector<BlockDisk> &disks);

} // namespace zovrek::native

#endif
