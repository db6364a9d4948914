/*
 * Opens the hardware page on made-up facts and drives, or on captured SMART output, and checks the
 * fact list, the attribute tables and the slide between the two views. HardwareHost holds the Api,
 * the fake window and the two replaceable readers; a test changes these first and then calls
 * page(). The drawing checks go through drawnHeader(), drawnCell() and a grabbed image, with
 * brokenBetweenWords() judging the line breaks. The last tests call fitCellText() directly for the
 * choice of size and the cutting.
 */
#include "drives/drive_library.h"
#include "fake_window.h"
#include "page_test_support.h"
#include "qt_test_app.h"
#include "screens/cell_text.h"
#include "screens/hardware_info_screen.h"
#include "screens/slide_pager.h"
#include "state/api.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPropertyAnimation>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace screens;

namespace {

using Entries = QList<std::pair<QString, QString>>;

// 16 GiB of memory, a build from the release table and an untrimmed processor name.
const QString kHardwareText
    = QStringLiteral("\nS123\n\nS456|17179869184|2.9 GHz|DESK-7|10.0.19043| Intel(R) Core(TM) i7-10700 ");

// Makes a drive whose table cells can be worked out from the row number. The attribute lists grow
// together and stay equally long, and the remainders keep values at 51 to 100, worst values at 51
// to 90 and thresholds at 0 to 9 for 300 rows. Zero attributes leave the lists empty.
DriveData drive(const QString &description, int attributes)
{
    DriveData data;
    data.description = description;
    for (int i = 0; i < attributes; ++i) {
        data.attributeNames.append(QStringLiteral("Attribute_%1").arg(i));
        data.ids.append(i + 1);
        data.values.append(100 - i % 50);
        data.worstValues.append(90 - i % 40);
        data.thresholds.append(i % 10);
        data.rawValues.append(QStringLiteral("%1").arg(i * 4096, 0, 16));
    }
    return data;
}

// Two drives recorded in the Api, as the main page leaves them.
void recordTwoDrives(Api &api)
{
    api.userEmail = "jane@example.com";
    api.phoneNumber = "5550001111";
    // Entry i of each list belongs to the same drive, so the lists must be changed together; the
    // keys are kept apart and set the number of entries drawn.
    api.driveLetters = { "C:", "D:" };
    api.driveNames = { "Samsung SSD 860 EVO", "WDC WD181KRYZ" };
    api.driveCapacities = { "500 GB", "18000 GB" };
    api.driveFreeSpaces = { "120 GB", "9000 GB" };
    api.driveHealths = { "100", "87" };
    api.driveTemperatures = { "31", "40" };
    api.diskNumbers = { "0", "1" };
    api.driveTypes = { "Sata SSD", "HDD" };
    api.driveKeys = { "0:Samsung SSD 860 EVO", "1:WDC WD181KRYZ" };
}

// The page is handed the Api and the addresses of the members here, so the host is declared before
// its page and outlives it.
struct HardwareHost {
    Api api;
    FakeWindow window;
    std::function<HardwareFacts()> gatherFacts = [] { return parseHardwareText(kHardwareText); };
    std::function<QList<DriveData>()> readDrives = [] { return QList<DriveData> {}; };

