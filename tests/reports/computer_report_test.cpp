/*
 * Generates the computer report from fixed facts and a filled Api, then reads the finished PDF
 * back through PdfProbe to check its text, outline, fonts, picture and page sizes. The report()
 * helper supplies defaults for format, assets, facts and Api, so a test names just what it varies.
 * The last test replaces the asset loader or the facts source and expects the reason in a
 * ReportError.
 */
#include "pdf_probe.h"
#include "report_test_support.h"
#include "reports/computer_report.h"
#include "reports/jpeg_size.h"
#include "reports/report_error.h"
#include "state/api.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// The values are given by position, so their order has to follow the members of ComputerFacts. The
// first of the two serial numbers is the one the report prints for the operating system drive.
ComputerFacts fixedFacts()
{
    return { QStringLiteral("DESK-7"), QStringLiteral("Windows 10"), QStringLiteral("21H1"), 17,
        QStringLiteral("Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz"), QStringLiteral("2808"),
        QStringList { QStringLiteral("S3Z9NB0K123456"), QStringLiteral("WD-123") } };
}

// The drive lists hold one element each, and index 0 is what the report shows as the operating
// system drive.
Api fixedApi()
{
    Api api;
    api.userEmail = QStringLiteral("ann@example.com");
    api.phoneNumber = QStringLiteral("555-0100");
    api.driveLetters = { QStringLiteral("C") };
    api.driveNames = { QStringLiteral("Samsung SSD 860 EVO 500GB") };
    api.driveCapacities = { QStringLiteral("500 GB") };
    api.driveTypes = { QStringLiteral("Sata SSD") };
    api.driveFreeSpaces = { QStringLiteral("120") };
    return api;
}

// The facts go in as a function, not as a value, which lets a test make the reading itself fail
// while the report is being generated.
QByteArray report(const PageFormat &format = PageFormat::a4(), const AssetLoader &assets = repositoryAssets(),
    const ComputerFactsSource &facts = fixedFacts, const Api &api = fixedApi())
{
    return generateSmart(format, CustomData {}, facts, api, assets);
}

} // namespace

// Pins the exact wording and order. The system name and its version are joined without a blank, so
// "Windows 10" and "21H1" print as "Windows 1021H1", and the free space prints as a bare "120".
TEST(ComputerReportTest, PrintsTheHeadingsTheIntroductionAndTheThirteenFacts)
{
    const PdfProbe pdf(report());
    ASSERT_EQ(pdf.pageCount(), 1);
    const QString expected = QStringLiteral(
        "Zovrek Information\n"
        "Computer Information\n"
        "Here is the list of all of the data we collect to ensure your computer is happy and healthy:\n"
        "Computer Name: DESK-7\n"
        "Operating System: Windows 1021H1\n"
        "RAM Installed: 17 GB\n"
        "CPU Installed: Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz\n"
        "CPU Speed: 2808\n"
        "Operating System Drive Letter: C\n"
        "Operating System Drive Name: Samsung SSD 860 EVO 500GB\n"
        "Operating System Drive Serial Number: S3Z9NB0K123456\n"
        "Operating System Drive Capacity: 500 GB\n"
        "Operating System Drive Type: Sata SSD\n"
        "Operating System Drive: 120\n"
        "Customer Email: ann@example.com\n"
        "Customer Phone Number: 555-0100\n"
        "Zovrek version 1.6.4\n"
        "Page 1 of 1\n");
    QString text = pdf.text(1);
    text.remove(QLatin1Char('\f'));
    // Runs of blanks and line breaks are collapsed on both sides, so a different line wrap passes
    // while a changed, missing or reordered word fails.
    EXPECT_EQ(text.simplified(), QString(expected).simplified()) << text.toStdString();
    // The search is case-sensitive: the page header spells "information" in lower case and belongs
    // to later pages, unlike the heading "Computer Information" on this one.
    EXPECT_FALSE(text.contains(QStringLiteral("Computer information")));
}

TEST(ComputerReportTest, OutlineHasOnlyTheTopHeading)
{
    EXPECT_EQ(
        PdfProbe(report()).outline(), QStringLiteral("<outline><item page=\"1\">Zovrek Information</item></outline>"));
}

TEST(ComputerReportTest, LogoIsEmbeddedAsJpegAndTextInTheHelveticaStandIn)
{
    const PdfProbe pdf(report());
    const QString images = pdf.images();
    EXPECT_EQ(images.count(QStringLiteral(" jpeg ")), 1) << images.toStdString();
    const QString fonts = pdf.fonts();
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("LiberationSans\\s.*\\syes\\s+yes"))))
        << fonts.toStdString();
    // The asset loader offers Open Sans too, so its absence shows that this report does not use
    // it.
    EXPECT_FALSE(fonts.contains(QStringLiteral("OpenSans")));
}

