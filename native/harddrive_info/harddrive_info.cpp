// libharddrive_info: the hardware text of GetDriveInfo.
#include "cdata_array.h"
#include "drive_source.h"
#include "hardware_facts.h"
#include "hardware_info_of_disks.h"

#include <iostream>
#include <limits.h>
#include <optional>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

using namespace zovrek::native;

// Gathers the machine's facts one by one and hands them to hardwareText. A fact that can't be read
// doesn't stop the others, so the text still comes out when sysinfo or gethostname fails or a file
// is missing.
std::string liveHardwareText(std::vector<std::string> serials)
{
    HardwareFacts facts;
    facts.serialNumbers = std::move(serials);
    struct sysinfo info { };
    // totalram counts units of mem_unit bytes, so the two are multiplied, in 64 bits because of
    // the cast: 4194304 units of 4096 bytes give 17179869184 bytes.
    if (sysinfo(&info) == 0)
        facts.memoryBytes = static_cast<uint64_t>(info.totalram) * info.mem_unit;
    CpuInfo cpu = parseCpuInfo(readWholeFile("/proc/cpuinfo").value_or(std::string()));
    facts.processorSpeed = cpu.speed;
    facts.processorName = cpu.modelName;
    // The buffer is zeroed and gethostname is told one byte less than its size, so the last byte
    // stays zero and ends the text even if a long name is cut.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        facts.hostName = host;
    facts.operatingSystem = prettyOsName(readWholeFile("/etc/os-release").value_or(std::string()));
    return hardwareText(facts);
}

// `knownSerials`: the user's disks' serial numbers from an lsblk run the caller already made.
std::string hardwareInformation(const std::optional<std::vector<std::string>> &knownSerials)
{
    // A recorded text wins over everything else, including serial numbers given by the caller.
    if (auto folder = captureFolderFromEnvironment()) {
        if (auto captured = readWholeFile(*folder / "hardware-info.txt"))
            return *captured;
    }
    // A capture folder without hardware-info.txt still supplies the serial numbers, through its
    // drive readings; the other facts come from this machine.
    if (captureFolderFromEnvironment()) {
        DriveList list = readDrives(std::cerr);
        std::vector<std::string> serials;
        for (const auto &drive : list.drives)
            serials.push_back(drive.serial);
        return liveHardwareText(std::move(serials));
    }
    // A present but empty list counts as known: no lsblk run follows.
    if (knownSerials)
        return liveHardwareText(*knownSerials);
    // The serial numbers come from lsblk: a smartctl pass here would read every drive again.
    return liveHardwareText(liveDiskSerials(lsblkProgramFromEnvironment()));
}

void writeHardwareInformation(const std::optional<std::vector<std::string>> &knownSerials, char *buffer, int32_t size)
{
    try {
        copyTextToBuffer(hardwareInformation(knownSerials), buffer, size);
    } catch (const std::exception &error) {
        std::cerr << "zovrek: reading the hardware facts failed: " << error.what() << '\n';
        // Writes without a check of its own: both callers have already refused a null buffer and a
        // size below 1.
        buffer[0] = '\0';
    }
}

} // namespace

extern "C" void GetDriveInfo(char *buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return;
    writeHardwareInformation(std::nullopt, buffer, size);
}

extern "C" void GetDriveInfoOfDisks(const char *const *serials, int32_t count, char *buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return;
    try {
        std::vector<std::string> known;
        // A null `serials` or a count of 0 or less leaves the list empty, and null entries are
        // skipped, so `known` can be shorter than `count`.
        for (int32_t i = 0; serials && i < count; ++i) {
            if (serials[i])
                known.emplace_back(serials[i]);
        }
        writeHardwareInformation(known, buffer, size);
    } catch (const std::exception &error) {
        std::cerr << "zovrek: reading the hardware facts failed: " << error.what() << '\n';
        buffer[0] = '\0';
    }
}
