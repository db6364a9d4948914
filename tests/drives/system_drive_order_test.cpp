/*
 * Checks how a drive list is reordered so that the system drive's disk leads, and how the system
 * drive's letter is read from text. The first test turns description strings into drives, reorders
 * them in place and compares the disk numbers left in the list. The second feeds raw strings to
 * the letter parser.
 */
#include "drives/system_drive_order.h"

#include <gtest/gtest.h>

namespace {

// Fills in nothing but the description, so the reordering has only that text to tell these drives
// apart.
QList<DriveData> drivesOf(const QStringList &descriptions)
{
    QList<DriveData> drives;
    for (const QString &description : descriptions) {
        DriveData drive;
        drive.description = description;
        drives.append(drive);
    }
    return drives;
}

QStringList disksOf(const QList<DriveData> &drives)
{
    QStringList disks;
    // The disk number is the text before the first colon: "1:B:500 GB:C:[1/2 GB]" gives "1".
    for (const DriveData &drive : drives)
        disks.append(drive.description.section(QLatin1Char(':'), 0, 0));
    return disks;
}

// The maker's library on Windows lists disks in its own order; the one holding the system drive
// goes first and the rest keep theirs.
TEST(SystemDriveOrder, TheDiskHoldingTheSystemDriveComesFirst)
{
    const struct {
        const char *name;
        QStringList descriptions;
        char letter;
        QStringList expected;
    } cases[] = {
        { "already first", { "0:A:500 GB:C:[1/2 GB]", "1:B:1 TB:D:[1/2 GB]" }, 'C', { "0", "1" } },
        { "data disk listed first", { "0:A:1 TB:D:[1/2 GB]", "1:B:500 GB:C:[1/2 GB]", "2:E:2 TB:F:[1/2 GB]" }, 'C',
            { "1", "0", "2" } },
        { "several volumes, lower case", { "0:A:1 TB::", "1:B:500 GB:EC:[1/2 GB]" }, 'c', { "1", "0" } },
        { "volumes with blanks", { "0:A:1 TB:D:[1/2 GB]", "1:B:500 GB:E C:[1/2 GB]" }, 'C', { "1", "0" } },
        { "no disk holds it", { "0:A:1 TB:D:[1/2 GB]", "1:B:500 GB::" }, 'C', { "0", "1" } },
        // The letters piece only: a model name with the letter in it does not count.
        { "letter in a model name", { "0:CRUCIAL:1 TB:E:[1/2 GB]", "1:B:500 GB:D:[1/2 GB]" }, 'D', { "1", "0" } },
        { "no drives", {}, 'C', {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case because the reordering changes the list it is given.
        QList<DriveData> drives = drivesOf(c.descriptions);
        putSystemDriveFirst(drives, QLatin1Char(c.letter));
        EXPECT_EQ(disksOf(drives), c.expected);
    }
}

TEST(SystemDriveOrder, TheLetterComesFromSystemDriveElseC)
{
    EXPECT_EQ(windowsSystemDriveLetter(QStringLiteral("D:")), QLatin1Char('D'));
    // A leading blank, lower case and a trailing backslash must not matter.
    EXPECT_EQ(windowsSystemDriveLetter(QStringLiteral(" e:\\")), QLatin1Char('E'));
    EXPECT_EQ(windowsSystemDriveLetter(QString()), QLatin1Char('C'));
    // A colon with no letter before it counts as no answer, just like the null string above.
    EXPECT_EQ(windowsSystemDriveLetter(QStringLiteral(":")), QLatin1Char('C'));
}

} // namespace