    std::unique_ptr<HardwareInfoScreen> page()
    {
        testApp();
        shell::AppBarServices bar;
        bar.api = &api;
        bar.window = &window;
        // The two functions are copied here, so replacing them on the host after page() has no
        // effect on that page.
        HardwareInfoServices services { gatherFacts, readDrives };
        auto screen = std::make_unique<HardwareInfoScreen>(api, bar, services);
        screen->resize(1200, 800);
        return screen;
    }
};

// The first 13 entries are the facts of the machine and the customer; the drives' entries follow
// them.
Entries driveEntries(const Entries &all)
{
    return all.mid(13);
}

// Whether `lines` are `text` broken only between words: at blanks, or after the hyphens and
// underscores that join words; a last line cut by an ellipsis ends the text there. Empty when
// so, else what is wrong.
std::string brokenBetweenWords(const QString &text, const QStringList &lines)
{
    // Position in the text up to which the lines have accounted for it; each line must continue
    // exactly from there.
    qsizetype at = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A break at a blank drops the blank from both lines, so blanks are stepped over before
        // comparing.
        while (at < text.size() && text[at] == u' ')
            ++at;
        const bool last = i + 1 == lines.size();
        QString line = lines[i];
        // Only the last line may be cut, and the ellipsis is taken off before the comparison since
        // the text does not contain it.
        const bool cut = last && line.endsWith(QChar(0x2026));
        if (cut)
            line.chop(1);
        if (text.mid(at, line.size()) != line)
            return QStringLiteral("line %1 \"%2\" is not the text that follows").arg(i).arg(lines[i]).toStdString();
        if (cut)
            return {};
        at += line.size();
        // The break may stand before a blank or after a joining mark: Temperature_ / Celsius
        // leaves the position on 12 with an underscore at 11 and passes, while Temper / ature
        // fails.
        const bool boundary = at == text.size() || text[at] == u' ' || text[at - 1] == u'_' || text[at - 1] == u'-';
        if (!last && !boundary)
            return QStringLiteral("\"%1\" breaks inside a word").arg(lines.join(" / ")).toStdString();
    }
    if (QStringView(text).mid(at).trimmed().size() != 0)
        return QStringLiteral("\"%1\" leaves text out").arg(lines.join(" / ")).toStdString();
    return {};
}

// The columns of text pixels in `image` whose colour is close to `ink`.
QList<int> inkColumns(const QImage &image, QColor ink)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // The three channel differences are added, so softened edge pixels count only when
            // close to the ink. The break records a column once, and the left-to-right scan leaves
            // the list sorted for first() and last().
            if (std::abs(pixel.red() - ink.red()) + std::abs(pixel.green() - ink.green())
                    + std::abs(pixel.blue() - ink.blue())
                < 60) {
                columns.append(x);
                break;
            }
        }
    }
    return columns;
}

TEST(HardwareInfoScreen, FactsListShowsEveryFactUnderItsLabel)
{
    HardwareHost host;
    recordTwoDrives(host.api);
    auto page = host.page();
    // The memory is counted in whole units of 1,000,000,000 bytes: 17,179,869,184 gives 17 GB. The
    // processor name keeps its outer blanks, and the serial number is the first line with text in
    // its field.
    const Entries expected {
        { "Computer Name", "DESK-7" },
        { "Operating System", "Windows 1021H1" },
        { "OS Version Number", "10.0.19043" },
        { "Ram Installed", "17 GB" },
        { "CPU Installed", " Intel(R) Core(TM) i7-10700 " },
        { "CPU Speed", "2.9 GHz" },
        { "Operating System Drive Letter", "C:" },
        { "Operating System Drive Name", "Samsung SSD 860 EVO" },
        { "Operating System Drive Serial Number", "S123" },
        { "Operating System Drive Capacity", "500 GB" },
        { "Operating System Drive Type", "Sata SSD" },
        { "Customer Email", "jane@example.com" },
        { "Customer Phone Number", "5550001111" },
        { "Hard drive Disk: 0 ",
            "Drive Letter: C:\nDrive Name: Samsung SSD 860 EVO\nDrive Capacity: 500 GB\nDrive Free Space: 120 GB\n"
            "Drive Health: 100\nDrive Temperature: 31" },
        { "Hard drive Disk: 1 ",
            "Drive Letter: D:\nDrive Name: WDC WD181KRYZ\nDrive Capacity: 18000 GB\nDrive Free Space: 9000 GB\n"
            "Drive Health: 87\nDrive Temperature: 40" },
    };
    EXPECT_EQ(page->factEntries(), expected);
    EXPECT_EQ(host.window.calls, QStringList { "maximize" });
    EXPECT_EQ(page->findChild<QWidget *>("factTile")->parentWidget()->width(), HardwareInfoScreen::kFactsWidth);
}

