/*
 * Checks how drives are read from a folder of captured smartctl output or by a live pass, and what
 * comes back: drives, descriptions, outcome and problem lines. Live tests replace smartctl and
 * lsblk with scripts that are steered by environment variables and can log their arguments, so a
 * test can tell which commands ran and in what order. Other tests take single parts: the drive
 * order, the process runner and the time-out setting. The environment belongs to the whole
 * process, so these tests must run one after another within it.
 */
#include "drive_source.h"
#include "native_test_support.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace zovrek::native;
using namespace zovrek::native::test;

namespace {

// A live pass against fake programs only: the test machine's own disks never take part.
ReadOptions fakeLsblk(const std::string &lsblkJson = "native/handmade-lsblk-no-disks.json")
{
    // The variable stays set after the return, so each live test calls this again to choose its
    // own lsblk answer. The call must come before the pass that runs the fake.
    setenv("FAKE_LSBLK_JSON", (fixtures / lsblkJson).c_str(), 1);
    ReadOptions options;
    options.lsblkProgram = (fixtures / "native/fake-lsblk.sh").string();
    return options;
}

// A final newline does not start another line: "a\n" gives one line and an empty text none. The
// number of lines can therefore be compared with the number of problems reported.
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
    // Neither this file nor the next is a smartctl answer. They must add no drive and no problem
    // line; lsblk.json supplies the volumes seen in the descriptions.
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
    // The text ends at the colon after the size, because no mounted volume was found for this
    // drive.
    EXPECT_EQ(list.descriptions[3], "3:Samsung SSD 970 EVO 500GB:500 GB:");
    // The 860 EVO's /dev/sda is the lsblk disk without serial: matched by path.
    EXPECT_EQ(list.descriptions[8], "8:Samsung SSD 860 EVO 500GB:500 GB:/mnt/backup_old:[100/465 GB]");

    // Two bad files give two lines, in file name order like the drives: "open-failed" sorts before
    // "truncated".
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
    DriveList list = readLiveSystem((fixtures / "native/fake-smartctl.sh").string(), problems, fakeLsblk());

    ASSERT_EQ(list.drives.size(), 2u) << problems.str();
    EXPECT_EQ(list.drives[0].serial, "Z501MAQ5");
    EXPECT_EQ(list.drives[1].serial, "S466NX0M776250H");
    // A device that failed takes no number. /dev/fake-gone is read between these two drives, yet
    // this one is number 1 and not 2.
    EXPECT_EQ(list.descriptions[1], "1:Samsung SSD 970 EVO 500GB:500 GB:");
    auto media = std::find_if(list.drives[1].attributes.begin(), list.drives[1].attributes.end(),
        [](const auto &a) { return a.name == "Media and Data Integrity Errors"; });
    // Fatal, because the next check reads through the iterator, which must not be the end.
    ASSERT_NE(media, list.drives[1].attributes.end());
    EXPECT_EQ(media->value, 7);

