#include "gui_shell.h"

#include "app/app_logging.h"
#include "app/drive_pass.h"
#include "app/program_start.h"
#include "app/report_module.h"
#include "app/startup.h"
#include "computer/battery_panel_data.h"
#include "drives/drive_library.h"
#include "history/alert_rules.h"
#include "history/history_pass.h"
#include "history/history_store.h"
#include "platform/elevation.h"
#include "platform/heap.h"
#include "platform/next_emission.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "records/data_folder.h"
#include "records/data_folder_notice.h"
#include "screens/drive_history_dialog.h"
#include "screens/hardware_info_screen.h"
#include "screens/home_page.h"
#include "screens/self_test_monitor.h"
#include "screens/sign_in_page.h"
#include "shell/font_database.h"
#include "shell/message_dialog.h"
#include "state/api.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace {

std::optional<bool> g_trayAvailableForTesting;

bool trayAvailable()
{
    return g_trayAvailableForTesting ? *g_trayAvailableForTesting : QSystemTrayIcon::isSystemTrayAvailable();
}

// Tells when a widget has painted; the window's backing store is flushed in the same turn.
class PaintWatcher : public QObject {
    Q_OBJECT
public:
    explicit PaintWatcher(QWidget *widget, QObject *parent = nullptr)
        : QObject(parent)
    {
        widget->installEventFilter(this);
    }

Q_SIGNALS:
    void painted();

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            Q_EMIT painted();
        return false;
    }
};

// A window that the screen never exposes (no display, minimised) does not hold the start back.
constexpr std::chrono::milliseconds kLongestWaitForPaint { 1000 };

// How long a tray notification of an alert stays before the next one takes its place.
constexpr std::chrono::milliseconds kAlertShownFor { 6000 };

// Under this, a start shows no indicator: a picture that lasts a few frames is a flicker.
constexpr std::chrono::milliseconds kStartingPageDelay { 300 };