TEST(HardwareInfoScreen, DriveEntriesFollowTheDriveKeysNotTheLists)
{
    struct Case {
        const char *name;
        int keys;
        int entries;
    };
    const Case cases[] = { { "no keys", 0, 0 }, { "one key", 1, 1 }, { "more keys than list entries", 3, 3 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HardwareHost host;
        recordTwoDrives(host.api);
        // Only the keys are replaced while the lists keep their two drives, so the counts show
        // which of them decides the entries.
        host.api.driveKeys.clear();
        for (int i = 0; i < c.keys; ++i)
            host.api.driveKeys.insert(QStringLiteral("key %1").arg(i));
        const Entries drives = driveEntries(host.page()->factEntries());
        ASSERT_EQ(drives.size(), c.entries);
        // The third key has no drive in the lists; its entry is still made, with blanks where the
        // values would be.
        if (c.keys == 3) {
            EXPECT_EQ(drives[2].first, "Hard drive Disk:  ");
            EXPECT_EQ(drives[2].second,
                "Drive Letter: \nDrive Name: \nDrive Capacity: \nDrive Free Space: \nDrive Health: \nDrive "
                "Temperature: ");
        }
    }
}

TEST(HardwareInfoScreen, UnreadableFactsStillOpenThePage)
{
    struct Case {
        const char *name;
        std::function<HardwareFacts()> gather;
        Entries firstSix;
    };
    // 999,999,999 bytes is short of one whole unit and gives 0 GB, since the division cuts instead
    // of rounding. A version with no release gives unknown twice in the system's name, and a
    // throwing reader leaves Unknown in the fields instead of keeping the page from opening.
    const Case cases[] = {
        { "memory reads Unknown", [] { return parseHardwareText("S1|Unknown|2.9 GHz|DESK-7|10.0.22631|CPU"); },
            { { "Computer Name", "DESK-7" }, { "Operating System", "Windows 1123H2" },
                { "OS Version Number", "10.0.22631" }, { "Ram Installed", "Unknown" }, { "CPU Installed", "CPU" },
                { "CPU Speed", "2.9 GHz" } } },
        { "version missing from the release table",
            [] { return parseHardwareText("S1|999999999|2.9 GHz|DESK-7|10.0.19045.3803|CPU"); },
            { { "Computer Name", "DESK-7" }, { "Operating System", "unknownunknown" },
                { "OS Version Number", "10.0.19045.3803" }, { "Ram Installed", "0 GB" }, { "CPU Installed", "CPU" },
                { "CPU Speed", "2.9 GHz" } } },
        { "the library fails", []() -> HardwareFacts { throw HardwareInfoError("the drive library would not load"); },
            { { "Computer Name", "Unknown" }, { "Operating System", "unknownunknown" },
                { "OS Version Number", "Unknown" }, { "Ram Installed", "Unknown" }, { "CPU Installed", "Unknown" },
                { "CPU Speed", "Unknown" } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HardwareHost host;
        host.gatherFacts = c.gather;
        auto page = host.page();
        const Entries entries = page->factEntries();
        ASSERT_EQ(entries.size(), 13);
        EXPECT_EQ(entries.mid(0, 6), c.firstSix);
        // No drive recorded: the operating-system drive's entries are empty.
        EXPECT_EQ(entries[6], (std::pair<QString, QString> { "Operating System Drive Letter", "" }));
        EXPECT_EQ(host.window.calls, QStringList { "maximize" });
    }
}

TEST(HardwareInfoScreen, OneTableOfSevenColumnsPerDrive)
{
    HardwareHost host;
    host.readDrives = [] {
        // A short table, an empty one and one of 300 rows, to show that an empty drive keeps its
        // heading and table.
        return QList<DriveData> { drive("0:Samsung SSD 860 EVO:500 GB:C:", 3), drive("1:Empty drive:1 TB:", 0),
            drive("2:Many attributes:2 TB:E:", 300) };
    };
    auto page = host.page();
    EXPECT_EQ(page->tableHeadings(),
        QStringList({ "Drive: 0:Samsung SSD 860 EVO:500 GB:C:", "Drive: 1:Empty drive:1 TB:",
            "Drive: 2:Many attributes:2 TB:E:" }));
    const QList<QTableWidget *> tables = page->tables();
    ASSERT_EQ(tables.size(), 3);
    const QStringList columns { "No", "Id", "Attribute Name", "Current Value", "Worst Value", "Threshold",
        "Raw Value" };
    for (QTableWidget *table : tables) {
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c)
            headers.append(table->horizontalHeaderItem(c)->text());
        EXPECT_EQ(headers, columns);
        // The heading keeps its text and says how to read the cells beneath it.
        EXPECT_EQ(table->horizontalHeaderItem(6)->toolTip(), u"Raw values are hexadecimal");
        EXPECT_TRUE(table->horizontalHeaderItem(5)->toolTip().isEmpty());
        EXPECT_EQ(table->horizontalHeader()->sectionSize(2), HardwareInfoScreen::kCellSize);
    }
    EXPECT_EQ(tables[0]->rowCount(), 3);
    EXPECT_EQ(tables[1]->rowCount(), 0);
    EXPECT_EQ(tables[2]->rowCount(), 300);
    EXPECT_EQ(tables[2]->rowHeight(299), HardwareInfoScreen::kCellSize);

    QStringList row;
    for (int c = 0; c < 7; ++c)
        row.append(tables[0]->item(2, c)->text());
    // Row index 2 traced through drive(): number and id are 2 + 1, the value is 100 - 2, the worst
    // 90 - 2, the threshold 2, and the raw value 2 * 4096 = 8192, which is 2000 in hexadecimal.
    EXPECT_EQ(row, QStringList({ "3", "3", "Attribute_2", "98", "88", "2", "2000" }));
    // Every row is shown by the page's own scrolling, none by the table's.
    EXPECT_GE(tables[2]->height(), 300 * HardwareInfoScreen::kCellSize);
}

TEST(HardwareInfoScreen, TablesOfTheCapturedDrivesFollowTheLibrary)
{
    qputenv("ZOVREK_SMART_CAPTURE", QByteArray(ZOVREK_FIXTURES "/smartctl"));
    // Static storage lets the lambda below use the library without capturing it and keeps it alive
    // past the page.
    static DriveLibrary library(QStringLiteral(ZOVREK_BIN_DIR "/libworking.so"));
    HardwareHost host;
    host.readDrives = [] { return initializeAllDriveData(library, nullptr); };
    auto page = host.page();
    // Counting the files lets this test follow captures that are added or removed; the next test
    // expects exactly nine.
    const int captured
        = int(QDir(QStringLiteral(ZOVREK_FIXTURES "/smartctl")).entryList({ "*.json" }, QDir::Files).size());
    ASSERT_EQ(page->drives().size(), captured);
    const QList<QTableWidget *> tables = page->tables();
    ASSERT_EQ(tables.size(), captured);
    for (int i = 0; i < captured; ++i) {
        const DriveData &data = page->drives()[i];
        EXPECT_EQ(page->tableHeadings()[i], "Drive: " + data.description);
        ASSERT_EQ(tables[i]->rowCount(), data.attributeNames.size());
        for (int r = 0; r < tables[i]->rowCount(); ++r) {
            EXPECT_EQ(tables[i]->item(r, 2)->text(), data.attributeNames[r]);
            EXPECT_EQ(tables[i]->item(r, 6)->text(), data.rawValues[r]);
        }
    }
    // The Api's per-drive lists belong to the main page; this page leaves them alone.
    EXPECT_TRUE(host.api.driveNames.isEmpty());
}

// What the page draws in the cells and over the columns of the nine captured drives: every
// text whole, broken only between words, within its box.
TEST(HardwareInfoScreen, CapturedTablesShowEveryTextWholeAndBreakOnlyBetweenWords)
{
    qputenv("ZOVREK_SMART_CAPTURE", QByteArray(ZOVREK_FIXTURES "/smartctl"));
    static DriveLibrary library(QStringLiteral(ZOVREK_BIN_DIR "/libworking.so"));
    HardwareHost host;
    host.readDrives = [] { return initializeAllDriveData(library, nullptr); };
    auto page = host.page();
    page->show();
    const QList<QTableWidget *> tables = page->tables();
    ASSERT_EQ(tables.size(), 9);
    int cells = 0;
    int elided = 0;
    for (QTableWidget *table : tables) {
        for (int c = 0; c < table->columnCount(); ++c) {
            const QString name = table->horizontalHeaderItem(c)->text();
            const CellText header = HardwareInfoScreen::drawnHeader(table, c);
            EXPECT_FALSE(header.elided) << name.toStdString();
            EXPECT_EQ(brokenBetweenWords(name, header.lines), "");
            QFont font = table->horizontalHeader()->font();
            // The width is measured at the size the text was fitted to, not at the header's own
            // font size.
            font.setPixelSize(header.pixelSize);
            for (const QString &line : header.lines)
                EXPECT_LT(QFontMetricsF(font).horizontalAdvance(line), table->horizontalHeader()->sectionSize(c));
        }
        for (int r = 0; r < table->rowCount(); ++r) {
            for (int c = 0; c < table->columnCount(); ++c, ++cells) {
                const QString text = table->item(r, c)->text();
                SCOPED_TRACE(text.toStdString());
                const CellText drawn = HardwareInfoScreen::drawnCell(table, r, c);
                elided += drawn.elided;
                EXPECT_EQ(brokenBetweenWords(text, drawn.lines), "");
                QFont font = table->font();
                font.setPixelSize(drawn.pixelSize);
                // The half pixel allows for fractional text widths against a whole-pixel cell.
                for (const QString &line : drawn.lines)
                    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), HardwareInfoScreen::kCellSize + 0.5);
            }
        }
    }
    // Without a floor on the cells, empty tables would pass the elision limit as well, 0 being no
    // more than 0. That limit is two in a hundred: 750 cells allow 15.
    EXPECT_GT(cells, 700);
    // Only a name of three long words needs more than two lines at the smallest size.
    EXPECT_LE(elided, cells / 50);
}