    auto lines = linesOf(problems.str());
    ASSERT_EQ(lines.size(), 2u) << problems.str();
    EXPECT_NE(lines[0].find("/dev/fake-gone"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("No such device"), std::string::npos) << lines[0];
    // A scanned name that looks like an option is reported and not handed to smartctl: the log
    // checked below has one scan and three reads, none of them for that name.
    EXPECT_NE(lines[1].find("looks like an option"), std::string::npos) << lines[1];

    auto arguments = linesOf(readWholeFile(folder.path() / "arguments.txt").value_or(""));
    EXPECT_EQ(arguments,
        (std::vector<std::string> { "--scan-open --json", "--json -x -d sat /dev/fake-seagate",
            "--json -x -d sat /dev/fake-gone", "--json -x -d nvme /dev/fake-nvme" }));
}

TEST(NativeLiveSource, ScanWithoutDevicesKeyIsZeroDrivesNotAnError)
{
    std::ostringstream problems;
    DriveList list = readLiveSystem((fixtures / "native/fake-smartctl-no-devices.sh").string(), problems, fakeLsblk());
    EXPECT_TRUE(list.drives.empty());
    EXPECT_TRUE(list.descriptions.empty());
    EXPECT_EQ(problems.str(), "");
    // The list is empty here just as it is when smartctl is missing. The outcome tells the two
    // apart: NoDisk for a scan that found nothing, NoSmartctl for a program that could not be run.
    EXPECT_EQ(list.outcome, PassOutcome::NoDisk);
}

TEST(NativeLiveSource, MissingProgramIsOneLine)
{
    std::ostringstream problems;
    DriveList list = readLiveSystem("/nonexistent/smartctl", problems, fakeLsblk());
    EXPECT_TRUE(list.drives.empty());
    auto lines = linesOf(problems.str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("/nonexistent/smartctl"), std::string::npos);
    EXPECT_EQ(list.outcome, PassOutcome::NoSmartctl);
}

TEST(NativeProcessRunner, ArgumentsReachTheProgramUntouchedAndExitStatusComesBack)
{
    // The word after the script becomes the shell's $0, so "$@" holds the last three. Had the
    // arguments passed through a further shell, "a b" would be split and $(id) would be run. Exit
    // status 3 is still an ordinary result: the program started, and its output is kept.
    ProcessResult result = runProcess({ "sh", "-c", "printf '%s|' \"$@\"; exit 3", "sh", "a b", "$(id)", ";x" });
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.output, "a b|$(id)|;x|");
}

struct OrderCase {
    const char *name;
    const char *lsblk;
    std::vector<std::string> expectedModels;
};

DriveReading readingOf(const char *model, const char *serial, const char *path)
{
    DriveReading drive;
    drive.model = model;
    drive.serial = serial;
    drive.devicePath = path;
    drive.attributes.push_back({ "Temperature", 194, 100, 100, 0, "1E" });
    return drive;
}

// The disk that holds "/" is listed first; the others keep smartctl's order, and the user's
// disks smartctl has no data for come after them.
TEST(NativeDriveOrder, TheDiskUnderRootComesFirst)
{
    // Each case starts from data, system, spare. The drive holding "/" moves to the front and the
    // rest close up behind it: with root on the third drive the result is spare, data, system,
    // whereas swapping first and third would give spare, system, data.
    const OrderCase cases[] = {
        { "root on the second drive (NVMe system, SATA data disk first in smartctl's order)",
            R"({"blockdevices":[
              {"name":"sda","path":"/dev/sda","serial":"DATA1","mountpoints":["/srv"]},
              {"name":"nvme0n1","path":"/dev/nvme0n1","serial":"SYS1","children":[
                {"name":"nvme0n1p1","mountpoints":["/boot/efi"]},{"name":"nvme0n1p2","mountpoints":["/"]}]}]})",
            { "system", "data", "spare" } },
        { "root on the first drive: order unchanged",
            R"({"blockdevices":[{"name":"sda","path":"/dev/sda","serial":"DATA1","mountpoints":["/"]}]})",
            { "data", "system", "spare" } },
        { "root on LVM inside a crypt device on the third drive",
            R"({"blockdevices":[{"name":"sdb","path":"/dev/sdb","serial":"SPARE1","children":[
              {"name":"sdb1","children":[{"name":"luks","children":[{"name":"vg-root","mountpoints":["/"]}]}]}]}]})",
            { "spare", "data", "system" } },
        { "root matched by device path when the serial is not given",
            R"({"blockdevices":[{"name":"nvme0n1","path":"/dev/nvme0n1","serial":null,"mountpoints":["/"]}]})",
            { "system", "data", "spare" } },
        { "root on a disk smartctl has no data for (a virtual disk)",
            R"({"blockdevices":[{"name":"vda","path":"/dev/vda","type":"disk","model":"virtual","size":1000,
              "children":[{"name":"vda1","mountpoints":["/"]}]}]})",
            { "virtual", "data", "system", "spare" } },
        { "no lsblk answer: smartctl's order", "", { "data", "system", "spare" } },
        { "root only on a mount point that merely starts with a slash",
            R"({"blockdevices":[{"name":"sdb","path":"/dev/sdb","serial":"SPARE1","mountpoints":["/home"]}]})",
            { "data", "system", "spare" } },
    };
    for (const auto &c : cases) {
        // Built anew in each round, because describeDrives takes the vector over by move.
        std::vector<DriveReading> drives { readingOf("data", "DATA1", "/dev/sda"),
            readingOf("system", "SYS1", "/dev/nvme0n1"), readingOf("spare", "SPARE1", "/dev/sdb") };
        DriveList list = describeDrives(std::move(drives), c.lsblk);
        std::vector<std::string> models;
        for (const auto &drive : list.drives)
            models.push_back(drive.model);
        EXPECT_EQ(models, c.expectedModels) << c.name;
        ASSERT_EQ(list.descriptions.size(), list.drives.size()) << c.name;
        // The number before the first colon must equal the position in the final list, so
        // numbering has to happen after the root drive has moved.
        for (size_t i = 0; i < list.descriptions.size(); ++i)
            EXPECT_EQ(list.descriptions[i].substr(0, list.descriptions[i].find(':')), std::to_string(i)) << c.name;
    }
}

