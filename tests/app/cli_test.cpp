#include "app/cli.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

struct ParseCase {
    QStringList arguments;
    int expectedIndex; // index of the alternative in cli::Command
    bool json = false;
};

TEST(ParseCommandLine, RecognisesCommandsAndRejectsTheRest)
{
    const ParseCase cases[] = {
        { {}, 0 },
        { { "--help" }, 1 },
        { { "-h" }, 1 },
        { { "--version" }, 2 },
        { { "status" }, 3, false },
        { { "status", "--json" }, 3, true },
        { { "status", "--json", "--json" }, 4 },
        { { "status", "--xml" }, 4 },
        { { "--help", "status" }, 4 },
        { { "--version", "x" }, 4 },
        { { "frobnicate" }, 4 },
        { { "--json" }, 4 },
        { { "collect" }, 5 },
        { { "collect", "now" }, 4 },
        { { "report", "smart", "--output", "a.pdf" }, 6 },
        { { "report", "computer", "--paper", "Letter", "--landscape", "--output", "a.pdf" }, 6 },
        { { "report", "smart" }, 4 }, // no output
        { { "report", "smart", "--paper", "A3", "--output", "a.pdf" }, 4 }, // unknown paper
        { { "report", "smart", "--output" }, 4 },
        { { "report", "smart", "--landscape", "--landscape", "--output", "a.pdf" }, 4 },
        { { "report", "disks", "--output", "a.pdf" }, 4 },
    };
    for (const ParseCase &c : cases) {
        const cli::Command command = cli::parseCommandLine(c.arguments);
        EXPECT_EQ(command.index(), static_cast<size_t>(c.expectedIndex)) << c.arguments.join(' ').toStdString();
        if (const auto *status = std::get_if<cli::Status>(&command))
            EXPECT_EQ(status->json, c.json);
    }
}

struct ZovrekRun {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

ZovrekRun runZovrek(const QStringList &arguments, const QString &capture, const QString &programData = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZOVREK_SMART_CAPTURE"), capture);
    if (!programData.isEmpty())
        environment.insert(QStringLiteral("PROGRAMDATA"), programData);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), arguments);
    process.waitForFinished(60000);
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

struct ExpectedDrive {
    const char *model;
    double health;
    const char *type;
    const char *temperature;
};

