/*
 * Reads the computer's facts and the drives' S.M.A.R.T. data once, while the widget is being
 * constructed, and lays them out as two pages of a pager. The readings come through the two
 * functions in HardwareInfoServices and land in member fields; the page builders then copy those
 * fields and the Api's drive lists into labels and table items, so later changes to either do not
 * reach the screen. A failed reading is logged and leaves fallback text or no tables. Two private
 * classes shrink cell and column texts to their boxes, and the screen's query methods report what
 * was laid out by finding widgets by object name.
 */
#include "hardware_info_screen.h"

#include "cell_text.h"
#include "drives/drive_library.h"
#include "screens_logging.h"
#include "shell/svg_icon.h"
#include "slide_pager.h"
#include "state/api.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

namespace screens {

namespace {

constexpr int kSwitchSize = 56;
constexpr int kSwitchMargin = 16;

constexpr int kHeaderPadding = 4;
constexpr CellTextLimits kHeaderText { 13, 10, 2 };

// Draws each cell's text centred in its 100 x 100 box, shrunk until it fits in two lines.
// A table is drawn again on every scroll, so each text's fitting is kept.
class FittedCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Fits a text on first sight and returns the stored result afterwards. The key is the text
    // alone, so one delegate must serve cells of a single font and box size; the fixed square
    // sections of each table keep to that. The reference points into the hash and holds only until
    // the next insertion, so use it at once or copy it.
    const CellText &fitted(const QString &text, const QFont &font, QSize box) const
    {
        auto found = m_fitted.constFind(text);
        if (found == m_fitted.cend())
            found = m_fitted.insert(text, fitCellText(text, font, box));
        return *found;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const CellText &text = fitted(index.data().toString(), option.font, option.rect.size());
        QFont font = option.font;
        font.setPixelSize(text.pixelSize);
        painter->save();
        painter->setFont(font);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(option.rect, Qt::AlignCenter, text.lines.join(QLatin1Char('\n')));
        painter->restore();
    }

private:
    // Mutable because paint is const in the base class and still has to fill the cache.
    mutable QHash<QString, CellText> m_fitted;
};

// The column names over the 100-wide columns, fitted as the cells are: "Attribute Name" is
// wider than its column at the header's size, so it goes on two lines, smaller if need be,
// rather than being cut at both ends.
class FittedHeaderView : public QHeaderView {
public:
    explicit FittedHeaderView(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        QFont bold = font();
        bold.setPixelSize(kHeaderText.largest);
        bold.setBold(true);
        setFont(bold);
        // Height for two lines at the largest size plus the padding above and below. It is settled
        // here once, so a header text that ends up smaller does not change the header's height.
        m_height = int(std::ceil(2 * QFontMetricsF(bold).lineSpacing())) + 2 * kHeaderPadding;
    }

    // The table takes its header height from this hint, and buildRowsForDrive adds the same value
    // to the table's fixed height.
    QSize sizeHint() const override { return { QHeaderView::sizeHint().width(), m_height }; }

