/*
 * Shows one of two PDF reports in a preview and prints, shares or saves it. The constructor puts
 * up a busy indicator, initState reads the drives into m_data, and the init coroutine waits for
 * the print capabilities before it builds the tabs, the action bar and the preview. Tab, paper and
 * orientation are the state buildDocument works from, and changing one of them ends in
 * rebuildPreview. Printing, sharing and saving do not reuse the previewed bytes but call
 * buildDocument again. Builders fail by throwing, which the callers of buildDocument turn into a
 * message.
 */
#include "report_page.h"

#include "pdf_preview.h"
#include "platform/file_write.h"
#include "reports/page_format.h"
#include "screens_logging.h"
#include "shell/message_dialog.h"
#include "shell/snack_bar.h"
#include "shell/svg_icon.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace screens {

QString paperName(Paper paper)
{
    return paper == Paper::A4 ? QStringLiteral("A4") : QStringLiteral("Letter");
}

Paper defaultPaper(QLocale::Territory country)
{
    // The exact name "Letter" selects Letter; whatever else the lookup returns becomes A4.
    return reports::defaultPaperName(country) == QLatin1String("Letter") ? Paper::Letter : Paper::A4;
}

reports::PageFormat pageFormatFor(Paper paper, bool landscape)
{
    const reports::PageFormat upright = paper == Paper::A4 ? reports::PageFormat::a4() : reports::PageFormat::letter();
    // Landscape is derived from the upright format, so there is no second set of sizes to keep in
    // step.
    return landscape ? upright.landscape() : upright;
}

namespace {

// The button has no parent yet; adding it to the layout of a widget hands over ownership. With an
// icon the text is no longer drawn, but it stays as the accessible name for screen readers.
QToolButton *actionButton(const QString &name, const QString &text, const QIcon &icon = {})
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    button->setAccessibleName(text);
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// m_paper and m_stack are set before initState because init is a coroutine that runs at once until
// it really has to wait. Without a printingInfo service it does not wait, and the whole page,
// first report included, is built before the constructor returns.
ReportPage::ReportPage(shell::AppBarServices bar, ReportPageServices services, QWidget *parent)
    : QWidget(parent)
    , m_bar(std::move(bar))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("myApp2"));
    const QLocale::Territory country
        = m_services.systemCountry ? m_services.systemCountry() : QLocale::system().territory();
    m_paper = defaultPaper(country);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget;
    layout->addWidget(m_stack);

    auto *waiting = new QWidget;
    auto *waitingLayout = new QVBoxLayout(waiting);
    auto *progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("progressIndicator"));
    // Minimum and maximum both 0 make the bar show activity instead of a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    waitingLayout->addStretch();
    waitingLayout->addWidget(progress, 0, Qt::AlignCenter);
    waitingLayout->addStretch();
    m_stack->addWidget(waiting);

    initState();
}

void ReportPage::initState()
{
    m_drives.clear();
    if (m_services.readDrives) {
        try {
            m_drives = m_services.readDrives();
        } catch (const std::exception &failure) {
            // The drive report is then made with no drives, its top heading alone.
            qCWarning(lcScreens) << "the report page could not read the drives:" << failure.what();
        }
    }
    // Has to be filled before init, which may get as far as building the first report before it
    // returns here.
    m_data = CustomData { m_drives };
    init();
}

// Replaces the waiting page with the finished one. A paper or orientation set during the wait is
// kept in its member, and the controls and the first report then start from it.
QCoro::Task<> ReportPage::init()
{
    // The page may be deleted while the print service is being asked, so no member may be touched
    // after the wait until this pointer has been checked.
    QPointer<ReportPage> self(this);
    PrintCapabilities capabilities;
    if (m_services.printingInfo)
        capabilities = co_await m_services.printingInfo();
    if (!self)
        co_return;
    // Stored before buildActionBar runs, which decides from it whether there is a share button.
    m_capabilities = capabilities;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *titleBar = new QWidget;
    titleBar->setObjectName(QStringLiteral("titleBar"));
    titleBar->setFixedHeight(shell::UniversalAppBar::kHeight);
    auto *titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(8, 0, 8, 0);
    QToolButton *back = actionButton(QStringLiteral("backButton"), tr("Back"), shell::svgIcon(QStringLiteral("back")));
    back->setIconSize(QSize(24, 24));
    connect(back, &QToolButton::clicked, this, [this] {
        if (m_bar.closePage)
            m_bar.closePage();
    });
    titleRow->addWidget(back);
    auto *title = new QLabel(QStringLiteral("Zovrek"));
    title->setObjectName(QStringLiteral("title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    title->setFont(titleFont);
    titleRow->addWidget(title);
    titleRow->addStretch();
    column->addWidget(titleBar);

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("reportTabs"));
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    for (const QString &tab : kTabTitles)
        m_tabs->addTab(tab);
    m_tabs->setCurrentIndex(m_tabIndex);
    // Connected after the tabs are in and the current one is set, because adding the first tab
    // already emits currentChanged.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index != m_tabIndex) {
            m_tabIndex = index;
            rebuildPreview();
        }
    });
    column->addWidget(m_tabs);

    m_actionBar = buildActionBar();
    column->addWidget(m_actionBar);
    m_preview = new PdfPreview;
    column->addWidget(m_preview, 1);

    m_stack->addWidget(content);
    m_stack->setCurrentWidget(content);
    // Must come before the call below: rebuildPreview returns at once while this is false.
    m_ready = true;
    rebuildPreview();
}

