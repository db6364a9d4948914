#include "app/drive_pass.h"
#include "app/gui_shell.h"
#include "app/report_module.h"
#include "app/signed_in_app.h"
#include "history/history_store.h"
#include "history/history_writer.h"
#include "platform/event_dispatcher.h"
#include "platform/single_instance.h"
#include "records/logger.h"
#include "screens/alert_mutes_panel.h"
#include "screens/drive_card.h"
#include "screens/drive_history_dialog.h"
#include "screens/home_page.h"
#include "screens/sign_in_page.h"
#include "shell/app_bar.h"
#include "shell/message_dialog.h"
#include "shell/snack_bar.h"
#include "state/api.h"
#include "support/spin_until.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

QApplication &widgetApplication()
{
    static int argc = 1;
    static char name[] = "zovrek-test";
    static char *argv[] = { name, nullptr };
    // Never destroyed: tearing it down at exit runs after Qt's own statics are gone and
    // leaves the font engines they referenced unreachable.
    static auto *app = [] {
        platform::qtEventDispatcherFromNowOn(); // as the program's
        auto *made = new QApplication(argc, argv);
        platform::environmentAsItWas();
        return made;
    }();
    return *app;
}

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

bool waitUntil(const std::function<bool()> &done, int limitMs = 20000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

shell::MessageDialog *shownDialog(QWidget *page)
{
    for (auto *dialog : page->findChildren<shell::MessageDialog *>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Enter, typed where the keyboard is in the dialog.
void pressEnter(QWidget *dialog)
{
    QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

} // namespace

TEST(GuiShellTest, TheWindowsThreadRunsQtsOwnEventDispatcher)
{
    widgetApplication(); // made as the program makes its own
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    EXPECT_FALSE(QByteArray(dispatcher->metaObject()->className()).contains("Glib"))
        << dispatcher->metaObject()->className();
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_NO_GLIB")) << "the environment is as it was";
}

TEST(GuiShellTest, WorkAfterShowingAPageWaitsUntilThePageIsPainted)
{
    widgetApplication();
    GuiShell shell;
    shell.setUpWindow();
    shell.showSignIn();
    QWidget *page = shell.window().pages().top();
    ASSERT_NE(page, nullptr);
    PaintCounter counter;
    page->installEventFilter(&counter);

    int paintsWhenResumed = -1;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        co_await shell.pageDrawn();
        paintsWhenResumed = counter.paints;
    }());
    EXPECT_GE(paintsWhenResumed, 1);
}

bool showsStartingIndicator(QWidget *window)
{
    const auto labels = window->findChildren<QLabel *>();
    return std::any_of(
        labels.begin(), labels.end(), [](const QLabel *label) { return label->text() == QStringLiteral("Starting…"); });
}

TEST(GuiShellTest, AQuickStartBringsTheWindowUpWithItsFirstPage)
{
    widgetApplication();
    GuiShell shell;
    shell.setUpWindow();
    EXPECT_FALSE(shell.window().isVisible()) << "nothing to show before the first page";
    shell.showSignIn();
    EXPECT_TRUE(shell.window().isVisible());
    // Well past the moment a slow start would show that it is starting.
    spinUntil([] { return false; }, std::chrono::milliseconds(600));
    EXPECT_FALSE(showsStartingIndicator(&shell.window()));
    EXPECT_EQ(shell.window().pages().count(), 1);
    EXPECT_TRUE(shell.window().pages().top()->inherits("screens::MySignInPage"));
}

TEST(GuiShellTest, ASlowStartShowsThatItIsStartingUntilItsFirstPage)
{
    widgetApplication();
    GuiShell shell;
    shell.setUpWindow();
    EXPECT_FALSE(shell.window().isVisible());
    ASSERT_TRUE(spinUntil([&] { return shell.window().isVisible(); }, std::chrono::seconds(5)))
        << "a start that takes long must not leave the user looking at nothing";
    EXPECT_TRUE(showsStartingIndicator(&shell.window()));

    shell.showSignIn();
    EXPECT_TRUE(shell.window().isVisible());
    EXPECT_TRUE(shell.window().pages().top()->inherits("screens::MySignInPage"));
    EXPECT_EQ(shell.window().pages().count(), 1) << "the indicator is replaced, not covered";
}

TEST(GuiShellTest, TheReportPageComesFromTheReportModule)
{
    widgetApplication();
    qputenv("ZOVREK_SMART_CAPTURE", ZOVREK_FIXTURES "/smartctl");
    GuiShell shell;
    shell::AppBarServices bar;
    bar.api = &Api::instance();
    bar.window = &shell.window();
    std::unique_ptr<QWidget> page(ReportModule::load().reportPage(bar, Api::instance()));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->inherits("screens::ReportPage"));
}

