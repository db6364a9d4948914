/*
 * Checks how one colon-separated drive description becomes a DriveSummary, and how that summary is
 * then added to the lists in Api. summarizeDrive cuts the text into disk, model, size, letters and
 * an optional bracketed space piece. recordDrive takes the result with a health and a temperature
 * text, and uses the summary's key to refuse a drive it already holds. The lists it fills run in
 * parallel, so one index means the same drive in each.
 */
#include "drives/drive_lists.h"
#include "state/api.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

TEST(SummarizeDrive, PiecesOfTheDescription)
{
    // Free space keeps its digits as text: 12.5 gives 125 and 007 stays 007. The total loses
    // leading zeros (0465 gives 465) and falls back to the size piece when it is missing or too
    // large for an integer. Without a fifth piece free space takes the size too, but an empty
    // fifth piece leaves it empty. Just the first pair of the fifth piece counts, so 30/40 and the
    // sixth piece change nothing.
    const struct {
        const char *description;
        // DigitsOnly strips the size piece before it serves as a fallback: 500 GB gives 500 in all
        // three size fields, and 1.5 TB gives 15.
        SizeForm form;
        DriveSummary expected;
    } cases[] = {
        { "0:Samsung SSD 860:500 GB:C:[100/465 GB]", SizeForm::AsWritten,
            { u"0"_s, u"Samsung SSD 860"_s, u"500 GB"_s, u"C"_s, u"100"_s, u"465"_s, u"C-Samsung SSD 860-0"_s } },
        { "1:Disk:128 GB:D:[12.5/100 GB]", SizeForm::AsWritten,
            { u"1"_s, u"Disk"_s, u"128 GB"_s, u"D"_s, u"125"_s, u"100"_s, u"D-Disk-1"_s } },
        { "1:WD Blue:1000 GB:D E:[250 GB]", SizeForm::AsWritten,
            { u"1"_s, u"WD Blue"_s, u"1000 GB"_s, u"D E"_s, u"250"_s, u"1000 GB"_s, u"D E-WD Blue-1"_s } },
        { "2:Model:256 GB:", SizeForm::AsWritten,
            { u"2"_s, u"Model"_s, u"256 GB"_s, u"unformatted or raw"_s, u"256 GB"_s, u"256 GB"_s,
                u"unformatted or raw-Model-2"_s } },
        { " 3 : Model X : 2 TB : F : [ 007/0465 GB ] ", SizeForm::AsWritten,
            { u"3"_s, u"Model X"_s, u"2 TB"_s, u"F"_s, u"007"_s, u"465"_s, u"F-Model X-3"_s } },
        { "4:M:1 TB:G:[1/99999999999999999999 GB]", SizeForm::AsWritten,
            { u"4"_s, u"M"_s, u"1 TB"_s, u"G"_s, u"1"_s, u"1 TB"_s, u"G-M-4"_s } },
        { "4:M:1 TB:G:[/465 GB]", SizeForm::AsWritten,
            { u"4"_s, u"M"_s, u"1 TB"_s, u"G"_s, u""_s, u"465"_s, u"G-M-4"_s } },
        { "4:M:1 TB:G:[5/ GB]", SizeForm::AsWritten,
            { u"4"_s, u"M"_s, u"1 TB"_s, u"G"_s, u"5"_s, u"1 TB"_s, u"G-M-4"_s } },
        { "4:M:1 TB:G:[10/20]", SizeForm::AsWritten,
            { u"4"_s, u"M"_s, u"1 TB"_s, u"G"_s, u"10"_s, u"20"_s, u"G-M-4"_s } },
        { "4:M:1 TB:G:[10/20 GB] of 30/40 GB:[90/99 GB]", SizeForm::AsWritten,
            { u"4"_s, u"M"_s, u"1 TB"_s, u"G"_s, u"10"_s, u"20"_s, u"G-M-4"_s } },
        { "4:M:1 TB:G:", SizeForm::AsWritten, { u"4"_s, u"M"_s, u"1 TB"_s, u"G"_s, u""_s, u"1 TB"_s, u"G-M-4"_s } },
        { "0:Samsung SSD 860:500 GB:C", SizeForm::DigitsOnly,
            { u"0"_s, u"Samsung SSD 860"_s, u"500"_s, u"C"_s, u"500"_s, u"500"_s, u"C-Samsung SSD 860-0"_s } },
        { "0:Samsung SSD 860:1.5 TB:C:[100/465 GB]", SizeForm::DigitsOnly,
            { u"0"_s, u"Samsung SSD 860"_s, u"15"_s, u"C"_s, u"100"_s, u"465"_s, u"C-Samsung SSD 860-0"_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.description);
        const DriveSummary summary = summarizeDrive(QString::fromUtf8(c.description), c.form);
        EXPECT_EQ(summary.disk, c.expected.disk);
        EXPECT_EQ(summary.model, c.expected.model);
        EXPECT_EQ(summary.size, c.expected.size);
        EXPECT_EQ(summary.letters, c.expected.letters);
        EXPECT_EQ(summary.freeSpace, c.expected.freeSpace);
        EXPECT_EQ(summary.totalSpace, c.expected.totalSpace);
        // The key is letters, model and disk joined by hyphens, with the placeholder text standing
        // in for empty letters.
        EXPECT_EQ(summary.key, c.expected.key);
    }
}

TEST(SummarizeDrive, FewerThanFourPiecesCannotBeSummarised)
{
    for (const char *description : { "0:Model:500 GB", "", "0" }) {
        SCOPED_TRACE(description);
        EXPECT_THROW(summarizeDrive(QString::fromUtf8(description)), DriveSummaryError);
    }
}

TEST(RecordDrive, AppendsEachFieldToItsListOnce)
{
    Api api;
    // The empty fourth piece still counts as a piece, so the bracketed one stays the fifth and
    // supplies 100 and 465.
    const DriveSummary first = summarizeDrive(u"0:Samsung SSD 860:500 GB::[100/465 GB]"_s);
    EXPECT_TRUE(recordDrive(api, first, u"87.5"_s, u"35"_s));
    EXPECT_EQ(api.driveLetters, QStringList { u"unformatted or raw"_s });
    EXPECT_EQ(api.driveNames, QStringList { u"Samsung SSD 860"_s });
    EXPECT_EQ(api.driveHealths, QStringList { u"87.5"_s });
    EXPECT_EQ(api.diskNumbers, QStringList { u"0"_s });
    EXPECT_EQ(api.driveCapacities, QStringList { u"500 GB"_s });
    EXPECT_EQ(api.driveTotalSpaces, QStringList { u"465"_s });
    EXPECT_EQ(api.driveFreeSpaces, QStringList { u"100"_s });
    EXPECT_EQ(api.driveTemperatures, QStringList { u"35"_s });
    EXPECT_EQ(api.driveKeys, QSet<QString> { u"unformatted or raw-Samsung SSD 860-0"_s });

    // the same drive again, as when the main page is redrawn: nothing changes
    EXPECT_FALSE(recordDrive(api, first, u"50.0"_s, u"99"_s));
    // The refused call carried 50.0 and 99; the values of the first call must survive it.
    EXPECT_EQ(api.driveHealths, QStringList { u"87.5"_s });
    EXPECT_EQ(api.driveTemperatures, QStringList { u"35"_s });
    EXPECT_EQ(api.driveLetters.size(), 1);

    EXPECT_TRUE(recordDrive(api, summarizeDrive(u"1:WD Blue:1000 GB:D"_s), u"100.0"_s, u""_s));
    EXPECT_EQ(api.diskNumbers, QStringList({ u"0"_s, u"1"_s }));
    // An unknown temperature is still appended as an empty text, else later drives would shift to
    // the wrong index.
    EXPECT_EQ(api.driveTemperatures, QStringList({ u"35"_s, u""_s }));
    EXPECT_EQ(api.driveTotalSpaces, QStringList({ u"465"_s, u"1000 GB"_s }));
    EXPECT_EQ(api.driveKeys.size(), 2);
    // recordDrive leaves the types alone, so this list does not grow with the others.
    EXPECT_TRUE(api.driveTypes.isEmpty());
}

} // namespace
