#include "drive_description.h"

#include <algorithm>

namespace zovrek::native {

namespace {

// Readers split at every colon, so a colon inside a piece would shift the pieces after it; the
// C interface ends a text at its first zero byte (JSON allows "\u0000"), which would drop them.
std::string piece(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == ':' || c == '\0'; }, '_');
    return text;
}

constexpr uint64_t bytesPerGigabyte = 1000000000;

} // namespace

std::string driveDescription(size_t index, const DriveReading &drive, const DriveVolumes &volumes)
{
    uint64_t gigabytes
        = drive.sizeBytes / bytesPerGigabyte + (drive.sizeBytes % bytesPerGigabyte >= bytesPerGigabyte / 2);
    std::string text = std::to_string(index) + ":" + piece(drive.model) + ":" + std::to_string(gigabytes)
        + " GB:" + piece(volumes.letters);
    if (volumes.mounted)
        text += ":[" + std::to_string(volumes.freeGigabytes) + "/" + std::to_string(volumes.totalGigabytes) + " GB]";
    return text;
}

} // namespace zovrek::native