// The header row as painted: each column's name stands inside its column with room to
// spare at both ends, none cut by the column's edges.
TEST(HardwareInfoScreen, ColumnNamesAreDrawnWithinTheirColumns)
{
    HardwareHost host;
    host.readDrives = [] { return QList<DriveData> { drive("0:Disk:1 TB:C:", 2) }; };
    auto page = host.page();
    page->show();
    QTableWidget *table = page->tables().value(0);
    ASSERT_NE(table, nullptr);
    QHeaderView *header = table->horizontalHeader();
    const QImage image = header->grab().toImage();
    const QColor ink = header->palette().color(QPalette::ButtonText);
    for (int c = 0; c < table->columnCount(); ++c) {
        SCOPED_TRACE(table->horizontalHeaderItem(c)->text().toStdString());
        const int left = header->sectionViewportPosition(c);
        const int width = header->sectionSize(c);
        const int ratio = qRound(image.devicePixelRatio());
        // The grabbed image is in device pixels and the section in logical ones: at a ratio of 2 a
        // 100-pixel column starting at 200 is cut out from 400, 200 wide.
        const QImage section = image.copy(QRect(left * ratio, 0, width * ratio, image.height()));
        const QList<int> columns = inkColumns(section, ink);
        ASSERT_FALSE(columns.isEmpty());
        // Two clear pixel columns are wanted at each end: in a section 100 wide the ink lies
        // between 2 and 97.
        EXPECT_GE(columns.first(), 2);
        EXPECT_LE(columns.last(), section.width() - 3);
    }
}