// The print button is made even when printing is not possible, as printDocument then tells the
// user why. The share button is left out instead, and m_share stays null.
QWidget *ReportPage::buildActionBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("previewActions"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);

    QToolButton *print = actionButton(QStringLiteral("printAction"), tr("Print"));
    connect(print, &QToolButton::clicked, this, [this] { printDocument(); });
    row->addWidget(print);

    if (m_capabilities.canShare) {
        m_share = actionButton(QStringLiteral("shareAction"), tr("Share"));
        connect(m_share, &QToolButton::clicked, this, [this] { shareDocument(); });
        row->addWidget(m_share);
    }

    m_paperChoice = new QComboBox;
    m_paperChoice->setObjectName(QStringLiteral("paperChoice"));
    // The order matters: index 0 is read as A4 and 1 as Letter, both here and in setPaper. A
    // further paper would need a change in each of these places and in paperName, where whatever
    // is not A4 comes out as "Letter".
    m_paperChoice->addItems({ paperName(Paper::A4), paperName(Paper::Letter) });
    m_paperChoice->setCurrentIndex(m_paper == Paper::A4 ? 0 : 1);
    // Connected after the index is set, so that setting up the box does not call setPaper.
    connect(m_paperChoice, &QComboBox::currentIndexChanged, this,
        [this](int index) { setPaper(index == 0 ? Paper::A4 : Paper::Letter); });
    row->addWidget(m_paperChoice);

    m_orientationChoice = new QComboBox;
    m_orientationChoice->setObjectName(QStringLiteral("orientationChoice"));
    m_orientationChoice->addItems({ tr("Portrait"), tr("Landscape") });
    m_orientationChoice->setCurrentIndex(m_landscape ? 1 : 0);
    connect(
        m_orientationChoice, &QComboBox::currentIndexChanged, this, [this](int index) { setLandscape(index == 1); });
    row->addWidget(m_orientationChoice);

    QToolButton *save
        = actionButton(QStringLiteral("saveAction"), tr("Save"), style()->standardIcon(QStyle::SP_DialogSaveButton));
    connect(save, &QToolButton::clicked, this, [this] { saveAsFile(); });
    row->addWidget(save);
    row->addStretch();
    return bar;
}

QList<QWidget *> ReportPage::actions() const
{
    QList<QWidget *> found;
    if (!m_actionBar)
        return found;
    auto *row = m_actionBar->layout();
    for (int i = 0; i < row->count(); ++i) {
        // The stretch at the end of the row is a layout item without a widget and is skipped.
        if (QWidget *widget = row->itemAt(i)->widget())
            found.append(widget);
    }
    return found;
}

// The member changes before the box, so that the report is built once. Going from Letter to A4,
// m_paper becomes A4, the box moves to index 0 and its signal calls setPaper(A4) again, which
// returns at the first check; then the outer call rebuilds. With the box moved first, the inner
// call would rebuild as well.
void ReportPage::setPaper(Paper paper)
{
    if (paper == m_paper)
        return;
    m_paper = paper;
    // There is no box until init has built the action bar; buildActionBar then takes the index
    // from m_paper.
    if (m_paperChoice)
        m_paperChoice->setCurrentIndex(paper == Paper::A4 ? 0 : 1);
    rebuildPreview();
}

// Keeps the same order as setPaper: by the time the box signals its new index, m_landscape already
// matches and the nested call ends.
void ReportPage::setLandscape(bool landscape)
{
    if (landscape == m_landscape)
        return;
    m_landscape = landscape;
    if (m_orientationChoice)
        m_orientationChoice->setCurrentIndex(landscape ? 1 : 0);
    rebuildPreview();
}

// Tab index 0 selects the computer report, another index the drive report. A builder that is not
// set is reported by an exception too, so callers have one kind of failure to handle; a new caller
// has to catch std::exception.
QByteArray ReportPage::buildDocument() const
{
    const ReportBuilder &builder = m_tabIndex == 0 ? m_services.buildComputerReport : m_services.buildDriveReport;
    if (!builder)
        throw std::runtime_error("This report cannot be made here.");
    return builder(currentFormat(), m_data);
}

