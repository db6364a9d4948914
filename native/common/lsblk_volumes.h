// Mounted file systems of a drive, from `lsblk --json -b -o NAME,PATH,SERIAL,MOUNTPOINTS,FSAVAIL,FSSIZE`.
#ifndef ZOVREK_LSBLK_VOLUMES_H
#define ZOVREK_LSBLK_VOLUMES_H

#include <cstdint>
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

} // namespace zovrek::native

#endif