TEST(NativeDriveOrder, CaptureFolderLsblkDecidesTheSystemDriveAndListsDisksWithoutData)
{
    TemporaryFolder folder;
    folder.copy(fixtures / "smartctl/ssd-samsung-860evo.json", "a.json");
    folder.copy(fixtures / "native/handmade-lsblk-live.json", "lsblk.json");
    std::ostringstream problems;
    DriveList list = readCaptureFolder(folder.path(), problems);
    // The folder has one smartctl answer; the other four drives are disks known from lsblk alone.
    ASSERT_EQ(list.drives.size(), 5u) << problems.str();
    // vda holds "/": first, with what lsblk knows and no data.
    EXPECT_EQ(list.descriptions[0], "0:vda:21 GB:/:[15/21 GB]");
    // A filled problem text marks a drive that is listed without data; it is empty for a drive
    // that was read, as checked two lines further on.
    EXPECT_FALSE(list.drives[0].problem.empty());
    EXPECT_EQ(list.descriptions[1], "1:Samsung SSD 860 EVO 500GB:500 GB:/data:[200/490 GB]");
    EXPECT_TRUE(list.drives[1].problem.empty());
    // zram, loop, the empty card reader and the optical drive are no disks a user owns.
    for (const auto &drive : list.drives) {
        // Searched for as part of the path, so a zram device of whatever number is caught.
        EXPECT_EQ(drive.devicePath.find("zram"), std::string::npos);
        EXPECT_NE(drive.devicePath, "/dev/loop0");
        EXPECT_NE(drive.devicePath, "/dev/sdz");
        EXPECT_NE(drive.devicePath, "/dev/sr0");
    }
    // One drive with data is enough for this outcome, even though others in the list have none.
    EXPECT_EQ(list.outcome, PassOutcome::DrivesRead);
}

