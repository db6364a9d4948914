#include "gui_shell.h"

#include "app/api.h"
#include "app/report_module.h"
#include "app/startup.h"
#include "computer/battery_panel_data.h"
#include "drives/drive_library.h"
#include "history/history_pass.h"
#include "history/history_store.h"
#include "screens/hardware_info_screen.h"
#include "screens/my_home_page.h"
#include "screens/my_sign_in_page.h"
#include "shell/message_dialog.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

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

} // namespace

GuiShell::GuiShell()
    : m_tray(m_window)
    , m_history(history::HistoryStore::defaultPath())
{
    history::setPassSink([this](const QList<DriveData> &drives) { m_history.take(drives); });
    m_history.setNotify([this](const QStringList &texts) {
        if (!m_tray.icon())
            return;
        for (const QString &text : texts)
            m_tray.icon()->showMessage(QStringLiteral("Zovrek"), text, QSystemTrayIcon::Warning);
    });
}

GuiShell::~GuiShell()
{
    history::setPassSink({});
}

void GuiShell::startHistoryAfterPaint(QWidget *page)
{
    auto *watcher = new PaintWatcher(page, page);
    QObject::connect(watcher, &PaintWatcher::painted, watcher, [this, watcher] {
        watcher->deleteLater();
        // The next turn: the painted page reaches the screen first.
        QTimer::singleShot(0, &m_history, [this] { m_history.start(); });
    });
}

void GuiShell::setUpWindow()
{
    // Shown at once with a small indicator, so the start-up steps never leave the user
    // looking at nothing; the first root replaces it.
    m_window.pages().replaceAll(startingPage());
    showWindowOnce();
}

void GuiShell::showWindowOnce()
{
    if (m_windowShown)
        return;
    m_window.showAtCorner();
    m_windowShown = true;
}

void GuiShell::initSystemTray()
{
    m_tray.initSystemTray();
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
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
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
    services.readDrives = [] {
        QList<DriveData> drives
            = initializeAllDriveData(driveLibrary(platform::BindingSet::MainAndStartup), &Api::instance());
        history::takePass(drives);
        return drives;
    };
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