// The switch button, pressed and the slide let run to its end.
void pressAndSettle(HardwareInfoScreen &page)
{
    // The slide has to be under way as soon as the click returns; the wait then passes only once
    // it has ended, so positions read afterwards are final.
    page.switchButton()->click();
    ASSERT_TRUE(page.pager()->isSliding());
    ASSERT_TRUE(waitUntil([&] { return !page.pager()->isSliding(); }));
}

TEST(HardwareInfoScreen, SwitchButtonSlidesToTheOtherViewAndMovesCorner)
{
    HardwareHost host;
    auto page = host.page();
    page->show();
    SlidePager *pager = page->pager();
    QAbstractButton *button = page->switchButton();
    EXPECT_EQ(pager->slide()->duration(), 400);
    ASSERT_EQ(pager->position(), 0);
    ASSERT_TRUE(page->onFactsView());
    // The button's name tells where it leads, not where the page is, and its side follows: right
    // half on the facts, left half on the tables.
    EXPECT_EQ(button->accessibleName(), "forward");
    EXPECT_GT(button->x(), page->width() / 2);

    pressAndSettle(*page);
    EXPECT_EQ(pager->position(), 1);
    EXPECT_FALSE(page->onFactsView());
    EXPECT_EQ(button->accessibleName(), "back");
    EXPECT_LT(button->x(), page->width() / 2);
    // At rest the current page sits at the left edge; any other value would mean the slide stopped
    // short.
    EXPECT_EQ(pager->page(1)->x(), 0);

    pressAndSettle(*page);
    EXPECT_EQ(pager->position(), 0);
    EXPECT_TRUE(page->onFactsView());
    EXPECT_EQ(button->accessibleName(), "forward");
    EXPECT_GT(button->x(), page->width() / 2);
    EXPECT_EQ(pager->page(0)->x(), 0);
}