// Every bad answer ends with the other drives shown and one line naming the device.
TEST(NativeLiveSource, BadAnswersLeaveOneLineEachAndTheOtherDrivesShown)
{
    TemporaryFolder folder;
    ScopedEnvironment plan("FAKE_SMARTCTL_PLAN", (fixtures / "native/handmade-plan-bad-input.txt").string());
    ScopedEnvironment log("FAKE_SMARTCTL_LOG", (folder.path() / "arguments.txt").string());
    ReadOptions options = fakeLsblk("native/handmade-lsblk-live.json");
    // One device in the plan hangs until it is cut off, so this limit is time the test really
    // spends. The value also appears in the expected problem line.
    options.timeout = std::chrono::milliseconds(1500);
    std::ostringstream problems;
    const auto started = std::chrono::steady_clock::now();
    DriveList list = readLiveSystem((fixtures / "native/fake-smartctl-plan.sh").string(), problems, options);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(30)); // the hanging read was cut off, not waited for

    std::vector<std::string> described;
    for (const auto &description : list.descriptions)
        described.push_back(description);
    EXPECT_EQ(described,
        (std::vector<std::string> { "0:vda:21 GB:/:[15/21 GB]", "1:Samsung SSD 860 EVO 500GB:500 GB:/data:[200/490 GB]",
            "2:PC300 NVMe SK hynix 256GB:256 GB:", "3:KINGSTON SA400M8120G:120 GB:",
            // Three drives share the serial "REDACTED": each finds its disk by device path.
            "4:WDC WD181KRYZ-01AGBB0:18000 GB:/mnt/wdc:[9000/18000 GB]",
            "5:INTEL SSDSC2KB240G8:240 GB:/mnt/intel:[100/235 GB]", "6:ST1000DM010-2EP1:1000 GB:" }))
        << problems.str();
    // Seven is five drives that answered plus two listed without data: vda and the
    // ST1000DM010-2EP1.
    ASSERT_EQ(list.drives.size(), 7u);
    EXPECT_FALSE(list.drives[2].attributes.empty()); // exit bit 2 (a command failed) keeps the data
    // A disk that lsblk knows stays listed when smartctl fails on it, and carries the reason as
    // its problem.
    EXPECT_NE(list.drives[6].problem.find("No such device"), std::string::npos) << list.drives[6].problem;

    auto lines = linesOf(problems.str());
    // The pairs stand in the order in which the lines must appear. /dev/sdg is absent because it
    // answered.
    const char *expected[][2] = {
        { "/dev/sdb", "no answer within 1500 ms" },
        { "/dev/sdc", "signal 9" },
        { "/dev/sdd", "not valid JSON" },
        { "/dev/sde", "could not open the device" },
        { "/dev/sdf", "did not accept the command line" },
        { "/dev/sdh", "No such device" },
    };
    ASSERT_EQ(lines.size(), std::size(expected)) << problems.str();
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find(expected[i][0]), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find(expected[i][1]), std::string::npos) << lines[i];
    }
    // One scan and one read per device: nothing is read twice.
    EXPECT_EQ(linesOf(readWholeFile(folder.path() / "arguments.txt").value_or("")).size(), 12u);
}

TEST(NativeLiveSource, LsblkMissingOrFailingIsOneLineAndTheDrivesStay)
{
    ScopedEnvironment plan("FAKE_SMARTCTL_PLAN", (fixtures / "native/handmade-plan-bad-input.txt").string());
    for (const char *lsblk : { "/nonexistent/lsblk", "fails" }) {
        ReadOptions options = fakeLsblk();
        // Has to follow fakeLsblk(), which has just set the variable. The word "fails" in the loop
        // is not a path: it selects the normal fake in this failing state.
        unsetenv("FAKE_LSBLK_JSON"); // the fake then fails with status 32
        if (std::string(lsblk) != "fails")
            options.lsblkProgram = lsblk;
        // The plan includes the device that hangs, and it is waited for in both rounds, so the
        // limit is kept short.
        options.timeout = std::chrono::milliseconds(300);
        std::ostringstream problems;
        DriveList list = readLiveSystem((fixtures / "native/fake-smartctl-plan.sh").string(), problems, options);
        EXPECT_EQ(list.drives.size(), 5u) << problems.str(); // sda, sdg, sdi, sdj, sdk
        auto lines = linesOf(problems.str());
        // Counts only the lines that mention lsblk, because the bad devices of the same plan add
        // their own lines to the text.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                      [](const std::string &line) { return line.find("lsblk") != std::string::npos; }),
            1)
            << problems.str();
    }
}