namespace {

// The signed-in application in the real shell, its data folder in a temporary folder and
// the fixture drives; every button is pressed on the page the window shows.
class ShellNavigationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        qputenv("PROGRAMDATA", m_data.path().toUtf8());
        qputenv("ZOVREK_SMART_CAPTURE", ZOVREK_FIXTURES "/smartctl");
        Api::instance() = Api();
        MyApp::instance().resetForTesting();
        m_shell = std::make_unique<GuiShell>();
        MyApp::instance().setShell(m_shell.get());
        m_shell->setUpWindow();
    }
    void TearDown() override
    {
        GuiShell::setTrayAvailableForTesting(std::nullopt);
        MyApp::instance().resetForTesting();
        m_shell.reset();
        flushDeletes();
        Api::instance() = Api();
        qunsetenv("PROGRAMDATA");
        qunsetenv("ZOVREK_SMART_CAPTURE");
    }

    QWidget *top() { return m_shell->window().pages().top(); }
    int pageCount() { return m_shell->window().pages().count(); }
    void press(const char *name)
    {
        auto *button = top()->findChild<QToolButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name << " on " << top()->objectName().toStdString();
        button->click();
    }
    shell::SnackBar *snackBar() { return m_shell->window().findChild<shell::SnackBar *>(); }
    // Pages closed by the stack go at the next turn of the event loop, and what closes with
    // them at the turn after.
    static void flushDeletes()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir m_data;
    std::unique_ptr<GuiShell> m_shell;
};

TEST_F(ShellNavigationTest, ContactOptionsOpensTheSignInPageAndBackReturns)
{
    MyApp::instance().build();
    QWidget *home = top();
    ASSERT_EQ(home->objectName(), QStringLiteral("myHomePage"));
    press("contactButton");
    shell::SnackBar *offer = snackBar();
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->isVisible());
    offer->pressAction();
    EXPECT_EQ(top()->objectName(), QStringLiteral("mySignInPage"));
    EXPECT_TRUE(Api::instance().contactOptionsMode);
    EXPECT_EQ(pageCount(), 2);

    press("backButton");
    flushDeletes();
    EXPECT_EQ(top(), home);
    EXPECT_EQ(pageCount(), 1);
    EXPECT_FALSE(Api::instance().contactOptionsMode);
}

namespace {

// What the main page showed at each of its paints once its drives were in: whether a slot
// still waiting for its card lay in the visible part of the list, and the list's scroll range.
class FirstPictureProbe : public QObject {
public:
    explicit FirstPictureProbe(screens::MyHomePage *page)
        : m_page(page)
    {
        page->installEventFilter(this);
    }
    int paints = 0;
    bool waitingSlotShown = false;
    int scrollRange = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_page->readingDrives() || paints++ > 0)
            return false;
        auto *scroll = m_page->findChild<QScrollArea *>(QStringLiteral("homeScroll"));
        const QRect shown = scroll->viewport()->rect();
        for (QWidget *slot : m_page->findChildren<QWidget *>(QStringLiteral("waitingCard"))) {
            const QRect place(slot->mapTo(scroll->viewport(), QPoint(0, 0)), slot->size());
            waitingSlotShown = waitingSlotShown || place.intersects(shown);
        }
        scrollRange = scroll->verticalScrollBar()->maximum();
        return false;
    }

private:
    screens::MyHomePage *m_page;
};

} // namespace