TEST(HardwareInfoScreen, SwitchButtonGoesByThePagerNotByTheFlag)
{
    HardwareHost host;
    auto page = host.page();
    // The tables are in view while the flag still says facts (as after a slide by hand).
    page->pager()->setPosition(1);
    ASSERT_TRUE(page->onFactsView());
    // Going by the flag would send the pager to 1, where it already is; going by the pager brings
    // it back to 0.
    pressAndSettle(*page);
    EXPECT_EQ(page->pager()->position(), 0);
}

TEST(CellText, ShrinksFromFortyToTenThenCuts)
{
    testApp();
    const QFont font;
    const QSize box(100, 100);
    struct Case {
        const char *name;
        QString text;
        int minSize;
        int maxSize;
        bool elided;
    };
    // Sizes are given as ranges because text widths depend on the font of the machine; only the
    // shortest and the overlong text are expected to land exactly on 40 and on 10.
    const Case cases[] = {
        { "a short number", "5", 40, 40, false },
        { "an attribute name", "Reallocated_Sector_Ct", 10, 39, false },
        { "a long raw value", "0x000000000012345678", 10, 39, false },
        { "far too long", QString(60, QLatin1Char('W')) + " " + QString(60, QLatin1Char('W')), 10, 10, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CellText fitted = fitCellText(c.text, font, box);
        EXPECT_GE(fitted.pixelSize, c.minSize);
        EXPECT_LE(fitted.pixelSize, c.maxSize);
        EXPECT_EQ(fitted.elided, c.elided);
        EXPECT_LE(fitted.lines.size(), 2);
        QFont sized = font;
        sized.setPixelSize(fitted.pixelSize);
        const QFontMetricsF metrics(sized);
        for (const QString &line : fitted.lines)
            EXPECT_LE(metrics.horizontalAdvance(line), box.width() + 0.5) << line.toStdString();
        if (c.elided) {
            EXPECT_TRUE(fitted.lines.last().endsWith(QChar(0x2026)));
        } else {
            // A break drops the blank it stands on, so both sides are compared without blanks.
            EXPECT_EQ(fitted.lines.join(QString()).remove(' '), QString(c.text).remove(' '));
        }
    }
}

TEST(CellText, ShrinksBeforeBreakingAndBreaksOnlyBetweenWords)
{
    testApp();
    const QFont font;
    const QSize box(100, 100);
    struct Case {
        const char *text;
        int lines; // as many as shown
    };
    // One-word texts shrink until they fit on one line, while those with a blank, hyphen or
    // underscore may take two, which leaves room for larger letters.
    const Case cases[] = {
        { "11788", 1 },
        { "4294967295", 1 },
        { "Temperature", 1 },
        { "Temperature_Celsius", 2 },
        { "Airflow Temperature", 2 },
        { "Reallocated_Sector_Ct", 2 },
        { "Power-On Hours", 2 },
        { "00000000301B", 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const CellText fitted = fitCellText(c.text, font, box);
        EXPECT_FALSE(fitted.elided);
        EXPECT_EQ(fitted.lines.size(), c.lines) << fitted.lines.join(" / ").toStdString();
        EXPECT_EQ(brokenBetweenWords(c.text, fitted.lines), "");
        QFont sized = font;
        sized.setPixelSize(fitted.pixelSize);
        for (const QString &line : fitted.lines)
            EXPECT_LE(QFontMetricsF(sized).horizontalAdvance(line), box.width() + 0.5) << line.toStdString();
    }
}

TEST(CellText, TakesTheLargestSizeThatFits)
{
    testApp();
    const QFont font;
    const CellText fitted = fitCellText("Raw_Read_Error_Rate", font, QSize(100, 100));
    // Below the upper limit of 40 there is a larger size to try, so the next check means
    // something.
    ASSERT_LT(fitted.pixelSize, 40);
    // One size larger would need a third line or more than the box's width.
    const CellText larger
        = fitCellText("Raw_Read_Error_Rate", font, QSize(100, 100), { fitted.pixelSize + 1, fitted.pixelSize + 1, 2 });
    // Both size limits were set one above the fitted size, leaving that single size to try; being
    // cut there proves the first call did not settle for too small a size.
    EXPECT_TRUE(larger.elided);
}

} // namespace