    CellText fitted(int logicalIndex) const
    {
        const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        // The box must match the padded rectangle that paintSection draws into: a 100-pixel
        // section leaves 100 - 2 * 4 = 92 pixels for the text.
        const QSize box(sectionSize(logicalIndex) - 2 * kHeaderPadding, m_height - 2 * kHeaderPadding);
        // Measured with the header's bold font, since bold text is wider than the regular face.
        // Nothing is cached here, so a changed section size takes effect at the next paint.
        return fitCellText(text, font(), box, kHeaderText);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        // CE_HeaderSection paints only the section's background. The complete header control would
        // also draw the label, and the text would then appear twice.
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
        const CellText text = fitted(logicalIndex);
        QFont sized = font();
        sized.setPixelSize(text.pixelSize);
        painter->save();
        painter->setFont(sized);
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(rect.adjusted(kHeaderPadding, kHeaderPadding, -kHeaderPadding, -kHeaderPadding),
            Qt::AlignCenter, text.lines.join(QLatin1Char('\n')));
        painter->restore();
    }

private:
    int m_height = 0;
};

QLabel *selectableLabel(const QString &text, int pixelSize, bool bold)
{
    auto *label = new QLabel(text);
    // Plain text keeps a value that contains "<" or "&" from being read as markup by the label's
    // automatic format detection.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

QString numberAt(const QList<int> &column, qsizetype i)
{
    // A column shorter than the attribute names gives an empty cell instead of an index out of
    // range. The index must not be negative.
    return i < column.size() ? QString::number(column[i]) : QString();
}

QIcon forwardArrow()
{
    QIcon forward;
    // One pixmap per display scale lets QIcon choose a sharp one on high-density screens.
    for (const qreal ratio : { 1.0, 2.0, 3.0 }) {
        QPixmap pixmap = shell::svgPixmap(QStringLiteral("back"), QSize(24, 24), Qt::white, ratio);
        QPixmap mirrored = QPixmap::fromImage(pixmap.toImage().mirrored(true, false));
        // The ratio is set on the mirrored pixmap itself, so that its extra pixels count as
        // density and not as a larger icon.
        mirrored.setDevicePixelRatio(ratio);
        forward.addPixmap(mirrored);
    }
    return forward;
}

} // namespace

// The order matters. The window pointer is copied from bar in the initialiser list because the
// body moves bar into the app bar. initState runs before the pages are built because the builders
// read the fields it fills.
HardwareInfoScreen::HardwareInfoScreen(
    Api &api, shell::AppBarServices bar, HardwareInfoServices services, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_window(bar.window)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("hardwareInfoScreen"));
    initState();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new shell::UniversalAppBar(shell::UniversalAppBar::Mode::Hardware, std::move(bar)));
    m_pager = new SlidePager;
    m_pager->addPage(buildListViewPage());
    m_pager->addPage(buildSingleChildScrollViewPage());
    layout->addWidget(m_pager, 1);

    // The button is a direct child of the screen and in no layout, so it floats over the pager and
    // has to be positioned by hand in placeSwitchButton.
    m_switch = new QToolButton(this);
    m_switch->setObjectName(QStringLiteral("switchButton"));
    m_switch->setFixedSize(kSwitchSize, kSwitchSize);
    m_switch->setIconSize(QSize(24, 24));
    m_switch->setCursor(Qt::PointingHandCursor);
    m_switch->setStyleSheet(QStringLiteral("QToolButton { background: #2bb8a6; border: none; border-radius: %1px; }"
                                           "QToolButton:hover { background: #3fcab8; }")
                                .arg(kSwitchSize / 2));
    connect(m_switch, &QToolButton::clicked, this, &HardwareInfoScreen::switchView);
    // Gives the button its first icon, name and position; afterwards resizeEvent and switchView
    // repeat the call.
    placeSwitchButton();
}

void HardwareInfoScreen::initState()
{
    loadHardwareInfo();
    if (m_services.readDrives) {
        try {
            // If this throws, m_drives stays empty and the second page has no headings or tables,
            // while the facts page is unaffected.
            m_drives = m_services.readDrives();
        } catch (const std::exception &failure) {
            qCWarning(lcScreens) << "the hardware page could not read the drives:" << failure.what();
        }
    }
    if (m_window)
        m_window->maximizeWindow();
}