// Nine drives in the 376 x 400 window: the first picture of the main page already holds the
// cards it shows and its final scroll range; the cards below it are all there afterwards.
// The page a start comes up with, drawn at once, and the page of a refresh of the window on
// the screen, whose cards are made a few a turn.
TEST_F(ShellNavigationTest, TheMainPageIsCompleteFromItsFirstPicture)
{
    MyApp::instance().build();
    for (const char *what : { "start", "refresh" }) {
        SCOPED_TRACE(what);
        if (std::strcmp(what, "refresh") == 0) {
            press("refreshButton");
            flushDeletes();
        }
        auto *page = qobject_cast<screens::MyHomePage *>(top());
        ASSERT_NE(page, nullptr);
        FirstPictureProbe probe(page);
        if (page->readingDrives())
            QCoro::waitFor(qCoro(page, &screens::MyHomePage::drivesRead, std::chrono::seconds(30)));
        ASSERT_TRUE(waitUntil([&] { return page->findChildren<QWidget *>(QStringLiteral("waitingCard")).isEmpty(); }));

        ASSERT_GE(probe.paints, 1);
        EXPECT_FALSE(probe.waitingSlotShown) << "a card of the first picture was missing from it";
        const QList<screens::DriveCard *> built = page->findChildren<screens::DriveCard *>();
        EXPECT_EQ(built.size(), page->drives().size()) << "every drive has its card without being asked";
        EXPECT_EQ(page->drives().size(), 9);
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("homeScroll"));
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "nine cards do not fit the window";
        // Not squeezed into the window: the whole list's range from the first picture on (the
        // battery's loading bar below the cards may still make it longer then).
        EXPECT_GE(probe.scrollRange, scroll->verticalScrollBar()->maximum());
    }
}

TEST_F(ShellNavigationTest, ContactOfferClosesWithThePageThatMadeIt)
{
    MyApp::instance().build();
    QPointer<QWidget> home = top();
    press("contactButton");
    QPointer<shell::SnackBar> offer = snackBar();
    ASSERT_FALSE(offer.isNull());

    // Refresh draws a new main page; the offer's action acted on the old page's bar.
    press("refreshButton");
    flushDeletes();
    EXPECT_TRUE(home.isNull());
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->objectName(), QStringLiteral("myHomePage"));
    ASSERT_TRUE(offer.isNull()) << "the offer outlived the page whose bar it acts on";
    EXPECT_EQ(pageCount(), 1);
    EXPECT_FALSE(Api::instance().contactOptionsMode);

    // The new page's bar makes its own offer, which works.
    press("contactButton");
    ASSERT_NE(snackBar(), nullptr);
    snackBar()->pressAction();
    EXPECT_EQ(top()->objectName(), QStringLiteral("mySignInPage"));
}

TEST_F(ShellNavigationTest, HardwarePageOpensMaximisedAndHomeRestores)
{
    MyApp::instance().build();
    QWidget *home = top();
    press("hardwareInfoButton");
    EXPECT_EQ(top()->objectName(), QStringLiteral("hardwareInfoScreen"));
    EXPECT_TRUE(m_shell->window().isMaximized());
    press("homeButton");
    flushDeletes();
    EXPECT_EQ(top(), home);
    EXPECT_EQ(pageCount(), 1);
    EXPECT_FALSE(m_shell->window().isMaximized());
}

TEST_F(ShellNavigationTest, DataLogTickReplacesTheHardwareOrReportPageWithAFreshMainPage)
{
    for (const bool report : { false, true }) {
        SCOPED_TRACE(report ? "report page" : "hardware page");
        MyApp::instance().resetForTesting();
        MyApp::instance().setShell(m_shell.get());
        MyApp::instance().setDataLogPeriodForTesting(std::chrono::milliseconds(300));
        MyApp::instance().build();
        QPointer<QWidget> home = top();
        press("hardwareInfoButton");
        if (report) {
            press("pdfButton");
            ASSERT_TRUE(top()->inherits("screens::ReportPage")) << top()->metaObject()->className();
        }
        QPointer<QWidget> opened = top();
        ASSERT_NE(opened.data(), home.data());

        ASSERT_TRUE(spinUntil([&] { return home.isNull() && opened.isNull(); }, std::chrono::seconds(20)));
        ASSERT_NE(top(), nullptr);
        EXPECT_EQ(top()->objectName(), QStringLiteral("myHomePage"));
        EXPECT_EQ(pageCount(), 1);
        EXPECT_FALSE(m_shell->window().isMaximized());
        // The fresh page works like the first one.
        press("hardwareInfoButton");
        EXPECT_EQ(top()->objectName(), QStringLiteral("hardwareInfoScreen"));
        press("homeButton");
    }
}

} // namespace

namespace {

// The window program's own shell with the user's instance name on a socket of the test's.
class ShellInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        ASSERT_TRUE(m_runtime.isValid());
    }
    void TearDown() override { GuiShell::setTrayAvailableForTesting(std::nullopt); }

    QString socketName() const { return m_runtime.filePath(QStringLiteral("zovrek-window")); }
    // What a second start of the program does before anything else.
    bool secondStart() const { return platform::SingleInstance(socketName()).askRunningInstanceToShow(); }

    QTemporaryDir m_runtime;
};

