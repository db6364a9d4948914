/*
 * Generates the drive report for hand-made and fixture drives and inspects the PDF through
 * PdfProbe: text by page, outline, fonts, and word positions. The drives range from none at all to
 * a table of several pages and a single row taller than a page, so that page breaks, repeated
 * headers and footers are exercised. For landscape sheets the positions are turned back to the
 * upright layout before the margins are checked.
 */
#include "pdf_probe.h"
#include "report_test_support.h"
#include "reports/drive_report.h"
#include "reports/page_format.h"
#include "smartctl_drive.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// Two rows whose numbers differ between the columns, so that swapped columns show up in the text.
// Index i of each list belongs to the same attribute.
DriveData handMadeDrive()
{
    DriveData drive;
    drive.description = QStringLiteral("0:Samsung SSD 860 EVO 500GB:500 GB:C:[120/465 GB]");
    drive.attributeNames = { QStringLiteral("Reallocated Sector Count"), QStringLiteral("Power-On Hours") };
    drive.ids = { 5, 9 };
    drive.values = { 100, 97 };
    drive.worstValues = { 99, 96 };
    drive.thresholds = { 10, 0 };
    drive.rawValues = { QStringLiteral("000000000000"), QStringLiteral("00000000301B") };
    return drive;
}

// Makes a table of any length. The names run from Attribute1 and stay unique, which is what lets a
// test count rows; the ids start again at 0 after 255, and the raw values repeat every 100 rows.
DriveData driveWithAttributes(int count)
{
    DriveData drive;
    drive.description = QStringLiteral("1:Big Attribute Drive:2 TB:D:[1/2000 GB]");
    for (int i = 0; i < count; ++i) {
        drive.attributeNames << QStringLiteral("Attribute%1").arg(i + 1);
        drive.ids << i % 256;
        drive.values << 100;
        drive.worstValues << 100;
        drive.thresholds << 0;
        drive.rawValues << QStringLiteral("0000000000%1").arg(i % 100, 2, 10, QLatin1Char('0'));
    }
    return drive;
}

QByteArray report(
    const CustomData &data, const PageFormat &format = PageFormat::a4(), const AssetLoader &assets = repositoryAssets())
{
    return generateDocument(format, data, assets);
}

} // namespace