// Asked not to wake sleeping disks, smartctl gets `-n standby`; a disk found asleep keeps
// its last reading, or, without one, is left out until the next pass.
TEST(NativeLiveSource, ASleepingDiskIsNotWokenAndKeepsItsLastReading)
{
    TemporaryFolder folder;
    {
        // The inner scope closes the file, which writes it out before the fake reads it.
        std::ofstream plan(folder.path() / "plan.txt");
        plan << "/dev/sda answer ../smartctl/ssd-samsung-860evo.json 0\n"
             << "/dev/sdi standby ../smartctl/ssd-kingston-sa400.json 0\n";
    }
    ScopedEnvironment plan("FAKE_SMARTCTL_PLAN", (folder.path() / "plan.txt").string());
    ScopedEnvironment log("FAKE_SMARTCTL_LOG", (folder.path() / "arguments.txt").string());
    const std::string smartctl = (fixtures / "native/fake-smartctl-plan.sh").string();

    ReadOptions awake = fakeLsblk();
    std::ostringstream ignored;
    // Without the request to leave sleepers alone, even the device planned as "standby" answers,
    // which supplies the reading kept for later.
    DriveList first = readLiveSystem(smartctl, ignored, awake);
    ASSERT_EQ(first.drives.size(), 2u);
    // Keyed by device path, which is how a sleeping disk is matched to its earlier reading.
    std::map<std::string, DriveReading> last;
    for (const auto &drive : first.drives)
        last[drive.devicePath] = drive;

    ReadOptions asleep = fakeLsblk();
    asleep.leaveSleepersAsleep = true;
    std::ostringstream noLastReading;
    DriveList without = readLiveSystem(smartctl, noLastReading, asleep);
    // With no earlier reading to fall back on, the sleeping disk is left out and one line says so.
    ASSERT_EQ(without.drives.size(), 1u);
    EXPECT_EQ(linesOf(noLastReading.str()).size(), 1u) << noLastReading.str();

    // The options hold a pointer to the map, so the map must live until the pass is over.
    asleep.lastReadings = &last;
    std::ostringstream kept;
    DriveList with = readLiveSystem(smartctl, kept, asleep);
    ASSERT_EQ(with.drives.size(), 2u);
    EXPECT_EQ(with.drives[1].model, "KINGSTON SA400M8120G");
    EXPECT_EQ(with.drives[1].attributes.size(), first.drives[1].attributes.size());
    // The line about the sleeping disk is written even when its last reading fills the gap.
    EXPECT_EQ(linesOf(kept.str()).size(), 1u) << kept.str();

    auto arguments = linesOf(readWholeFile(folder.path() / "arguments.txt").value_or(""));
    // Three passes of one scan and two reads make nine lines. Indexes 2, 5 and 8 are therefore the
    // reads of /dev/sdi, the first without "-n standby" and the later two with it.
    ASSERT_EQ(arguments.size(), 9u);
    EXPECT_EQ(arguments[2], "--json -x -d sat /dev/sdi");
    EXPECT_EQ(arguments[5], "--json -x -n standby -d sat /dev/sdi");
    EXPECT_EQ(arguments[8], "--json -x -n standby -d sat /dev/sdi");
}

TEST(NativeLiveSource, WithoutRightsThePassSaysSo)
{
    TemporaryFolder folder;
    {
        std::ofstream plan(folder.path() / "plan.txt");
        plan << "/dev/sda answer handmade-permission-denied.json 2\n";
    }
    ScopedEnvironment plan("FAKE_SMARTCTL_PLAN", (folder.path() / "plan.txt").string());
    std::ostringstream problems;
    DriveList list = readLiveSystem(
        (fixtures / "native/fake-smartctl-plan.sh").string(), problems, fakeLsblk("native/handmade-lsblk-live.json"));
    // The outcome stays NoRights although the list is not empty: disks known from lsblk do not
    // count as drives read.
    EXPECT_EQ(list.outcome, PassOutcome::NoRights);
    // lsblk still knows the disks: each is listed, none with data.
    EXPECT_FALSE(list.drives.empty());
    for (const auto &drive : list.drives)
        EXPECT_FALSE(drive.problem.empty()) << drive.model;
}

TEST(NativeProcessRunner, AProgramThatHangsIsKilledWithWhatItStarted)
{
    const auto started = std::chrono::steady_clock::now();
    // The shell leaves a background child that shares its output. Killing the shell alone would
    // leave that output open for up to 600 seconds, so the whole group of processes has to go.
    ProcessResult result = runProcess({ "sh", "-c", "sleep 600 & sleep 600" }, std::chrono::milliseconds(200));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_TRUE(result.timedOut);
    // There is no exit status of its own to report after the kill, so -1 stands in its place and
    // the failure text gives the reason.
    EXPECT_EQ(result.exitStatus, -1);
    EXPECT_NE(result.failure.find("no answer within 200 ms"), std::string::npos) << result.failure;
}