TEST(ComputerReportTest, LogoSitsAtTheRightEndOfTheTitleInAFiftyPointBox)
{
    const PageFormat format = PageFormat::letter();
    const PdfProbe pdf(report(format));
    // The pixel size comes from the same asset the report embeds, so the expected resolution
    // follows the picture if it is replaced.
    const std::optional<JpegSize> logo = jpegSize(*repositoryAssets()(QStringLiteral("assets/Zovrek Logo pin.jpg")));
    ASSERT_TRUE(logo);
    // pdfimages prints the picture's resolution at its drawn size: the longer side over 50 points.
    const int ppi = qRound(std::max(logo->width, logo->height) / (50.0 / 72));
    const QString images = pdf.images();
    // The number has to appear twice in a row, for the horizontal and the vertical resolution, so
    // a stretched logo fails. A longer side of 500 pixels, for example, would give 500 / (50 / 72)
    // = 720.
    EXPECT_TRUE(images.contains(QRegularExpression(QStringLiteral("\\s%1\\s+%1\\s").arg(ppi)))) << images.toStdString();
    const QRectF title = pdf.word(1, QStringLiteral("Information")).box;
    // The title has to end before the logo's 50-point box, which is set against the right margin.
    EXPECT_LT(title.right(), format.width - format.marginRight - 50);
}

TEST(ComputerReportTest, LaterPagesCarryTheLowerCaseHeaderAndTheFooterWithItsBlank)
{
    // A small sheet spreads the facts over several pages.
    const PageFormat small { 300, 360, 20, 20, 20, 20 };
    const PdfProbe pdf(report(small));
    const int pages = pdf.pageCount();
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString text = pdf.text(page);
        // Comparing the two truth values checks both directions: the header is missing on page 1
        // and present on all later ones.
        EXPECT_EQ(text.contains(QStringLiteral("Computer information\n")), page > 1);
        // A reader drops the blank that begins the footer's second line.
        EXPECT_TRUE(text.contains(QStringLiteral("Zovrek version 1.6.4\nPage %1 of %2\n").arg(page).arg(pages)))
            << text.toStdString();
    }
    // This is the last fact of the list, so finding it on the last page shows that the list was
    // not cut off.
    EXPECT_TRUE(pdf.text(pages).contains(QStringLiteral("Customer Phone Number: 555-0100")));
}

// On a landscape sheet the content is turned, so the box of a horizontal word comes out taller
// than wide. Comparing that with isLandscape() also makes sure that portrait sheets are not
// turned.
TEST(ComputerReportTest, PageSizes)
{
    for (const SheetCase &c : sheetCases()) {
        SCOPED_TRACE(c.what);
        const PdfProbe pdf(report(c.format));
        EXPECT_NEAR(pdf.pageSize(1).width(), c.sheet.width(), 0.01);
        EXPECT_NEAR(pdf.pageSize(1).height(), c.sheet.height(), 0.01);
        const QRectF title = pdf.word(1, QStringLiteral("Zovrek")).box;
        EXPECT_EQ(title.height() > title.width(), c.format.isLandscape());
    }
}

TEST(ComputerReportTest, FailuresBecomeReportErrorsWithTheirReason)
{
    struct Case {
        const char *what;
        AssetLoader assets;
        ComputerFactsSource facts;
        const char *message;
    };
    // The first two cases break the logo: once the loader finds nothing, once it returns the eight
    // signature bytes of a PNG under the .jpg name while other assets load as usual. The third
    // throws a plain runtime_error from the facts source, whose text has to arrive unchanged in a
    // ReportError.
    const Case cases[] = {
        { "no logo", assetsWithout(QStringLiteral("assets/Zovrek")), fixedFacts,
            "Unable to load asset: assets/Zovrek Logo pin.jpg" },
        { "a logo that is not a JPEG",
            [](const QString &path) -> std::optional<QByteArray> {
                if (path.endsWith(QLatin1String(".jpg")))
                    return QByteArray("\x89PNG\r\n\x1a\n", 8);
                return repositoryAssets()(path);
            },
            fixedFacts, "The picture is not a JPEG image" },
        { "facts that cannot be read", repositoryAssets(),
            []() -> ComputerFacts { throw std::runtime_error("installed memory is not a number: Unknown"); },
            "installed memory is not a number: Unknown" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            report(PageFormat::a4(), c.assets, c.facts);
            // Reached when report() returns normally. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const ReportError &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}