TEST(DriveReportTest, NoDrivesGiveOnePageWithOnlyTheTopHeading)
{
    const PdfProbe pdf(report({}));
    ASSERT_EQ(pdf.pageCount(), 1);
    const QString text = pdf.text(1);
    EXPECT_EQ(text.count(QStringLiteral("Zovrek version 1.6.4")), 2); // the heading and the footer
    EXPECT_TRUE(text.contains(QStringLiteral("\nPage 1 of 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("Information We Collect")));
    EXPECT_FALSE(text.contains(QStringLiteral("Drive: ")));
}

TEST(DriveReportTest, TableListsEveryAttributeUnderItsDriveHeading)
{
    // A drive without attributes still gets its heading and a header row, which the counts at the
    // end rely on.
    DriveData empty;
    empty.description = QStringLiteral("2:Empty Drive:1 TB::");
    DriveData drive = handMadeDrive();
    drive.description = QStringLiteral("0:Samsung SSD 860:500 GB:C:[120/465 GB]"); // one line at 18 points
    const PdfProbe pdf(report({ { drive, empty } }));
    const QString text = pdf.text(1);
    const QStringList expectedLines {
        QStringLiteral("Drive: 0:Samsung SSD 860:500 GB:C:[120/465 GB]"),
        QStringLiteral("1 5 Reallocated Sector Count 100 99 10 000000000000"),
        QStringLiteral("2 9 Power-On Hours 97 96 0 00000000301B"),
        QStringLiteral("Drive: 2:Empty Drive:1 TB::"),
    };
    // The position moves forward only, so the lines have to appear in this order. A line that is
    // not found gives -1, which fails the check, and max() then keeps the old position for the
    // lines after it. A row reads: number from 1, id, name, value, worst, threshold, raw value.
    qsizetype from = 0;
    for (const QString &line : expectedLines) {
        const qsizetype at = text.indexOf(line, from);
        EXPECT_GE(at, from) << line.toStdString() << "\n" << text.toStdString();
        from = std::max(from, at);
    }
    // One header row per drive, the empty drive's included; " Worst Value" keeps its blank
    // in the document but a reader trims it.
    EXPECT_EQ(text.count(QStringLiteral("Attribute Name")), 2);
    EXPECT_EQ(text.count(QStringLiteral("Threshold")), 2);
}

TEST(DriveReportTest, LongTableContinuesWithHeaderAndFootersFromPageTwo)
{
    const PdfProbe pdf(report({ { handMadeDrive(), driveWithAttributes(300) } }));
    const int pages = pdf.pageCount();
    ASSERT_GE(pages, 4);
    int attributesSeen = 0;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString text = pdf.text(page);
        EXPECT_TRUE(text.contains(QStringLiteral("Zovrek version 1.6.4\nPage %1 of %2\n").arg(page).arg(pages)));
        // Present exactly when the page is not the first, so a header on page 1 fails too.
        EXPECT_EQ(text.contains(QStringLiteral("Information We Collect")), page > 1);
        // Digits have to follow the word directly, so the column title "Attribute Name", repeated
        // with the header row, is not counted.
        attributesSeen += text.count(QRegularExpression(QStringLiteral("\\bAttribute\\d+\\b")));
        if (page > 2) { // the big drive's table goes on without a heading of its own
            EXPECT_FALSE(text.contains(QStringLiteral("Drive: ")));
        }
    }
    // The sum over all pages equals the number of rows made, so a page break that drops a row or
    // prints one twice is noticed.
    EXPECT_EQ(attributesSeen, 300);
    EXPECT_TRUE(pdf.text(pages).contains(QStringLiteral("Attribute300")));
}

// The 80 rows of the second drive push the third onto a later page, whose number is captured and
// has to exceed 1. The third drive equals the first, which shows that equal headings still get an
// entry each.
TEST(DriveReportTest, OutlineHasTheTitleAndOneEntryPerDriveBeneathIt)
{
    const PdfProbe pdf(report({ { handMadeDrive(), driveWithAttributes(80), handMadeDrive() } }));
    const QString outline = pdf.outline();
    // Anchored at both ends, so an extra or missing entry fails. The drives sit in an outline
    // nested under the title, and the brackets of the descriptions are escaped because they would
    // otherwise form a character class.
    const QRegularExpression shape(
        QStringLiteral("^<outline><item page=\"1\">Zovrek version 1.6.4</item><outline>"
                       "<item page=\"1\">Drive: 0:Samsung SSD 860 EVO 500GB:500 GB:C:\\[120/465 GB\\]</item>"
                       "<item page=\"1\">Drive: 1:Big Attribute Drive:2 TB:D:\\[1/2000 GB\\]</item>"
                       "<item page=\"(\\d+)\">Drive: 0:Samsung SSD 860 EVO 500GB:500 GB:C:\\[120/465 GB\\]</item>"
                       "</outline></outline>$"));
    const QRegularExpressionMatch match = shape.match(outline);
    ASSERT_TRUE(match.hasMatch()) << outline.toStdString();
    EXPECT_GT(match.captured(1).toInt(), 1);
}

TEST(DriveReportTest, OpenSansIsEmbeddedAndHelveticaStandsInWithoutIt)
{
    const CustomData data { { handMadeDrive() } };
    const QString withFonts = PdfProbe(report(data)).fonts();
    // The plus sign ends the tag in front of an embedded subset's name, and the blank after
    // "OpenSans" keeps the bold face from matching; that one is checked separately.
    EXPECT_TRUE(withFonts.contains(QRegularExpression(QStringLiteral("\\+OpenSans\\s.*\\syes\\s+yes"))))
        << withFonts.toStdString();
    EXPECT_TRUE(withFonts.contains(QRegularExpression(QStringLiteral("\\+OpenSans-Bold\\s.*\\syes\\s+yes"))));

    const QString without
        = PdfProbe(report(data, PageFormat::a4(), assetsWithout(QStringLiteral("assets/fonts/OpenSans")))).fonts();
    EXPECT_FALSE(without.contains(QStringLiteral("OpenSans"))) << without.toStdString();
    EXPECT_TRUE(without.contains(QStringLiteral("LiberationSans-Bold")));
}

TEST(DriveReportTest, PagesTakeThePaperSizeAndTheBodyKeepsTheMargins)
{
    for (const SheetCase &c : sheetCases()) {
        SCOPED_TRACE(c.what);
        const PdfProbe pdf(report({ { handMadeDrive() } }, c.format));
        const QSizeF size = pdf.pageSize(1);
        EXPECT_NEAR(size.width(), c.sheet.width(), 0.01);
        EXPECT_NEAR(size.height(), c.sheet.height(), 0.01);

        // Measured on the upright layout: turn a landscape sheet's boxes back first. The
        // 1.5 cm bottom margin is set before the turn, so on a landscape sheet it lies along
        // the upright layout's right edge.
        const PageFormat upright = c.format.withBottomMargin(42.519685039370074).upright();
        // Undoes the clockwise turn: the distance from the sheet's top becomes the upright x, and
        // the distance from its right edge becomes the upright y. On a sheet 842 wide, a box with
        // left 780, right 800, top 40 and bottom 100 turns into left 40, right 100, top 42 and
        // bottom 62.
        const auto uprightBox = [&](QRectF box) {
            if (!c.format.isLandscape())
                return box;
            return QRectF(
                QPointF(box.top(), c.format.width - box.right()), QPointF(box.bottom(), c.format.width - box.left()));
        };
        const QRectF title = uprightBox(pdf.word(1, QStringLiteral("Zovrek")).box);
        EXPECT_NEAR(title.left(), upright.marginLeft, 2);
        EXPECT_GE(title.top(), upright.marginTop);
        // The title may start a little below the margin because a line is taller than its letters,
        // but by less than 12 points.
        EXPECT_LT(title.top(), upright.marginTop + 12);
        // The footer's last word, the total of "Page 1 of 1", ends the lowest line at the right.
        QRectF lastFooterWord;
        // Looks for the rightmost word of the lowest line. A word more than 1 point lower always
        // wins; within 1 point it counts as the same line, and the one further right wins. Without
        // that tolerance, small differences in box height could pick a word from the middle of the
        // line.
        for (const PdfProbe::Word &word : pdf.words(1)) {
            const QRectF box = uprightBox(word.box);
            if (box.bottom() > lastFooterWord.bottom() + 1
                || (std::abs(box.bottom() - lastFooterWord.bottom()) <= 1 && box.right() > lastFooterWord.right()))
                lastFooterWord = box;
        }
        EXPECT_NEAR(lastFooterWord.right(), upright.width - upright.marginRight, 2);
        EXPECT_LE(lastFooterWord.bottom(), upright.height - upright.marginBottom);
        // Together with the line above, this puts the end of the footer within 8 points of the
        // bottom margin and never below it.
        EXPECT_GT(lastFooterWord.bottom(), upright.height - upright.marginBottom - 8);
    }
}

TEST(DriveReportTest, LandscapePagesCarryTheUprightLayoutTurnedClockwise)
{
    const PageFormat sheet = PageFormat::a4().landscape();
    const PdfProbe pdf(report({ { handMadeDrive() } }, sheet));
    const QRectF title = pdf.word(1, QStringLiteral("Zovrek")).box;
    // Text runs top to bottom, and the upright top edge lies along the sheet's right edge.
    EXPECT_GT(title.height(), title.width());
    // After a clockwise turn the upright top left corner is the sheet's top right, so the title
    // has to lie in the right half and in the upper half.
    EXPECT_GT(title.left(), sheet.width / 2);
    EXPECT_LT(title.top(), sheet.height / 2);
}

TEST(DriveReportTest, TextOpenSansLacksStillPrints)
{
    DriveData drive = handMadeDrive();
    // Holds a snowman, which Open Sans lacks, and a control character. The snowman has to come
    // back as text between its neighbours, and the control character must not stop the report.
    drive.description = QStringLiteral("0:Snow\u2603Drive\x01:1 TB:C:[1/2 GB]");
    const PdfProbe pdf(report({ { drive } }));
    EXPECT_TRUE(pdf.text(1).contains(QStringLiteral("Snow\u2603Drive")));
}

TEST(DriveReportTest, RowTallerThanAPageStandsAloneAndTheRestFollows)
{
    DriveData drive = handMadeDrive();
    // 6000 characters without a blank wrap inside the narrow raw value column, which makes this
    // row higher than a page.
    drive.rawValues[0] = QString(6000, QLatin1Char('F'));
    const PdfProbe pdf(report({ { drive } }));
    const int pages = pdf.pageCount();
    ASSERT_GE(pages, 3); // the title page, the tall row alone, the row after it
    // The ordinary second row has to be complete on the last page, so the tall row neither
    // swallows it nor ends the table.
    EXPECT_TRUE(pdf.text(pages).contains(QStringLiteral("2 9 Power-On Hours 97 96 0 00000000301B")));
    EXPECT_TRUE(pdf.text(pages).contains(QStringLiteral("Page %1 of %1").arg(pages)));
}

TEST(DriveReportTest, NineFixtureDrivesAllPrint)
{
    const QStringList fixtures = QDir(QStringLiteral(ZOVREK_FIXTURES "/smartctl"))
                                     .entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name);
    // The counts below depend on this number: 9 headings, and 10 outline items with the title.
    // Adding a fixture means changing all three.
    ASSERT_EQ(fixtures.size(), 9);
    CustomData data;
    int attributes = 0;
    for (const QString &name : fixtures) {
        // The size is read before the drive is appended, so the drives are numbered from 0 in
        // order of file name.
        data.drives << driveFromSmartctl(QStringLiteral(ZOVREK_FIXTURES "/smartctl/") + name, data.drives.size());
        attributes += data.drives.back().attributeNames.size();
    }
    const PdfProbe pdf(report(data));
    QString all;
    // The pages are joined first, because a drive's heading and rows can fall on any of them.
    for (int page = 1; page <= pdf.pageCount(); ++page)
        all += pdf.text(page);
    EXPECT_EQ(all.count(QStringLiteral("Drive: ")), 9);
    EXPECT_TRUE(all.contains(QStringLiteral("Reallocated_Sector_Ct")));
    EXPECT_TRUE(all.contains(QStringLiteral("power_on_hours")));
    EXPECT_EQ(pdf.outline().count(QStringLiteral("<item")), 10);
    // Guards against fixtures that load but yield hardly any attributes, which the heading count
    // alone would not notice.
    EXPECT_GT(attributes, 100);
}