void HardwareInfoScreen::loadHardwareInfo()
{
    HardwareFacts facts;
    try {
        // An unset function is turned into the same exception as a failed reading, so both cases
        // take the one fallback path below.
        if (!m_services.gatherFacts)
            throw HardwareInfoError("no hardware information source");
        facts = m_services.gatherFacts();
    } catch (const std::exception &failure) {
        // The page still opens: every fact then reads as a missing piece of the text would.
        qCWarning(lcScreens) << "the hardware facts could not be read:" << failure.what();
        facts = parseHardwareText(QString());
    }
    m_driveSerialNumbers = facts.driveSerialNumbers;
    try {
        m_ramGigabytes = ramGigabytes(facts.ramBytesText);
    } catch (const HardwareInfoError &failure) {
        qCWarning(lcScreens) << failure.what();
        // Keeps the text that could not be converted; buildListViewPage shows it in place of the
        // number and its "GB" unit whenever it is not empty.
        m_ramUnreadable = facts.ramBytesText;
    }
    m_cpuSpeed = facts.cpuSpeed;
    m_computerName = facts.computerName;
    m_osBuild = facts.osBuild;
    m_cpuName = facts.cpuName;
    m_windowsRelease = facts.windowsRelease;
    m_windowsName = facts.windowsName;
}

QWidget *HardwareInfoScreen::buildListViewPage()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("factsView"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);

    auto *centre = new QWidget;
    centre->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(centre);
    row->setContentsMargins(0, 0, 0, 0);
    m_factsColumn = new QWidget;
    m_factsColumn->setFixedWidth(kFactsWidth);
    auto *column = new QVBoxLayout(m_factsColumn);
    // The bottom margin of 88 lets the last entry scroll clear of the switch button, which covers
    // the lowest 56 + 16 = 72 pixels; 16 pixels remain between them.
    column->setContentsMargins(16, 16, 16, 88);
    column->setSpacing(12);
    // Equal stretches on both sides keep the fixed-width column centred when the window is wider.
    row->addStretch();
    row->addWidget(m_factsColumn);
    row->addStretch();

    const QString ram
        = m_ramUnreadable.isEmpty() ? QString::number(m_ramGigabytes) + QStringLiteral(" GB") : m_ramUnreadable;
    // Entries whose value comes from a per-drive list use index 0, so the first drive stands for
    // the operating system drive. value(0) gives an empty string when the list is empty. The
    // serial number comes from the gathered facts, the other drive entries from the Api.
    const std::pair<QString, QString> facts[] = {
        { QStringLiteral("Computer Name"), m_computerName },
        { QStringLiteral("Operating System"), m_windowsName + m_windowsRelease },
        { QStringLiteral("OS Version Number"), m_osBuild },
        { QStringLiteral("Ram Installed"), ram },
        { QStringLiteral("CPU Installed"), m_cpuName },
        { QStringLiteral("CPU Speed"), m_cpuSpeed },
        { QStringLiteral("Operating System Drive Letter"), m_api.driveLetters.value(0) },
        { QStringLiteral("Operating System Drive Name"), m_api.driveNames.value(0) },
        { QStringLiteral("Operating System Drive Serial Number"), m_driveSerialNumbers.value(0) },
        { QStringLiteral("Operating System Drive Capacity"), m_api.driveCapacities.value(0) },
        { QStringLiteral("Operating System Drive Type"), m_api.driveTypes.value(0) },
        { QStringLiteral("Customer Email"), m_api.userEmail },
        { QStringLiteral("Customer Phone Number"), m_api.phoneNumber },
    };
    for (const auto &[label, value] : facts)
        column->addWidget(customListTile(label, value, false));

    // The entries follow the recorded drive keys; a list shorter than the keys shows
    // empty values rather than failing.
    for (qsizetype i = 0; i < m_api.driveKeys.size(); ++i) {
        const QString value = QStringLiteral("Drive Letter: ") + m_api.driveLetters.value(i)
            + QStringLiteral("\nDrive Name: ") + m_api.driveNames.value(i) + QStringLiteral("\nDrive Capacity: ")
            + m_api.driveCapacities.value(i) + QStringLiteral("\nDrive Free Space: ") + m_api.driveFreeSpaces.value(i)
            + QStringLiteral("\nDrive Health: ") + m_api.driveHealths.value(i) + QStringLiteral("\nDrive Temperature: ")
            + m_api.driveTemperatures.value(i);
        column->addWidget(customListTile(
            QStringLiteral("Hard drive Disk: ") + m_api.diskNumbers.value(i) + QLatin1Char(' '), value, true));
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading its
    // tiles apart.
    column->addStretch();
    scroll->setWidget(centre);
    return scroll;
}