// The program itself runs the sends; without it, the first send says so in the error log.
QString senderProgram()
{
    try {
        return history::HistoryWriter::defaultProgram();
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

GuiShell::GuiShell(platform::SingleInstance *instance)
    : m_tray(m_window)
    , m_instance(instance)
    , m_history(history::HistoryStore::defaultPath())
    , m_notifySend(senderProgram())
{
    // The first page's text needs the desktop's font list: it is read while the start order
    // waits on the session bus and the network.
    shell::readFontDatabaseInBackground();
    history::setPassSink([this](const QList<DriveData> &drives) { m_history.take(drives); });
    m_history.setNotify([this](const QList<history::UnshownAlert> &worstFirst) {
        // The writing process has queued this pass's alerts for the e-mail and webhook targets.
        m_notifySend.run();
        showAlerts(worstFirst);
    });
    // A self-test's end is stored by the window itself: the sending process queues its alert.
    QObject::connect(&screens::SelfTestMonitor::instance(), &screens::SelfTestMonitor::alertStored, &m_window,
        [this](qint64 alertId) {
            m_notifySend.queue({ alertId });
            m_notifySend.run();
        });
    m_alertSpacing.setSingleShot(true);
    QObject::connect(&m_alertSpacing, &QTimer::timeout, &m_window, [this] { showNextAlert(); });
    useProgramLocale();
    // The window was made before; its pages and dialogs take their locale from it.
    m_window.setLocale(QLocale());
    if (!m_instance)
        return;
    m_instance->listen();
    QObject::connect(m_instance, &platform::SingleInstance::showRequested, &m_window, [this] { bringForward(); });
}

GuiShell::~GuiShell()
{
    history::setPassSink({});
    if (MyApp::instance().shell() == this)
        MyApp::instance().setShell(nullptr);
}

void GuiShell::startHistoryAfterPaint(QWidget *page)
{
    // A main page still reading its drives is painted first with the reading notice; the
    // database waits for the page with its cards, so it takes no time from the drive read.
    auto *home = qobject_cast<screens::MyHomePage *>(page);
    if (home && home->readingDrives()) {
        QObject::connect(
            home, &screens::MyHomePage::drivesRead, home, [this, home] { startHistoryAfterPaint(home); },
            Qt::SingleShotConnection);
        return;
    }
    auto *watcher = new PaintWatcher(page, page);
    QObject::connect(watcher, &PaintWatcher::painted, watcher, [this, watcher, mainPage = home != nullptr] {
        watcher->deleteLater();
        if (mainPage)
            qCInfo(lcApp) << "the main page is drawn with its drive cards";
        // The next turn: the painted page reaches the screen first.
        QTimer::singleShot(0, &m_history, [this] {
            m_history.start();
            // What an earlier run could not send is tried again.
            m_notifySend.run();
        });
    });
}

void GuiShell::setTrayAvailableForTesting(std::optional<bool> available)
{
    g_trayAvailableForTesting = available;
}

void GuiShell::setUpWindow()
{
    // The window comes up with the first root's first picture. A start that takes longer
    // than a glance (a slow network, a host that never answers) shows a small indicator
    // meanwhile, so the user is never left looking at nothing; the first root replaces it.
    QTimer::singleShot(kStartingPageDelay, &m_window, [this] { showStartingPage(); });
}

void GuiShell::showStartingPage()
{
    m_startingPageDue = true;
    // While an elevated copy runs, nothing of this one shows; it comes back with the page.
    if (m_windowShown || m_steppedAside)
        return;
    qCInfo(lcApp) << "the start takes a while: the window shows that it is starting";
    m_window.pages().replaceAll(startingPage());
    showWindowOnce();
}

void GuiShell::showWindowOnce()
{
    if (m_windowShown)
        return;
    m_window.setTrayAvailable(trayAvailable());
    m_window.showAtCorner();
    m_windowShown = true;
}

void GuiShell::bringForward()
{
    // Before the start has shown the window it is about to appear anyway; while an elevated
    // copy runs, that copy holds the name and is the one brought forward.
    if (!m_windowShown || m_steppedAside)
        return;
    qCInfo(lcApp) << "a later start brought the window forward";
    m_window.showWindow();
}

void GuiShell::stepAsideForElevatedInstance()
{
    m_steppedAside = true;
    m_window.hide();
    if (QSystemTrayIcon *icon = m_tray.icon())
        icon->hide();
    if (m_instance)
        m_instance->release();
}

void GuiShell::returnAfterElevatedInstance()
{
    if (!m_steppedAside)
        return;
    m_steppedAside = false;
    if (m_instance)
        m_instance->listen();
    if (QSystemTrayIcon *icon = m_tray.icon())
        icon->show();
    if (m_windowShown)
        m_window.showWindow();
    else if (m_startingPageDue)
        showStartingPage();
}

QCoro::Task<void> GuiShell::restartWithRights()
{
    stepAsideForElevatedInstance();
    if (co_await platform::relaunchElevated(platform::Settings::current().appId)) {
        platform::endProcess(0);
        co_return;
    }
    returnAfterElevatedInstance();
}

void GuiShell::showAlerts(const QList<history::UnshownAlert> &worstFirst)
{
    const QList<history::UnshownAlert> notifications = history::alertNotifications(worstFirst);
    QSystemTrayIcon *icon = m_tray.icon();
    if (!icon || !icon->isVisible()) {
        // No tray to carry them: the window says them, all at once.
        shell::MessageDialog::show(&m_window, QStringLiteral("Zovrek"), history::alertTexts(notifications).join(u'\n'),
            { QStringLiteral("Close") });
        return;
    }
    // A tray balloon replaces the one before it: each waits for the last to have been read.
    m_waitingAlerts += notifications;
    if (!m_alertSpacing.isActive())
        showNextAlert();
}

void GuiShell::showNextAlert()
{
    QSystemTrayIcon *icon = m_tray.icon();
    if (m_waitingAlerts.isEmpty() || !icon)
        return;
    m_lastNotification = m_waitingAlerts.takeFirst();
    icon->showMessage(QStringLiteral("Zovrek"), m_lastNotification.text, QSystemTrayIcon::Warning,
        static_cast<int>(kAlertShownFor.count()));
    if (!m_waitingAlerts.isEmpty())
        m_alertSpacing.start(kAlertShownFor);
}

void GuiShell::openNotifiedDriveHistory()
{
    // While an elevated copy runs, that copy is the one the user works with.
    if (m_steppedAside)
        return;
    if (m_windowShown)
        m_window.showWindow();
    // A notification about no drive (a line without one): the window comes forward, no more.
    if (m_lastNotification.driveKey.isEmpty())
        return;
    // A later click replaces the history an earlier one opened.
    if (m_notifiedDriveHistory)
        m_notifiedDriveHistory->close();
    m_notifiedDriveHistory
        = screens::openDriveHistory(m_history, m_lastNotification.driveKey, m_lastNotification.driveName, &m_window);
}

void GuiShell::initSystemTray()
{
    m_tray.initSystemTray();
    // The desktop tells which notification was clicked only by its order: the last one shown.
    if (QSystemTrayIcon *icon = m_tray.icon())
        QObject::connect(icon, &QSystemTrayIcon::messageClicked, &m_window, [this] { openNotifiedDriveHistory(); });
}

void GuiShell::showSignedIn()
{
    QWidget *page = homePage();
    m_window.pages().replaceAll(page);
    startHistoryAfterPaint(page);
    // A fresh main page replaces the hardware page too (the data-log timer does so from any
    // page), so the window goes back from maximised to its corner.
    if (m_window.isMaximized())
        m_window.restoreWindow();
    showWindowOnce();
}

QCoro::Task<void> GuiShell::pageDrawn()
{
    QWidget *page = m_window.pages().top();
    if (page && m_window.isVisible()) {
        PaintWatcher watcher(page);
        co_await qCoro(&watcher, &PaintWatcher::painted, kLongestWaitForPaint);
    }
    co_await platform::nextEventLoopTurn();
}

void GuiShell::showSignIn()
{
    QWidget *page = signInPage();
    m_window.pages().replaceAll(page);
    startHistoryAfterPaint(page);
    showWindowOnce();
}

shell::AppBarServices GuiShell::barServices()
{
    shell::AppBarServices services;
    services.api = &Api::instance();
    services.window = &m_window;
    services.refresh = [] { MyApp::instance().build(); };
    services.openSignIn = [this] { m_window.pages().push(signInPage()); };
    services.closePage = [this] { m_window.pages().pop(); };
    services.openHardwareInfo = [this] {
        m_window.pages().push(
            new screens::HardwareInfoScreen(Api::instance(), barServices(), screens::hardwareInfoServices()));
    };
    services.openReport = [this] {
        try {
            m_window.pages().push(ReportModule::load().reportPage(barServices(), Api::instance()));
        } catch (const std::exception &error) {
            shell::MessageDialog::show(&m_window, QStringLiteral("Reports"),
                QStringLiteral("The report page could not be opened: ") + QString::fromUtf8(error.what()),
                { QStringLiteral("Close") });
        }
    };
    return services;
}

QWidget *GuiShell::homePage()
{
    screens::HomePageServices services;
    services.readPass = []() -> QCoro::Task<DrivePass> {
        DrivePass pass = co_await readMainDrives(MyApp::instance().driveWake());
        Api::instance().clearDriveLists();
        history::takePass(pass.drives);
        // The pass's answers and parsed documents are freed: their pages go back to the system.
        platform::returnFreeHeapToSystem();
        co_return pass;
    };
    services.history = &m_history;
    if (platform::current() != platform::Os::Windows
        && !QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty())
        services.restartWithRights = [this] { restartWithRights(); };
    services.dataFolderNotice = records::dataFolderNotice();
    // The start's first page comes up with its cards in the first picture the window shows;
    // a refresh of a window on the screen keeps it answering while the cards are made.
    services.drawPassAtOnce = !m_windowShown;
    services.batteryPanel = []() -> QCoro::Task<std::optional<int>> {
        const BatteryPanelData data = co_await getBattData(Api::instance());
        if (!data.measured)
            co_return std::nullopt;
        co_return static_cast<int>(data.health);
    };
    return new screens::MyHomePage(Api::instance(), barServices(), services);
}

QWidget *GuiShell::signInPage()
{
    screens::SignInServices services;
    services.makeJsonFileAndFillin = []() -> QCoro::Task<> { co_await Startup().makeJsonFileAndFillin(); };
    services.postSignInStartup = []() -> QCoro::Task<> { co_await Startup().postSignInStartup(); };
    services.showSignedInApp = [] { MyApp::instance().build(); };
    services.launchProblem = [] { return records::dataFolderProblem(); };
    return new screens::MySignInPage(Api::instance(), barServices(), services);
}

QWidget *GuiShell::startingPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(QStringLiteral("Starting…"), page);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}

#include "gui_shell.moc"