// The nine real drives, in file-name order. The drive type carries over from drive to
// drive, so the MX500 and the Intel SSD (no type-telling attribute) inherit "Nvme SSD".
TEST(StatusCommand, EvaluatesEveryFixtureDriveInLibraryOrder)
{
    const ExpectedDrive expected[] = {
        { "ST3000DM001-1ER166", 1, "HDD", "37" }, // 1640 offline-uncorrectable sectors
        { "WDC WD181KRYZ-01AGBB0", 100, "HDD", "49" }, { "CT250P2SSD8", 99, "Nvme SSD", "26" }, // 10147 power-on hours
        { "Samsung SSD 970 EVO 500GB", 90, "Nvme SSD", "35" }, // media errors, spare 99, 3 % used
        { "PC300 NVMe SK hynix 256GB", 98, "Nvme SSD", "30" },
        { "CT500MX500SSD1", 83, "Nvme SSD", "31" }, // 202: 83 % life left
        { "INTEL SSDSC2KB240G8", 100 - (1 + 40786 / 10000.0) - 12, "Nvme SSD", "20" }, // 233: 88 % life left
        { "KINGSTON SA400M8120G", 98, "Sata SSD", "38" }, // SSD Life Left 98
        { "Samsung SSD 860 EVO 500GB", 80, "Sata SSD", "36" }, // wear leveling 81, 14551 hours
    };
    const ZovrekRun run = runZovrek({ "status", "--json" }, QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto drives = nlohmann::json::parse(run.out.toStdString());
    ASSERT_EQ(drives.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto &drive = drives[i];
        SCOPED_TRACE(expected[i].model);
        EXPECT_EQ(drive["model"], expected[i].model);
        EXPECT_EQ(drive["disk"], std::to_string(i));
        EXPECT_NEAR(drive["health"].get<double>(), expected[i].health, 1e-9);
        EXPECT_EQ(drive["type"], expected[i].type);
        EXPECT_EQ(drive["temperature"], expected[i].temperature);
        EXPECT_FALSE(drive["attributes"].empty());
        EXPECT_TRUE(drive["attributes"][0]["id"].is_number());
        EXPECT_TRUE(drive["attributes"][0]["raw"].is_string());
        EXPECT_EQ(drive["verdict"], "passed"); // every one of these drives passes its own test
        EXPECT_EQ(drive["failing"], nlohmann::json::array());
    }
    EXPECT_NE(drives[0]["issues"].get<std::string>().find("Uncorrectable Sector Count is having an Issue"),
        std::string::npos);
    EXPECT_NE(drives[3]["issues"].get<std::string>().find("Media and Data Integrity Errors is having an Issue"),
        std::string::npos);
    EXPECT_EQ(drives[1]["issues"].get<std::string>().rfind("There are no issues with your drive.", 0), 0u);
}

// The drive's own verdict beside the health: a disk failing on attribute 5, an NVMe drive with
// a critical-warning bit set, a drive that passes and one that gives no verdict.
TEST(StatusCommand, GivesEachDrivesOwnVerdict)
{
    QTemporaryDir capture;
    const QString handEdited = QStringLiteral(ZOVREK_FIXTURES "/smartctl-hand-edited/");
    ASSERT_TRUE(QFile::copy(handEdited + "hdd-wdc-wd181kryz-hand-edited-failed-on-5.json", capture.filePath("a.json")));
    ASSERT_TRUE(
        QFile::copy(handEdited + "nvme-crucial-p2-hand-edited-critical-warning-4.json", capture.filePath("b.json")));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(ZOVREK_FIXTURES "/smartctl/ssd-samsung-860evo.json"), capture.filePath("c.json")));
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(ZOVREK_FIXTURES "/native/handmade-unknown-device-type.json"), capture.filePath("d.json")));

    const ZovrekRun run = runZovrek({ "status", "--json" }, capture.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto drives = nlohmann::json::parse(run.out.toStdString());
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_EQ(drives[0]["verdict"], "failed");
    EXPECT_EQ(drives[0]["failing"], nlohmann::json::array({ "Reallocated Sectors Count" }));
    EXPECT_EQ(drives[0]["health"], 1.0); // 1975 reallocated sectors deduct what 999 deduct
    EXPECT_EQ(drives[1]["verdict"], "failed");
    EXPECT_EQ(drives[1]["failing"], nlohmann::json::array({ "Reliability Degraded" }));
    EXPECT_EQ(drives[2]["verdict"], "passed");
    EXPECT_EQ(drives[2]["failing"], nlohmann::json::array());
    EXPECT_EQ(drives[3]["verdict"], "unknown");
    // Beside the health figure, never folded into the Part's issue text.
    EXPECT_EQ(drives[0]["issues"].get<std::string>().find("verdict"), std::string::npos);

    const ZovrekRun plain = runZovrek({ "status" }, capture.path());
    EXPECT_TRUE(plain.out.contains("  Drive's own verdict: FAILED (failing now: Reallocated Sectors Count)\n"))
        << plain.out.toStdString();

    // The drive S.M.A.R.T. report carries the same line under each drive's heading.
    QTemporaryDir data;
    const QString output = data.filePath(QStringLiteral("smart.pdf"));
    const ZovrekRun report = runZovrek({ "report", "smart", "--output", output }, capture.path(), data.path());
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), output, QStringLiteral("-") });
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    const QStringList expectedInOrder {
        QStringLiteral("Drive: 0:WDC WD181KRYZ-01AGBB0"),
        QStringLiteral("Drive's own verdict: FAILED (failing now: Reallocated Sectors Count)"),
        QStringLiteral("Drive: 1:CT250P2SSD8"),
        QStringLiteral("Drive's own verdict: FAILED (failing now: Reliability Degraded)"),
        QStringLiteral("Drive: 2:Samsung SSD 860 EVO 500GB"),
        QStringLiteral("Drive's own verdict: passed"),
        QStringLiteral("Drive: 3:SEAGATE ST6000NM0115"),
        QStringLiteral("Drive's own verdict: not reported"),
    };
    qsizetype from = 0;
    for (const QString &line : expectedInOrder) {
        const qsizetype at = words.indexOf(line, from);
        EXPECT_GE(at, from) << line.toStdString() << "\n" << words.toStdString();
        from = std::max(from, at);
    }
}

