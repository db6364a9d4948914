/*
 * Drives the tray icon against a fake window that records the calls it receives. Table cases emit
 * the icon's activation signal directly, so no real tray click is needed, and compare the logged
 * line, the window calls and the menu's visibility. The other tests check the menu with its
 * actions and the sizes of the icon picture.
 */
#include "fake_window.h"
#include "qt_test_app.h"
#include "shell/system_tray.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// An empty windowCalls means that the event must leave the window alone; it is still logged.
struct EventCase {
    QSystemTrayIcon::ActivationReason reason;
    const char *name;
    QStringList windowCalls;
    bool menuOpens;
};

void PrintTo(const EventCase &c, std::ostream *out)
{
    *out << c.name;
}

class TrayEvents : public testing::TestWithParam<EventCase> { };

TEST_P(TrayEvents, LogTheEventThenActOnIt)
{
    const EventCase &c = GetParam();
    testApp();
    // Declared before the tray, which is given a reference to it, so it is destroyed after the
    // tray.
    FakeWindow window;
    shell::SystemTray tray(window);
    tray.initSystemTray();
    EXPECT_EQ(shell::SystemTray::eventName(c.reason), QString::fromUtf8(c.name));

    // Installed only after the set-up, so messages from initSystemTray are not in the capture.
    MessageCapture capture;
    emit tray.icon()->activated(c.reason);
    // The offscreen platform adds its own warnings when the menu pops up; only ours count.
    EXPECT_EQ(
        capture.lines().filter(QStringLiteral("eventName")), QStringList { QStringLiteral("eventName: ") + c.name });
    EXPECT_EQ(window.calls, c.windowCalls);
    EXPECT_EQ(tray.menu()->isVisible(), c.menuOpens);
    // The right-click case leaves the popup open; it is closed before the tray goes.
    tray.menu()->hide();
}

INSTANTIATE_TEST_SUITE_P(Table, TrayEvents,
    testing::Values(EventCase { QSystemTrayIcon::Trigger, "click", { "show" }, false },
        EventCase { QSystemTrayIcon::Context, "right-click", {}, true },
        EventCase { QSystemTrayIcon::DoubleClick, "double-click", {}, false },
        EventCase { QSystemTrayIcon::MiddleClick, "middle-click", {}, false }));

TEST(Tray, IconTitleAndMenu)
{
    testApp();
    FakeWindow window;
    shell::SystemTray tray(window);
    tray.initSystemTray();
    ASSERT_NE(tray.icon(), nullptr);
    EXPECT_FALSE(tray.icon()->icon().isNull());
    EXPECT_EQ(tray.icon()->objectName(), QStringLiteral("system tray"));
    EXPECT_TRUE(tray.icon()->toolTip().isEmpty());
    EXPECT_EQ(tray.icon()->contextMenu(), tray.menu());

    QStringList texts;
    for (QAction *action : tray.menu()->actions())
        texts.append(action->text());
    ASSERT_EQ(texts, (QStringList { "Show", "Hide", "Exit" }));
    // Triggered in menu order, so the recorded calls also show which entry leads to which call:
    // Exit asks the window to close.
    for (QAction *action : tray.menu()->actions())
        action->trigger();
    EXPECT_EQ(window.calls, (QStringList { "show", "hide", "close" }));
}

TEST(Tray, IconPictureIsOurs)
{
    testApp();
    const QIcon icon = shell::SystemTray::trayIcon();
    // The ICO carries several sizes, so the tray gets a sharp picture at any scale; the
    // frames above 64 px stay in the file.
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_EQ(sizes, (QList<QSize> { { 16, 16 }, { 24, 24 }, { 32, 32 }, { 48, 48 }, { 64, 64 } }));
    EXPECT_FALSE(icon.pixmap(QSize(32, 32)).toImage().pixelColor(16, 16).alpha() == 0);
}

} // namespace