void ReportPage::rebuildPreview()
{
    if (!m_ready)
        return;
    try {
        // The result is not checked, because the preview itself shows the reason when it cannot
        // read the bytes. The catch below is for a report that gave no bytes at all.
        m_preview->setDocument(buildDocument());
    } catch (const std::exception &failure) {
        qCWarning(lcScreens) << "a report could not be made:" << failure.what();
        m_preview->showError(QString::fromUtf8(failure.what()));
    }
}

// The report is built first, so a failed build makes no folder and asks the user for no path.
QString ReportPage::saveAsFile()
{
    QByteArray pdf;
    try {
        pdf = buildDocument();
    } catch (const std::exception &failure) {
        showProblem(tr("Save"), tr("The report could not be made: %1").arg(QString::fromUtf8(failure.what())));
        return {};
    }
    // Needed even when a save dialog follows, since the proposed path is put together from it.
    const QString folder = m_services.documentsFolder ? m_services.documentsFolder() : QString();
    if (folder.isEmpty()) {
        showProblem(tr("Save"), tr("The documents folder could not be found, so the report was not saved."));
        return {};
    }
    // A documents folder that was never made (a new account, a cleaned-up home) is made now.
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder)) {
        showProblem(tr("Save"),
            tr("The documents folder %1 could not be made, so the report was not saved.")
                .arg(QDir::toNativeSeparators(folder)));
        return {};
    }
    QString path = folder + QLatin1Char('/') + kSavedFileName;
    if (m_services.chooseSavePath) {
        path = m_services.chooseSavePath(this, path);
        // Cancelling the dialog is not a failure, so it ends without a message.
        if (path.isEmpty())
            return {};
    }
    // Replaced in one step once written and synced, so a failed write keeps the earlier one whole.
    if (const std::optional<QString> failure = platform::replaceFile(path, pdf, platform::kUserFileMode)) {
        qCWarning(lcScreens) << "the report could not be saved to" << path << ":" << *failure;
        showProblem(
            tr("Save"), tr("The report could not be saved to %1: %2").arg(QDir::toNativeSeparators(path), *failure));
        return {};
    }
    // An unset openFile counts the same as a file no program could open: the saved file stays, and
    // the dialog below gives its path.
    const bool opened = m_services.openFile && m_services.openFile(path);
    if (opened) {
        showToast(kSavedMessage.arg(QDir::toNativeSeparators(path)));
    } else {
        // The report is there all the same; the user has to know where to find it.
        shell::MessageDialog::show(this, tr("Save"), kSavedUnopenedMessage.arg(QDir::toNativeSeparators(path)),
            { QStringLiteral("OK") }, {}, shell::MessageDialog::Text::Selectable);
    }
    return path;
}

QCoro::Task<> ReportPage::printDocument()
{
    // Checked before the report is built. A missing print service gives the same message as a
    // computer without a printer.
    if (!m_capabilities.canPrint || !m_services.print) {
        showProblem(tr("Print"), kNoPrinterMessage);
        co_return;
    }
    co_await deliverDocument(tr("Print"), [this](QByteArray pdf) { return m_services.print(this, std::move(pdf)); });
}

QCoro::Task<> ReportPage::shareDocument()
{
    if (!m_services.share)
        co_return;
    co_await deliverDocument(
        tr("Share"), [this](QByteArray pdf) { return m_services.share(std::move(pdf), kSharedFileName); });
}

// Common to printing and sharing. The parameters are taken by value because the coroutine can be
// suspended long after its caller's arguments are gone; the copies live in its own frame. The
// action text serves as the title of the failure dialog.
QCoro::Task<> ReportPage::deliverDocument(QString action, std::function<QCoro::Task<bool>(QByteArray)> deliver)
{
    QByteArray pdf;
    try {
        pdf = buildDocument();
    } catch (const std::exception &failure) {
        showProblem(action, tr("The report could not be made: %1").arg(QString::fromUtf8(failure.what())));
        co_return;
    }
    QPointer<ReportPage> self(this);
    // A false result ends without a message from here. The page may have been deleted during the
    // wait, hence the test of self before a member is called.
    const bool delivered = co_await deliver(pdf);
    if (self && delivered)
        showPrintedToast();
}

void ReportPage::showPrintedToast()
{
    showToast(kPrintedMessage);
}

void ReportPage::showToast(const QString &message)
{
    // The bar is given the top-level window and not this page.
    shell::SnackBar *toast = shell::SnackBar::show(window(), message, QString(), {});
    // A message without an action: the bar's action button has nothing to offer.
    if (auto *button = toast->findChild<QPushButton *>())
        button->hide();
}

// The callers return right after this call, so nothing depends on how the dialog is closed.
void ReportPage::showProblem(const QString &title, const QString &text)
{
    shell::MessageDialog::show(this, title, text, { QStringLiteral("OK") });
}

} // namespace screens