TEST_F(ShellInstanceTest, WithoutATrayHideMinimisesAndASecondStartBringsTheWindowBack)
{
    GuiShell::setTrayAvailableForTesting(false);
    EXPECT_FALSE(secondStart()) << "nothing runs yet";
    platform::SingleInstance instance(socketName());
    GuiShell shell(&instance);
    ASSERT_TRUE(instance.isListening());
    shell.setUpWindow();
    shell.initSystemTray();
    shell.showSignIn();
    shell::MainWindow &window = shell.window();
    auto *hide = window.pages().top()->findChild<QToolButton *>(QStringLiteral("hideButton"));
    ASSERT_NE(hide, nullptr);
    hide->click();
    EXPECT_TRUE(window.isVisible()) << "hidden without a tray, the window could never be reached again";
    EXPECT_TRUE(window.isMinimized());

    EXPECT_TRUE(secondStart());
    EXPECT_TRUE(spinUntil([&] { return !window.isMinimized(); }));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ShellInstanceTest, WithATrayHideHidesAndASecondStartShowsTheWindow)
{
    GuiShell::setTrayAvailableForTesting(true);
    platform::SingleInstance instance(socketName());
    GuiShell shell(&instance);
    shell.setUpWindow();
    shell.initSystemTray();
    shell.showSignIn();
    shell::MainWindow &window = shell.window();
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    window.pages().top()->findChild<QToolButton *>(QStringLiteral("hideButton"))->click();
    EXPECT_FALSE(window.isVisible());

    EXPECT_TRUE(secondStart());
    EXPECT_TRUE(spinUntil([&] { return window.isVisible(); }));
}

TEST_F(ShellInstanceTest, WhileTheElevatedCopyRunsNothingOfThisOneShows)
{
    GuiShell::setTrayAvailableForTesting(true);
    platform::SingleInstance instance(socketName());
    GuiShell shell(&instance);
    shell.setUpWindow();
    shell.initSystemTray();
    ASSERT_NE(shell.tray().icon(), nullptr);
    ASSERT_TRUE(shell.tray().icon()->isVisible());

    shell.stepAsideForElevatedInstance();
    EXPECT_FALSE(shell.window().isVisible());
    EXPECT_FALSE(shell.tray().icon()->isVisible());
    EXPECT_FALSE(instance.isListening()) << "the elevated copy must not find this one and end";
    EXPECT_FALSE(secondStart());
    // The elevated copy's password prompt takes long: still nothing of this one, not even
    // the indicator of a slow start.
    spinUntil([] { return false; }, std::chrono::milliseconds(600));
    EXPECT_FALSE(shell.window().isVisible());

    // The elevated copy did not run: this one comes back, name included.
    shell.returnAfterElevatedInstance();
    EXPECT_TRUE(shell.window().isVisible());
    EXPECT_TRUE(shell.tray().icon()->isVisible());
    EXPECT_TRUE(secondStart());
}

TEST_F(ShellInstanceTest, AnInstanceThatEndedWithoutClosingLeavesNoHold)
{
    // A socket file with nobody behind it, as a killed instance leaves.
    const QByteArray path = QFile::encodeName(socketName());
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(::bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(descriptor);
    ASSERT_TRUE(QFile::exists(socketName()));

    platform::SingleInstance instance(socketName());
    EXPECT_FALSE(instance.askRunningInstanceToShow());
    EXPECT_TRUE(instance.listen());
    EXPECT_TRUE(secondStart());
}

} // namespace

// Whatever the system's language (German here), the pages speak English (United States).
TEST(GuiShellTest, PagesUseTheEnglishUnitedStatesLocale)
{
    widgetApplication();
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        GuiShell shell;
        shell.setUpWindow();
        shell.showSignIn();
        QWidget *page = shell.window().pages().top();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->locale().name(), QStringLiteral("en_US"));
        EXPECT_EQ(page->locale().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
        EXPECT_EQ(QLocale().name(), QStringLiteral("en_US")) << "numbers formatted outside a widget too";
    }
    QLocale::setDefault(saved);
}

