// One drive as the drive libraries read it from smartctl, before it is turned into records.
#ifndef ZOVREK_DRIVE_READING_H
#define ZOVREK_DRIVE_READING_H

#include <cstdint>
#include <string>
#include <vector>

namespace zovrek::native {

enum class DriveProtocol { Ata, Nvme, Other };

struct SmartAttribute {
    std::string name;
    int32_t id = 0;
    int32_t value = 0;
    int32_t worst = 0;
    int32_t threshold = 0;
    std::string raw; // upper-case hexadecimal, "0" for zero
};

// The drive's own judgement, as smartctl reports it: the overall self-assessment, the ATA
// attributes at or below their threshold now or at some time before, and the NVMe
// critical-warning bits that are set (by name, in the failingNow list).
enum class SelfAssessment { Unknown, Passed, Failed };

struct DriveVerdict {
    SelfAssessment assessment = SelfAssessment::Unknown;
    std::vector<std::string> failingNow;
    std::vector<std::string> failedInPast;
};

struct DriveReading {
    std::string model;
    std::string serial;
    std::string devicePath;
    std::string kernelName; // the disk's name in the kernel ("sda", "nvme0n1"), "" when not known
    std::string firmware;
    std::string deviceType; // smartctl's `-d` type from the scan, "" without one
    uint64_t sizeBytes = 0;
    DriveProtocol protocol = DriveProtocol::Other;
    std::vector<SmartAttribute> attributes;
    DriveVerdict verdict;
    // What the drive is by its own report ("Nvme SSD", "HDD", "Sata SSD", "SSD"); empty when
    // the report does not say (an ATA drive without a rotation rate, an unknown protocol).
    std::string kind;
    // Why the drive has no S.M.A.R.T. data (a virtual disk, a USB bridge, no rights); empty
    // when it was read. Such a drive is listed with what lsblk knows and is not evaluated.
    std::string problem;
};

} // namespace zovrek::native

#endif
