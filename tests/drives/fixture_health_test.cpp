// Every real smartctl output, and the hand-edited copies that show what no real file here
// shows, read through the real drive library and evaluated: the health, type and verdict each
// must get, worked out by hand from the attributes.
#include "drives/drive_evaluation.h"
#include "drives/drive_library.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Assessment = DriveVerdict::Assessment;

struct FixtureCase {
    const char *file; // in tests/fixtures/smartctl, or smartctl-hand-edited
    double health;
    const char *type; // what the drive is: rotation rate 0 on ATA is "Sata SSD"
    Assessment assessment;
    QStringList failing;
};

const std::vector<FixtureCase> &realCases()
{
    static const std::vector<FixtureCase> cases {
        // 5 raw 8 → 8; 9 at 27205 h → 1 + 2.7205; 183 raw 1 → 1; 197 at 1640, beyond the first
        // band → 0.6 × 999; 198 at 1640 → 0.6 × 1640: far below 1. Seek Error Rate (70/47/30)
        // tells HDD. The drive itself still says passed.
        { "hdd-seagate-st3000dm001-pending.json", 1, "HDD", Assessment::Passed, {} },
        // 8244 h, no counts; its 7200 rpm say HDD where no attribute tells.
        { "hdd-wdc-wd181kryz.json", 100, "HDD", Assessment::Passed, {} },
        // 10147 power-on hours → 1.
        { "nvme-crucial-p2.json", 99, "Nvme SSD", Assessment::Passed, {} },
        // spare 99 → 1, 3 % used → 3, 12798 h → 1, media errors → 5.
        { "nvme-samsung-970evo-media-errors.json", 90, "Nvme SSD", Assessment::Passed, {} },
        // 2 % used → 2; 158 h.
        { "nvme-skhynix-pc300-exit4.json", 98, "Nvme SSD", Assessment::Passed, {} },
        // 202 Percent_Lifetime_Remain at 83 judged as wear → 100 - 83 = 17; 9106 h.
        { "ssd-crucial-mx500.json", 83, "Sata SSD", Assessment::Passed, {} },
        // 9 at 40786 h → 1 + 4.0786; 233 Media_Wearout_Indicator at 88 judged as wear → 12.
        { "ssd-intel-s4510.json", 100 - (1 + 40786 / 10000.0) - 12, "Sata SSD", Assessment::Passed, {} },
        // 231 SSD_Life_Left at 98 → 2, and it tells "Sata SSD"; 4994 h.
        { "ssd-kingston-sa400.json", 98, "Sata SSD", Assessment::Passed, {} },
        // 177 wear at 81 → 19; 14551 h → 1.
        { "ssd-samsung-860evo.json", 80, "Sata SSD", Assessment::Passed, {} },
    };
    return cases;
}

const std::vector<FixtureCase> &handEditedCases()
{
    static const std::vector<FixtureCase> cases {
        // 1975 reallocated sectors: beyond the band, 999 → 1 (was 100 when the band ended at 999).
        { "hdd-wdc-wd181kryz-hand-edited-1975-reallocated.json", 1, "HDD", Assessment::Passed, {} },
        { "hdd-wdc-wd181kryz-hand-edited-failed-on-5.json", 1, "HDD", Assessment::Failed,
            { QStringLiteral("Reallocated Sectors Count") } },
        // 494640 minutes are 8244 hours: below the age bands (its low 16 bits read 35888 "hours").
        { "hdd-wdc-wd181kryz-hand-edited-power-on-minutes.json", 100, "HDD", Assessment::Passed, {} },
        // 22 % life left → 78, with 40786 h → 1 + 4.0786.
        { "ssd-intel-s4510-hand-edited-233-at-22.json", 100 - (1 + 40786 / 10000.0) - 78, "Sata SSD",
            Assessment::Passed, {} },
        // 197 at 1 is the MX500's known flip: only the wear of 202 counts, → 83.
        { "ssd-crucial-mx500-hand-edited-197-at-1.json", 83, "Sata SSD", Assessment::Passed, {} },
        // Critical Warning 4 → 4, 10147 h → 1; bit 2 set.
        { "nvme-crucial-p2-hand-edited-critical-warning-4.json", 95, "Nvme SSD", Assessment::Failed,
            { QStringLiteral("Reliability Degraded") } },
    };
    return cases;
}

DriveLibrary &workingLibrary()
{
    static DriveLibrary library(QStringLiteral(ZOVREK_BIN_DIR "/libworking.so"));
    return library;
}

