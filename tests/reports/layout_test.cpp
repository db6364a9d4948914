/*
 * Pins the arithmetic that lays out a report: sheet sizes and margins, the spread of blocks over
 * pages, the sharing of table width among columns, the size read from a JPEG header, and the
 * footer texts. Most tests walk a table of cases whose label goes into SCOPED_TRACE, so a failure
 * names its case. Lengths are in points, and the inputs are small round numbers so that each
 * expected position can be worked out by hand.
 */
#include "reports/jpeg_size.h"
#include "reports/page_format.h"
#include "reports/pagination.h"
#include "reports/report_texts.h"
#include "reports/table_columns.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace reports;

TEST(PageFormatTest, NamedFormatsAreA4AndLetterWithTheirMargins)
{
    struct Case {
        const char *name;
        std::optional<PageFormat> expected;
    };
    // Two centimetres in points: 2 / 2.54 * 72.
    const double cm2 = 56.69291338582677;
    const Case cases[] = {
        { "A4", PageFormat { 595.275590551181, 841.8897637795275, cm2, cm2, cm2, cm2 } },
        { "Letter", PageFormat { 612, 792, 72, 72, 72, 72 } },
        { "a4", std::nullopt },
        { "Legal", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PageFormat> format = pageFormatNamed(QString::fromLatin1(c.name));
        // This must be an assertion that stops the test: the lines below read both optionals,
        // which is only valid when they agree on having a value.
        ASSERT_EQ(format.has_value(), c.expected.has_value());
        if (!format)
            continue;
        EXPECT_NEAR(format->width, c.expected->width, 1e-9);
        EXPECT_NEAR(format->height, c.expected->height, 1e-9);
        EXPECT_NEAR(format->marginLeft, c.expected->marginLeft, 1e-9);
        EXPECT_NEAR(format->marginBottom, c.expected->marginBottom, 1e-9);
    }
}

TEST(PageFormatTest, TurningCarriesEachMarginToTheEdgeItLandsOn)
{
    const PageFormat upright { 100, 200, 1, 2, 3, 4 }; // left, top, right, bottom
    // Width and height swap and the margins move round by one edge: left 1 becomes top, top 2
    // right, right 3 bottom and bottom 4 left.
    const PageFormat sheet = upright.landscape();
    // Turned clockwise: left goes to the top, top to the right, right to the bottom, bottom to the left.
    EXPECT_EQ(sheet, (PageFormat { 200, 100, 4, 1, 2, 3 }));
    EXPECT_TRUE(sheet.isLandscape());
    EXPECT_EQ(sheet.upright(), upright);
    // Both turns do nothing to a sheet that already lies the wanted way, so calling either twice
    // can't rotate the margins a second time.
    EXPECT_EQ(upright.upright(), upright);
    EXPECT_EQ(sheet.landscape(), sheet);
}

// A block is its height, the space above, the space below and a flag that keeps it with the next
// block. The expected result lists, for each page, pairs of block index and distance from the top.
// In the second case block 1 lands at 30 + 5 + 7 = 42. In the third, 65 + 9 + 30 = 104 passes 100,
// so block 1 moves on and starts at 0 without its 9.
TEST(PaginationTest, PlacesPiecesOnPages)
{
    struct Case {
        const char *what;
        std::vector<BlockMetrics> blocks;
        Pages expected;
    };
    const Case cases[] = {
        { "an empty flow still has one page", {}, { {} } },
        { "pieces that fit stay on page one, with their spaces", { { 30, 0, 5 }, { 30, 7, 0 } },
            { { { 0, 0 }, { 1, 42 } } } },
        { "a piece that would cross the bottom moves on; space above it is dropped there", { { 65 }, { 30, 9 } },
            { { { 0, 0 } }, { { 1, 0 } } } },
        { "later pages are shorter by the header", { { 50 }, { 50 }, { 45 }, { 10 } },
            { { { 0, 0 }, { 1, 50 } }, { { 2, 0 } }, { { 3, 0 } } } },
        { "a heading that fits but leaves no room for what it heads moves on with it",
            { { 70 }, { 10, 0, 0, true }, { 25 } }, { { { 0, 0 } }, { { 1, 0 }, { 2, 10 } } } },
        { "a piece taller than any page stands alone", { { 10 }, { 500 }, { 10 } },
            { { { 0, 0 } }, { { 1, 0 } }, { { 2, 0 } } } },
        { "a heading with too much to keep stays where it is on an empty page", { { 10, 0, 0, true }, { 500 } },
            { { { 0, 0 } }, { { 1, 0 } } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The first page holds 100 and each later one 50. In the heading case 70 + 10 would fit,
        // but the next block ends at 105, so the heading moves on too.
        EXPECT_EQ(paginate(c.blocks, 100, 50), c.expected);
    }
}

TEST(PaginationTest, AHeadingKeepsItsHeaderRowAndFirstRowAndAContinuedTableRepeatsItsHeader)
{
    const auto heading = [](double height) { return BlockMetrics { height, 0, 0, true }; };
    const auto headerRow = [](double height) { return BlockMetrics { height, 0, 0, true }; };
    // The last field is the index, in the same block list, of the header row this row belongs to.
    // Adding a block before a table therefore shifts the numbers its rows must carry.
    const auto row = [](double height, std::size_t header) { return BlockMetrics { height, 0, 0, false, header }; };
    struct Case {
        const char *what;
        std::vector<BlockMetrics> blocks;
        Pages expected;
    };
    // In the first case the row would end at 60 + 10 + 10 + 25 = 105, so heading, header row and
    // row go over together; there the last row ends at exactly 50, which still fits. A repeated
    // header row shows up as its own index again on the later page and takes its height: the row
    // under it starts at 10. The row of 65 fits no later page, so it gets one without a header,
    // and the row after it has the header again.
    const Case cases[] = {
        { "a heading and its header row fit, the first row does not: all three move on",
            { { 60 }, heading(10), headerRow(10), row(25, 2), row(5, 2) },
            { { { 0, 0 } }, { { 1, 0 }, { 2, 10 }, { 3, 20 }, { 4, 45 } } } },
        { "the header row of a table with no rows is company enough for its heading",
            { { 70 }, heading(10), BlockMetrics { 10 }, { 25 } },
            { { { 0, 0 }, { 1, 70 }, { 2, 80 } }, { { 3, 0 } } } },
        { "a table that goes on has its header row again above the rows",
            { heading(10), headerRow(10), row(30, 1), row(30, 1), row(30, 1), row(30, 1) },
            { { { 0, 0 }, { 1, 10 }, { 2, 20 }, { 3, 50 } }, { { 1, 0 }, { 4, 10 } }, { { 1, 0 }, { 5, 10 } } } },
        { "the rows of the next table repeat their own header row",
            { headerRow(10), row(40, 0), headerRow(10), row(30, 2), row(30, 2) },
            { { { 0, 0 }, { 1, 10 }, { 2, 50 }, { 3, 60 } }, { { 2, 0 }, { 4, 10 } } } },
        { "a row too tall to share a page with its header row stands alone",
            { headerRow(10), row(30, 0), row(65, 0), row(10, 0) },
            { { { 0, 0 }, { 1, 10 } }, { { 2, 0 } }, { { 0, 0 }, { 3, 10 } } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(paginate(c.blocks, 100, 50), c.expected);
    }
}

// A column gives its width on one line, the width of its widest word and its weight. In the first
// case 70 - 30 leaves 40, shared 1 to 3, which gives 20 and 50. In the wrapping case the first
// column keeps 20 and the widest words take 80, so 20 is left; the columns lack 70 and 50, and get
// about 11.67 and 8.33 more.
TEST(TableColumnsTest, EveryColumnGetsWhatItsTextNeedsBeforeAnyShare)
{
    struct Case {
        const char *what;
        std::vector<ColumnNeed> columns;
        double width;
        std::vector<double> expected;
    };
    const Case cases[] = {
        { "all fit on one line: the room left is shared by weight", { { 10, 10, 1 }, { 20, 10, 3 } }, 70, { 20, 50 } },
        { "a narrow weight no longer starves a wide number", { { 60, 60, 1 }, { 20, 10, 4 } }, 100, { 64, 36 } },
        { "not all fit: the columns that fit their share keep one line",
            { { 40, 40, 1 }, { 80, 30, 1 }, { 40, 20, 1 } }, 120, { 40, 40, 40 } },
        { "the columns that wrap keep their widest word and share the rest by what each lacks",
            { { 20, 20, 1 }, { 100, 30, 1 }, { 100, 50, 1 } }, 120,
            { 20, 30 + 20 * 70 / 120.0, 50 + 20 * 50 / 120.0 } },
        { "not even the widest words fit: shared by weight", { { 40, 40, 1 }, { 80, 60, 1 } }, 50, { 25, 25 } },
        { "one overlong word leaves the other columns whole", { { 10, 10, 1 }, { 20, 20, 1 }, { 500, 500, 1 } }, 100,
            { 10, 20, 70 } },
        { "no columns", {}, 100, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> widths = columnWidths(c.columns, c.width);
        // Stops the test on a mismatch, since the loop below indexes both vectors.
        ASSERT_EQ(widths.size(), c.expected.size());
        double total = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            EXPECT_NEAR(widths[i], c.expected[i], 1e-9) << i;
            total += widths[i];
        }
        // With no columns nothing can add up to the width, so the sum is checked only when there
        // are some.
        if (!widths.empty()) {
            EXPECT_NEAR(total, c.width, 1e-9);
        }
    }
}

TEST(JpegSizeTest, ReadsTheFrameHeader)
{
    // Takes ints because a value such as 0xFF would be a narrowing error in a braced list of char
    // where char is signed.
    const auto bytes = [](std::initializer_list<int> values) {
        QByteArray data;
        for (int v : values)
            data.append(static_cast<char>(v));
        return data;
    };
    struct Case {
        const char *what;
        QByteArray data;
        std::optional<JpegSize> expected;
    };
    // The frame header stores height before width, while JpegSize takes width first: 0x01 0x2C is
    // 300 and 0x02 0x58 is 600, hence { 600, 300 }. Segment lengths count their own two bytes, so
    // a length of 4 leaves 2 bytes to skip. 0xC4 lies among the frame marker values but starts a
    // Huffman table, and must be skipped like any other segment.
    const Case cases[] = {
        { "baseline after an APP0 segment",
            bytes({ 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0x2C, 0x02,
                0x58, 0x03 }),
            JpegSize { 600, 300 } },
        { "progressive, after fill bytes",
            bytes({ 0xFF, 0xD8, 0xFF, 0xFF, 0xC2, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20, 0x03 }),
            JpegSize { 32, 16 } },
        { "a Huffman table is not a frame header",
            bytes({ 0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x01, 0x00,
                0x02, 0x03 }),
            JpegSize { 2, 1 } },
        { "scan before any frame header", bytes({ 0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x04, 0x00, 0x00 }), std::nullopt },
        { "cut inside the frame header", bytes({ 0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01 }), std::nullopt },
        { "zero width", bytes({ 0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x00, 0x03 }),
            std::nullopt },
        { "a PNG signature", bytes({ 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A }), std::nullopt },
        { "nothing", QByteArray(), std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(jpegSize(c.data), c.expected);
    }
}

TEST(JpegSizeTest, ReadsTheShippedLogo)
{
    // The path is joined at compile time, so ZOVREK_FIXTURES has to be a string literal. Only
    // positive sizes are asked for, which lets the picture be replaced by one of another size.
    QFile logo(QStringLiteral(ZOVREK_FIXTURES "/../../assets/Zovrek Logo pin.jpg"));
    ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
    const std::optional<JpegSize> size = jpegSize(logo.readAll());
    ASSERT_TRUE(size);
    EXPECT_GT(size->width, 0);
    EXPECT_GT(size->height, 0);
}

TEST(ReportTextsTest, FootersDifferByTheBlankBeforePage)
{
    struct Case {
        QString (*footer)(int, int);
        int page;
        int pageCount;
        const char *expected;
    };
    // Both footers break the line before the page count; the computer report alone has a blank at
    // the start of its second line.
    const Case cases[] = {
        { driveReportFooter, 1, 1, "Zovrek version 1.6.4\nPage 1 of 1" },
        { driveReportFooter, 12, 30, "Zovrek version 1.6.4\nPage 12 of 30" },
        { computerReportFooter, 1, 1, "Zovrek version 1.6.4\n Page 1 of 1" },
        { computerReportFooter, 2, 3, "Zovrek version 1.6.4\n Page 2 of 3" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.footer(c.page, c.pageCount), QString::fromUtf8(c.expected));
    EXPECT_NEAR(reportBottomMargin, 42.519685039370074, 1e-12);
}