QWidget *HardwareInfoScreen::customListTile(const QString &label, const QString &value, bool small)
{
    auto *tile = new QWidget;
    // factEntries finds the tile and its two labels by these object names and uses the labels
    // without a null check, so a renamed label must be changed there too.
    tile->setObjectName(QStringLiteral("factTile"));
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QLabel *title = selectableLabel(label, small ? 16 : 20, true);
    title->setObjectName(QStringLiteral("tileLabel"));
    QLabel *text = selectableLabel(value, small ? 13 : 15, false);
    text->setObjectName(QStringLiteral("tileValue"));
    layout->addWidget(title);
    layout->addWidget(text);
    return tile;
}

QWidget *HardwareInfoScreen::buildSingleChildScrollViewPage()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("tablesView"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(buildDriveDataTables());
    return scroll;
}

QWidget *HardwareInfoScreen::buildDriveDataTables()
{
    auto *centre = new QWidget;
    centre->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(centre);
    row->setContentsMargins(0, 0, 0, 0);
    m_tablesColumn = new QWidget;
    auto *column = new QVBoxLayout(m_tablesColumn);
    // Same margins as the facts column, again leaving room for the switch button at the bottom.
    column->setContentsMargins(16, 16, 16, 88);
    column->setSpacing(12);
    row->addStretch();
    row->addWidget(m_tablesColumn);
    row->addStretch();

    for (const DriveData &drive : std::as_const(m_drives)) {
        QLabel *heading = selectableLabel(QStringLiteral("Drive: ") + drive.description, 20, true);
        heading->setObjectName(QStringLiteral("driveHeading"));
        // Caps the heading at the width of the seven columns, 700 pixels, so a long description
        // wraps instead of widening the page.
        heading->setMaximumWidth(int(kTableColumns.size()) * kCellSize);
        column->addWidget(heading);
        column->addWidget(buildRowsForDrive(drive));
    }
    column->addStretch();
    return centre;
}

QTableWidget *HardwareInfoScreen::buildRowsForDrive(const DriveData &drive)
{
    // The attribute names set the number of rows. The other lists are read by the same index and
    // may be shorter.
    const auto rows = int(drive.attributeNames.size());
    auto *table = new QTableWidget(rows, int(kTableColumns.size()));
    table->setObjectName(QStringLiteral("smartTable"));
    // Installed before any horizontalHeader() call below, because the resize mode and section size
    // belong to the header object and would be lost with a replaced one.
    table->setHorizontalHeader(new FittedHeaderView(table));
    table->setHorizontalHeaderLabels(kTableColumns);
    // The raw cells hold the library's hexadecimal text: "28" beside an alert that counts 40.
    table->horizontalHeaderItem(int(kTableColumns.size()) - 1)
        ->setToolTip(QStringLiteral("Raw values are hexadecimal"));
    table->verticalHeader()->hide();
    // The table does not take ownership of a delegate; passing the table as parent gets it deleted
    // together with the table.
    table->setItemDelegate(new FittedCellDelegate(table));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page scrolls as a whole, so each table is as tall as all of its rows.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setDefaultSectionSize(kCellSize);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(kCellSize);

    for (int i = 0; i < rows; ++i) {
        // The order and number of these cells must match kTableColumns. The first is a running
        // number from 1, not the attribute's id, which comes second.
        const QString cells[]
            = { QString::number(i + 1), numberAt(drive.ids, i), drive.attributeNames[i], numberAt(drive.values, i),
                  numberAt(drive.worstValues, i), numberAt(drive.thresholds, i), drive.rawValues.value(i) };
        for (int c = 0; c < int(std::size(cells)); ++c)
            table->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    const int frame = 2 * table->frameWidth();
    // With the scroll bars off, anything beyond this size could not be reached. Thirty rows, for
    // example, need 3000 pixels plus the header's height and the frame on both sides.
    table->setFixedSize(int(kTableColumns.size()) * kCellSize + frame,
        table->horizontalHeader()->sizeHint().height() + rows * kCellSize + frame);
    return table;
}

QAbstractButton *HardwareInfoScreen::switchButton() const
{
    return m_switch;
}

void HardwareInfoScreen::switchView()
{
    // The pager's own position decides, not the flag, so a press always heads for the
    // view that is not showing.
    if (m_pager->position() == 0)
        m_pager->nextPage();
    else
        m_pager->previousPage();
    // Flipped before the call below, since placeSwitchButton reads the flag to choose the icon,
    // the name and the side.
    m_onFactsView = !m_onFactsView;
    placeSwitchButton();
}

void HardwareInfoScreen::placeSwitchButton()
{
    m_switch->setIcon(m_onFactsView ? forwardArrow() : shell::svgIcon(QStringLiteral("back")));
    m_switch->setAccessibleName(m_onFactsView ? QStringLiteral("forward") : QStringLiteral("back"));
    // Measured from the screen's current size. At 1000 x 700 the top is 700 - 56 - 16 = 628 and
    // the left edge is 928 on the facts view, or 16 on the tables view.
    const int top = height() - kSwitchSize - kSwitchMargin;
    const int left = m_onFactsView ? width() - kSwitchSize - kSwitchMargin : kSwitchMargin;
    m_switch->move(left, top);
    // Keeps the button above the pager, which fills the same area and would otherwise be able to
    // cover it.
    m_switch->raise();
}

void HardwareInfoScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSwitchButton();
}

