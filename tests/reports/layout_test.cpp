#include "reports/jpeg_size.h"
#include "reports/page_format.h"
#include "reports/pagination.h"
#include "reports/report_texts.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace reports;

TEST(PageFormatTest, NamedFormatsAreA4AndLetterWithTheirMargins)
{
    struct Case {
        const char *name;
        std::optional<PageFormat> expected;
    };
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
    const PageFormat sheet = upright.landscape();
    // Turned clockwise: left goes to the top, top to the right, right to the bottom, bottom to the left.
    EXPECT_EQ(sheet, (PageFormat { 200, 100, 4, 1, 2, 3 }));
    EXPECT_TRUE(sheet.isLandscape());
    EXPECT_EQ(sheet.upright(), upright);
    EXPECT_EQ(upright.upright(), upright);
    EXPECT_EQ(sheet.landscape(), sheet);
}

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
        EXPECT_EQ(paginate(c.blocks, 100, 50), c.expected);
    }
}

TEST(JpegSizeTest, ReadsTheFrameHeader)
{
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