namespace {

// Points the drive library at the fake smartctl and lsblk for one test, with a short time-out.
class LiveDrivesEnvironment {
public:
    explicit LiveDrivesEnvironment(const QString &plan)
    {
        set("ZOVREK_SMART_CAPTURE", QByteArray());
        set("ZOVREK_SMARTCTL", ZOVREK_FIXTURES "/native/fake-smartctl-plan.sh");
        set("ZOVREK_LSBLK", ZOVREK_FIXTURES "/native/fake-lsblk.sh");
        set("FAKE_LSBLK_JSON", ZOVREK_FIXTURES "/native/handmade-lsblk-no-disks.json");
        set("FAKE_SMARTCTL_PLAN", plan.toUtf8());
        set("ZOVREK_SMARTCTL_TIMEOUT_MS", "1500");
    }
    ~LiveDrivesEnvironment()
    {
        for (const auto &[name, value] : m_old) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    void set(const char *name, const QByteArray &value)
    {
        m_old.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_old;
};

} // namespace

// A refresh with a drive that never answers: the window keeps answering while the pass
// waits for the time-out, and then shows the other drive with one line in the error log.
TEST(GuiShellTest, ARefreshWithAHangingDriveLeavesTheWindowAnswering)
{
    widgetApplication();
    QTemporaryDir folder;
    QFile plan(folder.filePath(QStringLiteral("plan.txt")));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write("/dev/sda answer ../smartctl/ssd-samsung-860evo.json 0\n/dev/sdb hang\n");
    plan.close();
    LiveDrivesEnvironment environment(plan.fileName());
    records::Logger::clearForTesting();

    GuiShell shell;
    MyApp::instance().setShell(&shell);
    // A timer on the UI thread: each tick is a turn of the event loop the window could use.
    int ticks = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, &probe, [&ticks] { ++ticks; });
    probe.start(10);

    shell.showSignedIn();
    auto *page = qobject_cast<screens::MyHomePage *>(shell.window().pages().top());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->readingDrives()); // shown at once, before any drive answered
    const int ticksBefore = ticks;
    QCoro::waitFor(qCoro(page, &screens::MyHomePage::drivesRead, std::chrono::seconds(30)));
    probe.stop();

    ASSERT_FALSE(page->readingDrives());
    // 1.5 s of waiting for the hanging drive: a held thread would give one tick at most.
    EXPECT_GE(ticks - ticksBefore, 20);
    const QList<QWidget *> cards = page->cardSlots();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]->findChild<QLabel *>(QStringLiteral("modelLabel"))->text(),
        QStringLiteral("Samsung SSD 860 EVO 500GB"));
    const QStringList lines = records::Logger::messages().filter(QStringLiteral("/dev/sdb"));
    ASSERT_EQ(lines.size(), 1) << records::Logger::messages().join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("no answer within 1500 ms"))) << lines[0].toStdString();
    MyApp::instance().resetForTesting();
}

// The start reads the main page's drives beside its other steps; the page takes that pass
// instead of reading again, unless it was read for another wake rule.
TEST(GuiShellTest, TheMainPageTakesThePassStartedWithTheProgram)
{
    widgetApplication();
    struct Case {
        const char *what;
        std::optional<DriveWake> early;
        int scans;
    };
    const Case cases[] = {
        { "no early pass", std::nullopt, 1 },
        { "early pass taken", DriveWake::MayWake, 1 },
        { "early pass for sleeping disks not taken", DriveWake::LeaveAsleep, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        QFile plan(folder.filePath(QStringLiteral("plan.txt")));
        ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
        plan.write("/dev/sda answer ../smartctl/ssd-samsung-860evo.json 0\n");
        plan.close();
        LiveDrivesEnvironment environment(plan.fileName());
        const QString log = folder.filePath(QStringLiteral("runs.txt"));
        qputenv("FAKE_SMARTCTL_LOG", log.toUtf8());

        GuiShell shell;
        MyApp::instance().setShell(&shell);
        if (c.early)
            startEarlyMainDrivePass(*c.early);
        shell.showSignedIn();
        auto *page = qobject_cast<screens::MyHomePage *>(shell.window().pages().top());
        ASSERT_NE(page, nullptr);
        if (page->readingDrives())
            QCoro::waitFor(qCoro(page, &screens::MyHomePage::drivesRead, std::chrono::seconds(30)));
        // A pass not taken still runs to its end; wait for it before counting.
        QThreadPool::globalInstance()->waitForDone();
        qunsetenv("FAKE_SMARTCTL_LOG");

        ASSERT_EQ(page->cardSlots().size(), 1);
        QFile runs(log);
        ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(runs.readAll()).count(QStringLiteral("--scan-open")), c.scans);
        MyApp::instance().resetForTesting();
    }
}

