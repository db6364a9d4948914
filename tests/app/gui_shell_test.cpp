#include "app/api.h"
#include "app/gui_shell.h"
#include "app/my_app.h"
#include "app/report_module.h"
#include "records/logger.h"
#include "screens/my_home_page.h"
#include "shell/universal_app_bar.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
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
    static auto *app = new QApplication(argc, argv);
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

} // namespace

TEST(GuiShellTest, WorkAfterShowingAPageWaitsUntilThePageIsPainted)
{
    widgetApplication();
    GuiShell shell;
    shell.setUpWindow();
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
    EXPECT_TRUE(page->inherits("screens::MyApp2"));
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