TEST(StatusCommand, PlainListingShowsOneBlockPerDrive)
{
    const ZovrekRun run = runZovrek({ "status" }, QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.count("\nDrive ") + (run.out.startsWith("Drive ") ? 1 : 0), 9);
    EXPECT_TRUE(run.out.contains("Drive 7: KINGSTON SA400M8120G"));
}

TEST(StatusCommand, EmptyCaptureFolderListsNoDrives)
{
    QTemporaryDir empty;
    const ZovrekRun run = runZovrek({ "status", "--json" }, empty.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(nlohmann::json::parse(run.out.toStdString()), nlohmann::json::array());
}

TEST(StatusCommand, BadArgumentsExitWithTwoAndOneLine)
{
    const ZovrekRun run = runZovrek({ "status", "--yaml" }, QString());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(run.err.count('\n'), 1);
}

TEST(ParseCommandLine, ReportOptions)
{
    const cli::Command command
        = cli::parseCommandLine({ "report", "computer", "--landscape", "--output", "out.pdf", "--paper", "A4" });
    const auto *report = std::get_if<cli::Report>(&command);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->kind, cli::Report::Kind::Computer);
    EXPECT_EQ(report->paper, QStringLiteral("A4"));
    EXPECT_TRUE(report->landscape);
    EXPECT_EQ(report->output, QStringLiteral("out.pdf"));
}

TEST(ReportCommand, WritesAPdfOfEveryFixtureDrive)
{
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("smart.pdf"));
    const ZovrekRun run = runZovrek({ "report", "smart", "--paper", "A4", "--landscape", "--output", output },
        QStringLiteral(ZOVREK_FIXTURES "/smartctl"), folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    QProcess text;
    text.start(QStringLiteral("pdftotext"), { output, QStringLiteral("-") });
    ASSERT_TRUE(text.waitForFinished(60000));
    const QByteArray words = text.readAllStandardOutput();
    for (const char *model :
        { "ST3000DM001-1ER166", "CT250P2SSD8", "KINGSTON SA400M8120G", "Samsung SSD 860 EVO 500GB" })
        EXPECT_TRUE(words.contains(model)) << model;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), { output });
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_TRUE(info.readAllStandardOutput().contains("841.89 x 595.276 pts")) << "A4 turned to landscape";
}

TEST(ReportCommand, WithoutItsModuleIsAOneLineError)
{
    // The program and its drive libraries, but not the report module, in a folder of their own.
    QTemporaryDir folder;
    for (const char *file : { "zovrek", "libworking.so", "libharddrive_info.so" })
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZOVREK_BIN_DIR "/") + file, folder.filePath(file))) << file;
    QFile::setPermissions(folder.filePath("zovrek"), QFile::ReadOwner | QFile::ExeOwner);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZOVREK_SMART_CAPTURE"), QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
    environment.insert(QStringLiteral("PROGRAMDATA"), folder.path());
    process.setProcessEnvironment(environment);
    const QString output = folder.filePath(QStringLiteral("smart.pdf"));
    process.start(folder.filePath("zovrek"), { "report", "smart", "--output", output });
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    EXPECT_TRUE(err.startsWith("zovrek: report: the report module could not be loaded: ")) << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1);
    EXPECT_FALSE(QFile::exists(output));
}

TEST(ReportCommand, AnUnwritableOutputIsAOneLineError)
{
    QTemporaryDir folder;
    const ZovrekRun run
        = runZovrek({ "report", "smart", "--output", folder.filePath(QStringLiteral("missing/folder/x.pdf")) },
            QStringLiteral(ZOVREK_FIXTURES "/smartctl"), folder.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.count('\n'), 1);
}

TEST(StatusCommand, MissingDriveLibraryIsAOneLineError)
{
    // A copy of the program without the drive libraries beside it.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("zovrek"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), copy));
    QProcess process;
    process.start(copy, { QStringLiteral("status") });
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_NE(process.exitCode(), 0);
    const QByteArray err = process.readAllStandardError();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("libworking.so")) << err.toStdString();
}

} // namespace