// A registration that fails says what failed: the drives that could not be read, or the
// data folder that could not be written. Enter answers the dialog.
TEST(GuiShellTest, NotRegisteredSaysWhatFailedAndEnterClosesIt)
{
    widgetApplication();
    struct Case {
        const char *what;
        bool drives;
        bool dataFolderWritable;
        QString said;
        QString notSaid;
    };
    const Case cases[] = {
        { "no drive could be read", false, true, "Zovrek needs to read at least one drive", "data folder" },
        { "the data folder cannot be written", true, false, "Zovrek needs to write to its data folder %1",
            "read at least one drive" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir programData;
        QTemporaryDir noDrives;
        const QString dataFolder = QDir(programData.path()).filePath("Zovrek");
        // A file where the data folder should be: not even root can write into it.
        if (!c.dataFolderWritable) {
            QFile blocker(dataFolder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        qputenv("PROGRAMDATA", programData.path().toUtf8());
        qputenv("ZOVREK_API_URL", "http://127.0.0.1:9"); // a battery record, if any, goes nowhere
        qputenv("ZOVREK_SMART_CAPTURE", c.drives ? QByteArray(ZOVREK_FIXTURES "/smartctl") : noDrives.path().toUtf8());

        GuiShell shell;
        shell.setUpWindow();
        shell.showSignIn();
        auto *page = qobject_cast<screens::MySignInPage *>(shell.window().pages().top());
        ASSERT_NE(page, nullptr);
        for (const auto &[field, text] :
            { std::pair { "emailField", "jane@example.com" }, { "phoneField", "0123456789" } }) {
            page->findChild<QLineEdit *>(field)->clear();
            page->findChild<QLineEdit *>(field)->insert(text); // as typed
        }
        page->findChild<QPushButton *>("actionButton")->click();
        ASSERT_TRUE(waitUntil([&] { return shownDialog(page) != nullptr; }));
        shell::MessageDialog *dialog = shownDialog(page);
        EXPECT_EQ(dialog->windowTitle(), "Not registered");
        const QString said = c.said.contains("%1") ? c.said.arg(QDir::toNativeSeparators(dataFolder)) : c.said;
        EXPECT_TRUE(dialog->text().contains(said)) << dialog->text().toStdString();
        EXPECT_FALSE(dialog->text().contains(c.notSaid)) << dialog->text().toStdString();

        QPointer<shell::MessageDialog> answered(dialog);
        pressEnter(dialog);
        EXPECT_TRUE(waitUntil([&] { return !answered || !answered->isVisible(); }));
        EXPECT_FALSE(page->isLoading());
    }
    qunsetenv("PROGRAMDATA");
    qunsetenv("ZOVREK_API_URL");
    qunsetenv("ZOVREK_SMART_CAPTURE");
}

namespace {

// The window's history over a copy of the fixture drives: each pass the window takes is
// written by the program's own record-history process, never by the window.
class ShellHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(m_capture.isValid());
        const QDir fixtures(QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
        for (const QString &name : fixtures.entryList({ QStringLiteral("*.json") }, QDir::Files))
            ASSERT_TRUE(QFile::copy(fixtures.filePath(name), m_capture.filePath(name)));
        setReallocated(8);
        // A registered computer's data folder, as the window finds it.
        ASSERT_TRUE(QDir(m_data.path()).mkpath(QStringLiteral("Zovrek")));
        qputenv("PROGRAMDATA", m_data.path().toUtf8());
        qputenv("ZOVREK_SMART_CAPTURE", m_capture.path().toUtf8());
        qputenv("ZOVREK_API_URL", "http://127.0.0.1:9");
        Api::instance() = Api();
        MyApp::instance().resetForTesting();
        records::Logger::clearForTesting();
        m_shell = std::make_unique<GuiShell>();
        MyApp::instance().setShell(m_shell.get());
        // What the shell does with alerts (the tray's messages) still runs; the test sees each call.
        history::HistoryWriter &writer = m_shell->historyWriter();
        writer.setNotify([this, shown = writer.notify()](const QList<history::UnshownAlert> &alerts) {
            m_notified.append(history::alertTexts(alerts));
            m_notifiedAlerts.append(alerts);
            if (shown)
                shown(alerts);
        });
        m_shell->setUpWindow();
    }
    void TearDown() override
    {
        GuiShell::setTrayAvailableForTesting(std::nullopt);
        MyApp::instance().resetForTesting();
        m_shell.reset();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Api::instance() = Api();
        qunsetenv("PROGRAMDATA");
        qunsetenv("ZOVREK_SMART_CAPTURE");
        qunsetenv("ZOVREK_API_URL");
    }

    // The Seagate's reallocated count (attribute 5): the same drive, one reading later.
    void setReallocated(int count)
    {
        changeCapture(kSeagate, [count](nlohmann::json &drive) { setRaw(drive, 5, count); });
    }
    static void setRaw(nlohmann::json &drive, int id, long long value)
    {
        for (nlohmann::json &attribute : drive["ata_smart_attributes"]["table"]) {
            if (attribute["id"] == id) {
                attribute["raw"]["value"] = value;
                attribute["raw"]["string"] = std::to_string(value);
            }
        }
    }
    // One drive's answer, changed as the drive would answer its next reading.
    void changeCapture(const char *name, const std::function<void(nlohmann::json &)> &change)
    {
        QFile file(m_capture.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        nlohmann::json drive = nlohmann::json::parse(file.readAll().toStdString());
        file.close();
        change(drive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(drive.dump(2)));
    }
    static constexpr const char *kSeagate = "hdd-seagate-st3000dm001-pending.json";
    QString dbPath() const { return m_data.filePath(QStringLiteral("Zovrek/History.db")); }
    screens::MyHomePage *home() { return qobject_cast<screens::MyHomePage *>(m_shell->window().pages().top()); }
    // A main page drawn with its drives, and every pass it took written.
    void waitForThePass(bool written = true)
    {
        ASSERT_NE(home(), nullptr);
        if (home()->readingDrives())
            QCoro::waitFor(qCoro(home(), &screens::MyHomePage::drivesRead, std::chrono::seconds(30)));
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(dbPath()) || !written; }));
        m_shell->historyWriter().waitForDone();
        QCoreApplication::processEvents();
    }
    void refresh()
    {
        auto *button = home()->findChild<QToolButton *>(QStringLiteral("refreshButton"));
        ASSERT_NE(button, nullptr);
        button->click();
    }
    static bool sqliteLoaded()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("sqlite");
    }

    QTemporaryDir m_data;
    QTemporaryDir m_capture;
    std::unique_ptr<GuiShell> m_shell;
    QStringList m_notified;
    QList<history::UnshownAlert> m_notifiedAlerts;
};

