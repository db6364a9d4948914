// smartctl's and lsblk's JSON as the native drive library reads them. Both parsers run behind
// a C interface, so no exception may leave them; every reading they give must be one the
// records can carry.
#include "drive_source.h"
#include "fuzz_support.h"
#include "lsblk_volumes.h"
#include "smartctl_parser.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace zovrek::native;

namespace {

bool isHexText(const std::string &text)
{
    if (text.empty() || text.size() > 16)
        return false;
    if (text.size() > 1 && text.front() == '0')
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

void checkParsed(const ParsedDrive &parsed)
{
    fuzz::require(parsed.drive.has_value() == parsed.problem.empty(), "a drive comes without a problem, and only then");
    if (!parsed.drive)
        return;
    const DriveReading &drive = *parsed.drive;
    for (const SmartAttribute &attribute : drive.attributes) {
        fuzz::require(
            isHexText(attribute.raw), "raw value is upper-case hexadecimal without leading zeros", attribute.raw);
        fuzz::require(
            attribute.id >= 1 && attribute.id <= 255, "attribute id is a byte, not zero", std::to_string(attribute.id));
        if (drive.protocol == DriveProtocol::Nvme)
            fuzz::require(attribute.value >= 0 || attribute.name.find("Temperature") != std::string::npos,
                "an NVMe counter is never negative", attribute.name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    fuzz::noException("smartctl and lsblk parsing", [&] {
        const ParsedDrive recorded = parseSmartctlOutput(text);
        checkParsed(recorded);
        // The status of a run of smartctl, which wins over the one recorded in the output.
        const int processStatus = size > 0 ? data[size - 1] : 0;
        const ParsedDrive ran = parseSmartctlOutput(text, processStatus);
        checkParsed(ran);

        const std::vector<BlockDisk> disks = parseLsblk(text);
        for (const BlockDisk &disk : disks) {
            const DriveVolumes volumes = volumesOf(disk.serial, disk.path, disks);
            fuzz::require(volumes.mounted == !volumes.letters.empty(), "a disk has letters when it is mounted");
        }
        if (recorded.drive) {
            const DriveList list = describeDrives({ *recorded.drive }, text);
            fuzz::require(list.descriptions.size() == 1 && list.drives.size() == 1, "one description per drive");
        }
    });
    return 0;
}