QList<std::pair<QString, QString>> HardwareInfoScreen::factEntries() const
{
    QList<std::pair<QString, QString>> entries;
    // findChildren returns siblings in the order they were added to their parent, which for these
    // tiles is also their order on the screen.
    for (const QWidget *tile : m_factsColumn->findChildren<QWidget *>(QStringLiteral("factTile"))) {
        entries.append({ tile->findChild<QLabel *>(QStringLiteral("tileLabel"))->text(),
            tile->findChild<QLabel *>(QStringLiteral("tileValue"))->text() });
    }
    return entries;
}

QStringList HardwareInfoScreen::tableHeadings() const
{
    QStringList headings;
    for (const QLabel *heading : m_tablesColumn->findChildren<QLabel *>(QStringLiteral("driveHeading")))
        headings.append(heading->text());
    return headings;
}

// Asks the table's own delegate with the same text, font and cell size that painting uses, so the
// answer comes from the same cache. The cast is unchecked: pass only tables made by
// buildRowsForDrive.
CellText HardwareInfoScreen::drawnCell(const QTableWidget *table, int row, int column)
{
    const auto *delegate = static_cast<const FittedCellDelegate *>(table->itemDelegate());
    const QModelIndex index = table->model()->index(row, column);
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    option.font = table->font();
    return delegate->fitted(index.data().toString(), option.font, table->visualRect(index).size());
}

CellText HardwareInfoScreen::drawnHeader(const QTableWidget *table, int column)
{
    // This cast is unchecked too and relies on the header that buildRowsForDrive installs.
    return static_cast<const FittedHeaderView *>(table->horizontalHeader())->fitted(column);
}

QList<QTableWidget *> HardwareInfoScreen::tables() const
{
    return m_tablesColumn->findChildren<QTableWidget *>(QStringLiteral("smartTable"));
}

HardwareInfoServices hardwareInfoServices()
{
    HardwareInfoServices services;
    // The library is reached only when the function is called, so an exception from it arises
    // inside the try blocks of the loading methods and not while the services are being put
    // together.
    services.gatherFacts = [] { return gatherHardwareFacts(platform::BindingSet::HardwarePage); };
    services.readDrives
        = [] { return initializeAllDriveData(driveLibrary(platform::BindingSet::HardwarePage), nullptr); };
    return services;
}

} // namespace screens