TEST_F(ShellHistoryTest, TheWindowsPassesReachTheHistoryThroughItsOwnProgramAndEachAlertIsShownOnce)
{
    MyApp::instance().build();
    waitForThePass();
    EXPECT_TRUE(m_notified.isEmpty()) << m_notified.join('\n').toStdString();

    setReallocated(20);
    refresh();
    waitForThePass();
    const QString grew = QStringLiteral("Reallocated sectors on ST3000DM001-1ER166 (Z501MAQ5) grew from 8 to 20");
    EXPECT_EQ(m_notified, QStringList { grew });

    refresh();
    waitForThePass();
    EXPECT_EQ(m_notified, QStringList { grew }) << "an alert is shown once";
    EXPECT_TRUE(records::Logger::messages().filter(QStringLiteral("History.db")).isEmpty())
        << records::Logger::messages().join('\n').toStdString();
#ifdef Q_OS_LINUX
    EXPECT_FALSE(sqliteLoaded()) << "the window loaded SQLite for its writes";
#endif

    const QList<history::Reading> seagate = history::HistoryStore(dbPath()).readings(QStringLiteral("Z501MAQ5"));
    ASSERT_EQ(seagate.size(), 3);
    EXPECT_EQ(seagate.at(0).counter(history::Counter::Reallocated), 8);
    EXPECT_EQ(seagate.at(1).counter(history::Counter::Reallocated), 20);
    EXPECT_EQ(seagate.at(2).counter(history::Counter::Reallocated), 20);
}

