/*
 * Checks the one-line text that describes a drive: its number, model, size, mount points and free
 * over total space, joined by colons. A table of cases sends lsblk JSON through parseLsblk, lets
 * volumesOf pick the drive's volumes by serial or device path, and compares the whole string that
 * driveDescription makes of them. A separate test asks volumesOf alone whether a disk has
 * something mounted. Both use the same lsblk sample, so a change to it shifts the expected strings
 * of several cases.
 */
#include "drive_description.h"
#include "lsblk_volumes.h"

#include <gtest/gtest.h>

using namespace zovrek::native;

namespace {

// One disk with a boot partition, a root partition whose sizes come as strings (older lsblk),
// swap, and an unmounted partition; a second disk without serial with its own file system.
constexpr const char *lsblkText = R"({"blockdevices": [
  {"name": "sda", "path": "/dev/sda", "serial": "S3YZNB0KB00864E", "mountpoints": [null],
   "fsavail": null, "fssize": null, "children": [
     {"name": "sda1", "path": "/dev/sda1", "serial": null, "mountpoints": ["/boot/efi"],
      "fsavail": 530000000, "fssize": 536000000},
     {"name": "sda2", "path": "/dev/sda2", "serial": null, "mountpoints": ["/", "/snapshots"],
      "fsavail": "99900000000", "fssize": "464500000000"},
     {"name": "sda3", "path": "/dev/sda3", "serial": null, "mountpoints": ["[SWAP]"],
      "fsavail": null, "fssize": null},
     {"name": "sda4", "path": "/dev/sda4", "serial": null, "mountpoints": [null],
      "fsavail": null, "fssize": null}]},
  {"name": "sdb", "path": "/dev/sdb", "serial": null, "mountpoints": ["/mnt/c:backup"],
   "fsavail": 1999999999, "fssize": 3000000000},
  {"name": "sdc", "path": "/dev/sdc", "serial": "EMPTY-DISK", "mountpoints": [null],
   "fsavail": null, "fssize": null}
]})";

// The model is a std::string, unlike the other texts, because one case has a zero byte inside it,
// where a plain C string would end.
struct DescriptionCase {
    const char *name;
    size_t index;
    std::string model;
    const char *serial;
    const char *devicePath;
    uint64_t sizeBytes;
    const char *lsblk;
    const char *expected;
};

// GoogleTest finds this function by the parameter's type and prints the case name with a failure;
// without it the parameter would be shown as raw bytes.
void PrintTo(const DescriptionCase &c, std::ostream *os)
{
    *os << c.name;
}

class NativeDriveDescriptionTest : public testing::TestWithParam<DescriptionCase> { };

TEST_P(NativeDriveDescriptionTest, WritesThePieces)
{
    const auto &c = GetParam();
    DriveReading drive;
    drive.model = c.model;
    drive.serial = c.serial;
    drive.devicePath = c.devicePath;
    drive.sizeBytes = c.sizeBytes;
    // Some cases pass empty or cut-off JSON here. Parsing has to return normally even then, so
    // that the description is still written, just without volumes.
    auto disks = parseLsblk(c.lsblk);
    // A colon inside a model or mount point is expected as an underscore, since the colon
    // separates the pieces: "Vendor:Model" becomes "Vendor_Model".
    EXPECT_EQ(driveDescription(c.index, drive, volumesOf(drive.serial, drive.devicePath, disks)), c.expected);
}

// The strings hold two kinds of rounding. The drive size goes to the nearest 10^9 bytes:
// 499500000000 gives 500 GB, 499499999999 gives 499. Volume space is summed first and then cut:
// sdb's 1999999999 free bytes give 1, and sda's 530000000 + 99900000000 = 100430000000 give 100. A
// partition with two mount points, such as sda2, counts once; counted twice, the total would be
// 929 and not 465.
INSTANTIATE_TEST_SUITE_P(Cases, NativeDriveDescriptionTest,
    testing::Values(
        // Found by serial although the path differs; swap and unmounted partitions add nothing.
        DescriptionCase { "bySerial", 0, "Samsung SSD 860 EVO 500GB", "S3YZNB0KB00864E", "/dev/sdx", 500107862016,
            lsblkText, "0:Samsung SSD 860 EVO 500GB:500 GB:/boot/efi / /snapshots:[100/465 GB]" },
        DescriptionCase { "byPathWithColons", 3, "Vendor:Model", "", "/dev/sdb", 3000592982016, lsblkText,
            "3:Vendor_Model:3001 GB:/mnt/c_backup:[1/3 GB]" },
        DescriptionCase { "nothingMounted", 1, "CT250P2SSD8", "EMPTY-DISK", "/dev/sdc", 250059350016, lsblkText,
            "1:CT250P2SSD8:250 GB:" },
        DescriptionCase { "notInLsblk", 2, "WDC  WD10EZEX", "NOT-THERE", "/dev/sdz", 1000204886016, lsblkText,
            "2:WDC  WD10EZEX:1000 GB:" },
        DescriptionCase { "noLsblk", 0, "M", "S3YZNB0KB00864E", "/dev/sda", 499500000000, "", "0:M:500 GB:" },
        DescriptionCase { "malformedLsblk", 0, "M", "S3YZNB0KB00864E", "/dev/sda", 499499999999,
            R"({"blockdevices": [{"name": "sda", "children": [)", "0:M:499 GB:" },
        DescriptionCase { "oldLsblkSingleMountpoint", 0, "M", "X", "/dev/sda", 0,
            R"({"blockdevices": [{"name": "sda", "serial": "X", "mountpoint": "/data", "fsavail": "5000000000",
               "fssize": "10000000000"}]})",
            "0:M:0 GB:/data:[5/10 GB]" },
        // A serial of null in lsblk must not match a drive that has no serial either.
        DescriptionCase { "emptySerialFallsBackToPath", 0, "M", "", "/dev/sda", 1000000000, lsblkText,
            "0:M:1 GB:/boot/efi / /snapshots:[100/465 GB]" },
        // JSON's "\u0000" reads as a zero byte, where the C interface would end the description.
        DescriptionCase { "zeroBytes", 0, std::string("Samsung\0SSD", 11), "Z", "/dev/sdq", 500107862016,
            R"({"blockdevices": [{"name": "sdq", "serial": "Z", "mountpoints": ["/mnt/a\u0000b"],
               "fsavail": 5000000000, "fssize": 10000000000}]})",
            "0:Samsung_SSD:500 GB:/mnt/a_b:[5/10 GB]" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NativeLsblkVolumes, PieceCountMarksMountedOrNot)
{
    auto disks = parseLsblk(lsblkText);
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_TRUE(volumesOf("S3YZNB0KB00864E", "", disks).mounted);
    // This disk is in the list, but its one mount point is null, so being found is not enough to
    // count as mounted.
    EXPECT_FALSE(volumesOf("EMPTY-DISK", "", disks).mounted);
    // sdb has a null serial and a mounted file system. If an empty serial matched it, this would
    // be true.
    EXPECT_FALSE(volumesOf("", "", disks).mounted);
}

} // namespace
