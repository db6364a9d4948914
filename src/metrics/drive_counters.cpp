#include "drive_counters.h"

#include <algorithm>
#include <string_view>

namespace metrics {
namespace {

enum class Reading {
    Raw, // the raw value as it is
    HoursAsSeconds, // a raw count of hours
    RemainingPercentAsUsedRatio, // a normalized value that counts the life left from 100 down
    UsedPercentAsRatio, // a raw percentage of the life used
};

struct Source {
    bool nvme; // an entry of the NVMe health log, else an ATA attribute
    std::string_view name;
    std::optional<double> DriveMetrics::*figure;
    Reading reading;
};

// Earlier entries win: a drive that has both of two sources of one figure shows the first.
// The ATA names are the drive library's, which already tell a maker's wear attribute from an
// unrelated one under the same id.
constexpr Source sources[] = {
    { false, "Power-On Hours", &DriveMetrics::powerOnSeconds, Reading::HoursAsSeconds },
    { true, "Power On Hours", &DriveMetrics::powerOnSeconds, Reading::HoursAsSeconds },
    { false, "Reallocated Sectors Count", &DriveMetrics::reallocatedSectors, Reading::Raw },
    { false, "Current Pending Sector Count", &DriveMetrics::pendingSectors, Reading::Raw },
    { false, "Reported Uncorrectable Errors", &DriveMetrics::uncorrectableErrors, Reading::Raw },
    { false, "Uncorrectable Error Count", &DriveMetrics::uncorrectableErrors, Reading::Raw },
    { false, "Uncorrectable Sector Count", &DriveMetrics::uncorrectableErrors, Reading::Raw },
    { true, "Media and Data Integrity Errors", &DriveMetrics::mediaErrors, Reading::Raw },
    { true, "Percentage Used", &DriveMetrics::lifeUsedRatio, Reading::UsedPercentAsRatio },
    { false, "Percent Lifetime Used", &DriveMetrics::lifeUsedRatio, Reading::UsedPercentAsRatio },
    { false, "Wear Leveling Count", &DriveMetrics::lifeUsedRatio, Reading::RemainingPercentAsUsedRatio },
    { false, "SSD Life Left", &DriveMetrics::lifeUsedRatio, Reading::RemainingPercentAsUsedRatio },
    { false, "Remaining Life Percentage", &DriveMetrics::lifeUsedRatio, Reading::RemainingPercentAsUsedRatio },
};

std::optional<double> read(const AttributeMetrics &attribute, Reading reading)
{
    switch (reading) {
    case Reading::Raw:
        return attribute.raw;
    case Reading::HoursAsSeconds:
        if (attribute.raw)
            return *attribute.raw * 3600;
        return std::nullopt;
    case Reading::RemainingPercentAsUsedRatio:
        return std::clamp((100.0 - attribute.value) / 100.0, 0.0, 1.0);
    case Reading::UsedPercentAsRatio:
        // NVMe lets the figure run past 100 once the rated life is spent.
        if (attribute.raw)
            return std::clamp(*attribute.raw / 100.0, 0.0, 1.0);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

void deriveCounters(DriveMetrics &drive)
{
    for (const Source &source : sources) {
        std::optional<double> &figure = drive.*source.figure;
        if (source.nvme != drive.nvme || figure)
            continue;
        const auto found = std::find_if(drive.attributes.begin(), drive.attributes.end(),
            [&source](const AttributeMetrics &attribute) { return attribute.name == source.name; });
        if (found != drive.attributes.end())
            figure = read(*found, source.reading);
    }
}

} // namespace metrics