// A click on an alert's notification opens the history of the drive it is about, over the
// window brought forward; a notification that counts several alerts opens the worst one's.
// The desktop's click is the edge: the tray icon's own signal.
TEST_F(ShellHistoryTest, ClickingTheNotificationOpensTheDrivesHistory)
{
    GuiShell::setTrayAvailableForTesting(true);
    m_shell->initSystemTray();
    QSystemTrayIcon *icon = m_shell->tray().icon();
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(icon->isVisible());
    MyApp::instance().build();
    waitForThePass();
    ASSERT_TRUE(m_notified.isEmpty()) << m_notified.join('\n').toStdString();

    const auto historyShown = [this]() -> screens::DriveHistoryDialog * {
        auto *dialog = qobject_cast<screens::DriveHistoryDialog *>(m_shell->notifiedDriveHistory());
        return dialog && dialog->isVisible() ? dialog : nullptr;
    };
    const auto alertRows = [](screens::DriveHistoryDialog *dialog) {
        QStringList texts;
        for (const QLabel *label : dialog->alerts()->findChildren<QLabel *>(QStringLiteral("alertText")))
            texts.append(label->text());
        return texts;
    };
    const struct {
        const char *what;
        std::function<void()> worsen;
        qsizetype alerts;
        QString drive;
        QString worst;
    } cases[] = {
        { "one alert", [this] { setReallocated(20); }, 1, QStringLiteral("ST3000DM001-1ER166"),
            QStringLiteral("Reallocated sectors on ST3000DM001-1ER166 (Z501MAQ5) grew from 8 to 20") },
        { "more than three, counted in one",
            [this] {
                changeCapture(kSeagate, [](nlohmann::json &drive) {
                    setRaw(drive, 5, 30);
                    setRaw(drive, 197, 2000);
                    setRaw(drive, 198, 2000);
                });
                changeCapture(
                    "ssd-samsung-860evo.json", [](nlohmann::json &drive) { drive["smart_status"]["passed"] = false; });
            },
            4, QStringLiteral("Samsung SSD 860 EVO 500GB"),
            QStringLiteral("Samsung SSD 860 EVO 500GB (S3YZNB0KB00864E) reports itself as failing") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_notifiedAlerts.clear();
        c.worsen();
        // The window is in the tray when the notification comes.
        m_shell->window().hideWindow();
        ASSERT_FALSE(m_shell->window().isVisible());
        refresh();
        waitForThePass();
        ASSERT_EQ(m_notifiedAlerts.size(), c.alerts) << history::alertTexts(m_notifiedAlerts).join('\n').toStdString();
        EXPECT_EQ(m_notifiedAlerts.first().text, c.worst);

        Q_EMIT icon->messageClicked();
        screens::DriveHistoryDialog *dialog = historyShown();
        ASSERT_NE(dialog, nullptr) << "the click opened no history";
        EXPECT_TRUE(m_shell->window().isVisible()) << "the history opened over a window in the tray";
        EXPECT_EQ(dialog->parentWidget(), &m_shell->window());
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("historyDriveName"))->text(), c.drive);
        // The history is the drive's own: its alerts are there, the worst among them.
        EXPECT_TRUE(spinUntil([&] {
            const QStringList rows = alertRows(dialog);
            return std::any_of(rows.begin(), rows.end(), [&](const QString &row) { return row.contains(c.worst); });
        })) << alertRows(dialog).join('\n').toStdString();
        QPointer<screens::DriveHistoryDialog> closed(dialog);
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(closed.isNull());
        ASSERT_EQ(m_shell->notifiedDriveHistory(), nullptr);
    }
}

// The writing process cannot start: one line in the error log, and the window goes on.
TEST_F(ShellHistoryTest, AWritingProcessThatCannotRunLeavesOneLineAndTheWindowRunning)
{
    m_shell->historyWriter().setProgram(m_data.filePath(QStringLiteral("no-such-zovrek")));
    MyApp::instance().build();
    waitForThePass(false);
    ASSERT_TRUE(waitUntil([] { return !records::Logger::messages().filter(QStringLiteral("History.db")).isEmpty(); }));
    m_shell->historyWriter().waitForDone();
    const QStringList lines = records::Logger::messages().filter(QStringLiteral("History.db"));
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("History.db: the writing process could not be started: ")))
        << lines.first().toStdString();
    EXPECT_FALSE(QFile::exists(dbPath()));

    // The window answers: its next page is drawn with the drives.
    refresh();
    waitForThePass(false);
    ASSERT_NE(home(), nullptr);
    EXPECT_FALSE(home()->readingDrives());
    EXPECT_FALSE(home()->cardSlots().isEmpty());
    EXPECT_EQ(records::Logger::messages().filter(QStringLiteral("History.db")).size(), 2) << "one line a pass";
}

} // namespace
