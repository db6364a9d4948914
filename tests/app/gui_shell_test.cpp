#include "app/api.h"
#include "app/gui_shell.h"
#include "app/report_module.h"
#include "shell/universal_app_bar.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QEvent>
#include <QLocale>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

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

// Whatever the system's language (German here), the pages speak English (United States).
TEST(GuiShellTest, PagesUseTheEnglishUnitedStatesLocale)
{
    widgetApplication();
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        GuiShell shell;
        shell.setUpWindow();
        QWidget *page = shell.window().pages().top();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->locale().name(), QStringLiteral("en_US"));
        EXPECT_EQ(page->locale().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
        EXPECT_EQ(QLocale().name(), QStringLiteral("en_US")) << "numbers formatted outside a widget too";
    }
    QLocale::setDefault(saved);
}