// A program that answers in full and ends, leaving a child that holds its output open: the
// answer is read when the program ends, not at the time-out, and the child goes with it.
TEST(NativeProcessRunner, AnAnswerIsReadWhenTheProgramEndsWhateverItsChildrenDo)
{
    // A writable array, because mkstemp replaces the X characters in place. The descriptor is
    // closed straight away, since the shell opens the file by name.
    char pidFile[] = "/tmp/zovrek-child-XXXXXX";
    const int fd = mkstemp(pidFile);
    ASSERT_GE(fd, 0);
    close(fd);
    const auto started = std::chrono::steady_clock::now();
    // $! is the process number of the background sleep, written to the file passed as $1. The
    // sleep inherits the output, so waiting for the output to close would last until the 20-second
    // limit; the 10-second bound below tells the two ways of ending apart.
    ProcessResult result
        = runProcess({ "sh", "-c", "sleep 600 & echo $! > \"$1\"; printf '{\"answer\": 1}'; exit 0", "sh", pidFile },
            std::chrono::milliseconds(20000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "waited for the time-out";
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.failure;
    EXPECT_EQ(result.output, "{\"answer\": 1}");
    std::ifstream in(pidFile);
    pid_t child = 0;
    in >> child;
    // Removed before the assertion, which would otherwise return early and leave the file behind.
    // The number stays 0 or is set to 0 if the file held none.
    unlink(pidFile);
    ASSERT_GT(child, 0);
    // Killed; reaped by init once this test's process is not its parent.
    bool gone = false;
    // Polls up to 200 times with 10 ms between, about two seconds, because a killed process may
    // take a moment to disappear.
    for (int i = 0; i < 200 && !gone; ++i) {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The program name stands in parentheses and may itself contain spaces or parentheses, so
        // the last one is searched for. In "123 (sleep) Z 1" the state letter is two characters
        // after it.
        const size_t close = text.rfind(')');
        // A stat file that cannot be opened means the process is gone; state Z means it was killed
        // and waits to be reaped. Both count as ended.
        gone = !stat || (close != std::string::npos && text.size() > close + 2 && text[close + 2] == 'Z');
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "the child " << child << " is still running";
}

// A time-out setting is a whole number of milliseconds from 1 to an hour; anything else keeps
// the default, with one line saying so.
TEST(NativeLiveSource, ATimeOutSettingOutOfItsRangeKeepsTheDefault)
{
    // The limits are tried from both sides: 1 and 3600000 are taken, 0 and 3600001 are not. The
    // long numbers are the largest 64-bit value and one too big for 64 bits. " 5" and "+5" are
    // refused although common number parsers accept them, so the text must consist of digits
    // alone.
    const struct {
        const char *text;
        long long expected;
    } cases[] = { { "1500", 1500 }, { "1", 1 }, { "3600000", 3600000 }, { "0", 60000 }, { "-5", 60000 },
        { "3600001", 60000 }, { "9223372036854775807", 60000 }, { "99999999999999999999", 60000 }, { "1.5", 60000 },
        { " 5", 60000 }, { "+5", 60000 }, { "abc", 60000 } };
    for (const auto &c : cases) {
        setenv("ZOVREK_SMARTCTL_TIMEOUT_MS", c.text, 1);
        std::ostringstream problems;
        EXPECT_EQ(smartctlTimeoutFromEnvironment(&problems).count(), c.expected) << c.text;
        // An expected 60000 doubles as the sign that the setting was refused, so a case for an
        // accepted "60000" would wrongly demand a problem line here.
        EXPECT_EQ(linesOf(problems.str()).size(), c.expected == 60000 ? 1u : 0u) << c.text << ": " << problems.str();
    }
    // Cleared so that later tests in this process do not inherit the last bad value.
    unsetenv("ZOVREK_SMARTCTL_TIMEOUT_MS");
}

} // namespace
