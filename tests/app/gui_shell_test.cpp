#include "app/gui_shell.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QApplication &widgetApplication()
{
    static int argc = 1;
    static char name[] = "zovrek-test";
    static char *argv[] = { name, nullptr };
    static QApplication app(argc, argv);
    return app;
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