// The one drive of a capture folder holding only `path`.
DriveData readAlone(const QString &path)
{
    QTemporaryDir folder;
    EXPECT_TRUE(QFile::copy(path, folder.filePath(QStringLiteral("drive.json")))) << path.toStdString();
    qputenv("ZOVREK_SMART_CAPTURE", folder.path().toUtf8());
    const QList<DriveData> drives = initializeAllDriveData(workingLibrary(), nullptr);
    qunsetenv("ZOVREK_SMART_CAPTURE");
    EXPECT_EQ(drives.size(), 1);
    return drives.value(0);
}

void checkCase(const FixtureCase &c, const QString &folder)
{
    SCOPED_TRACE(c.file);
    const DriveData drive = readAlone(folder + QString::fromUtf8(c.file));
    const DriveEvaluation evaluation = evaluateDrive(drive);
    EXPECT_NEAR(evaluation.health.health, c.health, 1e-9);
    EXPECT_EQ(evaluation.health.type, QString::fromUtf8(c.type));
    EXPECT_EQ(drive.verdict.assessment, c.assessment);
    EXPECT_EQ(drive.verdict.failing, c.failing);
    EXPECT_TRUE(drive.verdict.failedInPast.isEmpty());
}

TEST(FixtureHealth, EveryRealDrive)
{
    QSet<QString> listed;
    for (const FixtureCase &c : realCases()) {
        listed.insert(QString::fromUtf8(c.file));
        checkCase(c, QStringLiteral(ZOVREK_FIXTURES "/smartctl/"));
    }
    // A real output added to the folder must be added here too.
    const QStringList files
        = QDir(QStringLiteral(ZOVREK_FIXTURES "/smartctl")).entryList({ QStringLiteral("*.json") }, QDir::Files);
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()), listed);
}

TEST(FixtureHealth, HandEditedDrives)
{
    for (const FixtureCase &c : handEditedCases())
        checkCase(c, QStringLiteral(ZOVREK_FIXTURES "/smartctl-hand-edited/"));
}

TEST(FixtureHealth, TheMx500FlipOf197IsNoCriticalIssue)
{
    const DriveData drive = readAlone(QStringLiteral(ZOVREK_FIXTURES "/smartctl-hand-edited/"
                                                                     "ssd-crucial-mx500-hand-edited-197-at-1.json"));
    const QString issues = evaluateDrive(drive).health.issues;
    EXPECT_FALSE(issues.contains(QStringLiteral("***"))) << issues.toStdString();
    EXPECT_TRUE(issues.contains(QStringLiteral("Wear Leveling Count is having an Issue"))) << issues.toStdString();
}

// What a drive is comes from its own report, else from its own attributes: each report is read
// after an NVMe drive in one pass, and nothing of the NVMe drive reaches it.
TEST(FixtureHealth, EachDriveHasItsOwnType)
{
    const QString real = QStringLiteral(ZOVREK_FIXTURES "/smartctl/");
    const QString kinds = QStringLiteral(ZOVREK_FIXTURES "/smartctl-drive-kinds/");
    const struct {
        QString file;
        const char *type;
    } cases[] {
        { real + "hdd-seagate-st3000dm001-pending.json", "HDD" },
        { real + "ssd-crucial-mx500.json", "Sata SSD" },
        { real + "ssd-intel-s4510.json", "Sata SSD" },
        { real + "nvme-samsung-970evo-media-errors.json", "Nvme SSD" },
        { kinds + "sas-hand-made-rotating.json", "HDD" },
        { kinds + "sas-hand-made-solid-state.json", "SSD" },
        // Reports without a rotation rate: the drive's own attributes decide, else nothing does.
        { kinds + "ssd-kingston-sa400-hand-edited-no-rotation-rate.json", "Sata SSD" },
        { kinds + "hdd-wdc-wd181kryz-hand-edited-no-rotation-rate.json", "Unknown" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QTemporaryDir folder;
        ASSERT_TRUE(QFile::copy(real + "nvme-crucial-p2.json", folder.filePath(QStringLiteral("a.json"))));
        ASSERT_TRUE(QFile::copy(c.file, folder.filePath(QStringLiteral("b.json"))));
        qputenv("ZOVREK_SMART_CAPTURE", folder.path().toUtf8());
        const QList<DriveData> drives = initializeAllDriveData(workingLibrary(), nullptr);
        qunsetenv("ZOVREK_SMART_CAPTURE");
        ASSERT_EQ(drives.size(), 2);
        EXPECT_EQ(evaluateDrive(drives[0]).health.type, u"Nvme SSD");
        EXPECT_EQ(evaluateDrive(drives[1]).health.type, QString::fromUtf8(c.type));
    }
}

} // namespace
