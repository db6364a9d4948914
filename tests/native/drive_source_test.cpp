#include "drive_source.h"
#include "native_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

using namespace zovrek::native;
using namespace zovrek::native::test;

namespace {

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(NativeCaptureSource, ReadsEveryDriveInFileNameOrderAndReportsEachBadFileOnce)
{
    TemporaryFolder folder;
    // Copied in reverse so that the order cannot come from the order of creation.
    for (auto it = std::rbegin(realDriveFiles); it != std::rend(realDriveFiles); ++it)
        folder.copy(fixtures / "smartctl" / *it, *it);
    folder.copy(fixtures / "native/handmade-open-failed.json", "handmade-open-failed.json");
    folder.copy(fixtures / "native/handmade-truncated.json", "handmade-truncated.json");
    folder.copy(fixtures / "native/handmade-lsblk.json", "lsblk.json");
    folder.copy(fixtures / "native/handmade-hardware-info.txt", "hardware-info.txt");

    std::ostringstream problems;
    DriveList list = readCaptureFolder(folder.path(), problems);

    std::vector<std::string> models;
    for (const auto &drive : list.drives)
        models.push_back(drive.model);
    EXPECT_EQ(models,
        (std::vector<std::string> { "ST3000DM001-1ER166", "WDC WD181KRYZ-01AGBB0", "CT250P2SSD8",
            "Samsung SSD 970 EVO 500GB", "PC300 NVMe SK hynix 256GB", "CT500MX500SSD1", "INTEL SSDSC2KB240G8",
            "KINGSTON SA400M8120G", "Samsung SSD 860 EVO 500GB" }));
    ASSERT_EQ(list.descriptions.size(), 9u);
    EXPECT_EQ(list.descriptions[0], "0:ST3000DM001-1ER166:3001 GB:/boot/efi /:[100/2500 GB]");
    EXPECT_EQ(list.descriptions[3], "3:Samsung SSD 970 EVO 500GB:500 GB:");
    // The 860 EVO's /dev/sda is the lsblk disk without serial: matched by path.
    EXPECT_EQ(list.descriptions[8], "8:Samsung SSD 860 EVO 500GB:500 GB:/mnt/backup_old:[100/465 GB]");

    auto lines = linesOf(problems.str());
    ASSERT_EQ(lines.size(), 2u) << problems.str();
    EXPECT_NE(lines[0].find("handmade-open-failed.json"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("/dev/sdz failed: No such device"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("handmade-truncated.json"), std::string::npos) << lines[1];
}

TEST(NativeCaptureSource, MissingFolderGivesNoDrivesAndOneLine)
{
    std::ostringstream problems;
    DriveList list = readCaptureFolder("/nonexistent/zovrek-capture", problems);
    EXPECT_TRUE(list.drives.empty());
    EXPECT_EQ(linesOf(problems.str()).size(), 1u) << problems.str();
}

TEST(NativeLiveSource, RunsSmartctlPerScannedDeviceWithItsType)
{
    TemporaryFolder folder;
    ScopedEnvironment log("FAKE_SMARTCTL_LOG", (folder.path() / "arguments.txt").string());
    std::ostringstream problems;
    DriveList list = readLiveSystem((fixtures / "native/fake-smartctl.sh").string(), problems);

    ASSERT_EQ(list.drives.size(), 2u) << problems.str();
    EXPECT_EQ(list.drives[0].serial, "Z501MAQ5");
    EXPECT_EQ(list.drives[1].serial, "S466NX0M776250H");
    EXPECT_EQ(list.descriptions[1], "1:Samsung SSD 970 EVO 500GB:500 GB:");
    auto media = std::find_if(list.drives[1].attributes.begin(), list.drives[1].attributes.end(),
        [](const auto &a) { return a.name == "Media and Data Integrity Errors"; });
    ASSERT_NE(media, list.drives[1].attributes.end());
    EXPECT_EQ(media->value, 7);

    auto lines = linesOf(problems.str());
    ASSERT_EQ(lines.size(), 2u) << problems.str();
    EXPECT_NE(lines[0].find("/dev/fake-gone"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("No such device"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("looks like an option"), std::string::npos) << lines[1];

    auto arguments = linesOf(readWholeFile(folder.path() / "arguments.txt").value_or(""));
    EXPECT_EQ(arguments,
        (std::vector<std::string> { "--scan-open --json", "--json -x -d sat /dev/fake-seagate",
            "--json -x -d sat /dev/fake-gone", "--json -x -d nvme /dev/fake-nvme" }));
}

TEST(NativeLiveSource, ScanWithoutDevicesKeyIsZeroDrivesNotAnError)
{
    std::ostringstream problems;
    DriveList list = readLiveSystem((fixtures / "native/fake-smartctl-no-devices.sh").string(), problems);
    EXPECT_TRUE(list.drives.empty());
    EXPECT_TRUE(list.descriptions.empty());
    EXPECT_EQ(problems.str(), "");
}

TEST(NativeLiveSource, MissingProgramIsOneLine)
{
    std::ostringstream problems;
    DriveList list = readLiveSystem("/nonexistent/smartctl", problems);
    EXPECT_TRUE(list.drives.empty());
    auto lines = linesOf(problems.str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("/nonexistent/smartctl"), std::string::npos);
}

TEST(NativeProcessRunner, ArgumentsReachTheProgramUntouchedAndExitStatusComesBack)
{
    ProcessResult result = runProcess({ "sh", "-c", "printf '%s|' \"$@\"; exit 3", "sh", "a b", "$(id)", ";x" });
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.output, "a b|$(id)|;x|");
}

} // namespace
