// The dashboard figures read from the attributes by the drive library's names, whatever the
// maker keeps them under.
#include "metrics/drive_counters.h"

#include <gtest/gtest.h>

namespace {

using Figure = std::optional<double> metrics::DriveMetrics::*;

// One row feeds a single attribute to a fresh drive and names the figure to look at through a
// pointer to member, so one loop can check them all. An empty expected means the figure must stay
// unset.
struct Case {
    const char *what;
    bool nvme;
    const char *name;
    int value;
    std::optional<double> raw;
    Figure figure;
    std::optional<double> expected;
};

TEST(DriveCounters, EachFigureFromItsAttribute)
{
    using D = metrics::DriveMetrics;
    // The rows also fix which number a figure is taken from. The Samsung and Kingston rows give
    // life left in the normalized value, so 81 becomes (100 - 81) / 100 = 0.19 and the raw 361
    // plays no part. The Crucial row takes its raw 17 as 0.17 although the value says 100, and a
    // raw 255 percent is capped at 1.
    const Case cases[] = {
        { "ATA power-on hours", false, "Power-On Hours", 97, 8244, &D::powerOnSeconds, 8244.0 * 3600 },
        { "NVMe power-on hours", true, "Power On Hours", 0, 1200, &D::powerOnSeconds, 1200.0 * 3600 },
        { "reallocated sectors", false, "Reallocated Sectors Count", 100, 1975, &D::reallocatedSectors, 1975 },
        { "pending sectors", false, "Current Pending Sector Count", 69, 1640, &D::pendingSectors, 1640 },
        { "Crucial's pending ECC count is no pending sector", false, "Current Pending ECC Count", 100, 1,
            &D::pendingSectors, std::nullopt },
        { "reported uncorrectable", false, "Reported Uncorrectable Errors", 89, 11, &D::uncorrectableErrors, 11 },
        { "offline uncorrectable", false, "Uncorrectable Sector Count", 90, 1640, &D::uncorrectableErrors, 1640 },
        { "NVMe media errors", true, "Media and Data Integrity Errors", 0, 8, &D::mediaErrors, 8 },
        { "NVMe percentage used", true, "Percentage Used", 0, 5, &D::lifeUsedRatio, 0.05 },
        { "NVMe past its rated life", true, "Percentage Used", 0, 255, &D::lifeUsedRatio, 1 },
        { "Samsung wear levelling, 81 left", false, "Wear Leveling Count", 81, 361, &D::lifeUsedRatio, 0.19 },
        { "Kingston life left", false, "SSD Life Left", 98, 0, &D::lifeUsedRatio, 0.02 },
        { "Crucial lifetime used", false, "Percent Lifetime Used", 100, 17, &D::lifeUsedRatio, 0.17 },
        { "an ATA name on an NVMe drive counts nothing", true, "Reallocated Sectors Count", 100, 3,
            &D::reallocatedSectors, std::nullopt },
        { "an NVMe name on an ATA drive counts nothing", false, "Percentage Used", 100, 5, &D::lifeUsedRatio,
            std::nullopt },
        { "a raw text that is no number", false, "Reallocated Sectors Count", 100, std::nullopt, &D::reallocatedSectors,
            std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        metrics::DriveMetrics drive { .nvme = c.nvme };
        // The id is 1 in each row, so a figure can be found by the attribute's name alone.
        drive.attributes.push_back({ .id = 1, .name = c.name, .value = c.value, .worst = c.value, .raw = c.raw });
        metrics::deriveCounters(drive);
        if (c.expected) {
            // An unset figure becomes -1, which no row expects, so it fails here instead of being
            // read while empty. The tolerance allows for rounding in ratios such as 0.19.
            EXPECT_NEAR((drive.*c.figure).value_or(-1), *c.expected, 1e-9);
        } else {
            EXPECT_EQ(drive.*c.figure, std::nullopt);
        }
    }
}

// A drive with both 187 and 198, as the Seagate fixture has: the reported errors win, and a
// figure the drive has no attribute for stays empty.
TEST(DriveCounters, TheFirstSourceWinsAndMissingFiguresStayEmpty)
{
    metrics::DriveMetrics drive;
    // 198 goes in ahead of 187, so taking the first match in the drive's own order would give 1640
    // instead of 11.
    drive.attributes.push_back({ .id = 198, .name = "Uncorrectable Sector Count", .raw = 1640 });
    drive.attributes.push_back({ .id = 187, .name = "Reported Uncorrectable Errors", .raw = 11 });
    metrics::deriveCounters(drive);
    EXPECT_EQ(drive.uncorrectableErrors, 11);
    EXPECT_EQ(drive.reallocatedSectors, std::nullopt);
    EXPECT_EQ(drive.lifeUsedRatio, std::nullopt);
    EXPECT_EQ(drive.powerOnSeconds, std::nullopt);
}

} // namespace
