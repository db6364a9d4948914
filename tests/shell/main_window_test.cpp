/*
 * Checks where the main window sits, how it hides, shows and restores with and without a tray, and
 * how it paints its tint depending on whether the desktop blends windows; a last test covers the
 * stack of pages. The corner position is tested first as plain arithmetic, and the window tests
 * then use the same function to compute what they expect on the real screen. The blending answer
 * is an override that outlives a single window, so the tests that set it give it back with
 * nullopt.
 */
#include "qt_test_app.h"
#include "shell/desktop_compositing.h"
#include "shell/main_window.h"
#include "shell/page_stack.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <ostream>

namespace {

struct CornerCase {
    const char *what;
    QRect workArea;
    QRect expected;
};

void PrintTo(const CornerCase &c, std::ostream *out)
{
    *out << c.what;
}

class CornerPlacement : public testing::TestWithParam<CornerCase> { };

TEST_P(CornerPlacement, FlushWithTheBottomRightOfTheWorkArea)
{
    const CornerCase &c = GetParam();
    EXPECT_EQ(shell::cornerGeometry(c.workArea, shell::kWindowSize), c.expected) << c.what;
}

// x is the area's left edge plus its width less 376, y its top plus its height less 400. With the
// taskbar at the left, 48 + 1232 - 376 = 904. QRect::right() is one less than left plus width, so
// using it unadjusted would place the window a pixel short.
INSTANTIATE_TEST_SUITE_P(Table, CornerPlacement,
    testing::Values(CornerCase { "taskbar at the bottom", QRect(0, 0, 1920, 1040), QRect(1544, 640, 376, 400) },
        CornerCase { "taskbar at the left", QRect(48, 0, 1232, 800), QRect(904, 400, 376, 400) },
        CornerCase { "taskbar at the top", QRect(0, 40, 1280, 760), QRect(904, 400, 376, 400) },
        CornerCase { "second monitor to the right", QRect(1920, 0, 1280, 984), QRect(2824, 584, 376, 400) },
        CornerCase { "monitor above the primary", QRect(0, -1080, 1920, 1080), QRect(1544, -400, 376, 400) }));

TEST(MainWindow, IsAFramelessToolWindowWithoutTaskbarButton)
{
    testApp();
    shell::MainWindow window;
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    // The window type is a value spread over several bits, and Qt::Tool includes the bits of
    // Qt::Window, so the masked value is compared as a whole.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinMaxButtonsHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
}

TEST(MainWindow, ShowsAt376By400InTheCornerOfItsScreen)
{
    testApp();
    shell::MainWindow window;
    // Moved away first, so the match below shows that showAtCorner() did the placing.
    window.move(10, 10);
    window.showAtCorner();
    ASSERT_NE(window.screen(), nullptr);
    const QRect area = window.screen()->availableGeometry();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(376, 400));
    EXPECT_EQ(window.geometry(), shell::cornerGeometry(area, QSize(376, 400)));

    // Hidden and shown again, it comes back where it was.
    window.hideWindow();
    EXPECT_FALSE(window.isVisible());
    window.showWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), shell::cornerGeometry(area, QSize(376, 400)));
}

TEST(MainWindow, WithoutATrayHidingMinimisesToTheTaskbar)
{
    testApp();
    shell::MainWindow window;
    window.setTrayAvailable(false);
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window) << "a tool window has no taskbar button to come back by";
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    window.showAtCorner();
    window.hideWindow();
    // Qt counts a minimised window as visible, so isMinimized() is what tells the two states
    // apart.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    window.showWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());

    // With a tray it is the tool window again, and hiding hides.
    window.setTrayAvailable(true);
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    // Shown first, so that the state checked at the end comes from hideWindow() and not from the
    // change of window type.
    window.showWindow();
    window.hideWindow();
    EXPECT_FALSE(window.isVisible());
}

// Without a tray nothing else ends the program: Ctrl+Q does; with one, "Exit" is in the tray.
TEST(MainWindow, CtrlQClosesTheWindowOnlyWithoutATray)
{
    testApp();
    for (const bool tray : { false, true }) {
        shell::MainWindow window;
        window.setTrayAvailable(tray);
        window.showAtCorner();
        // Qt matches a window shortcut against the active window, so the window is made active
        // before the key is sent.
        QApplication::setActiveWindow(&window);
        QTest::keyClick(window.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(window.isVisible(), tray) << (tray ? "with a tray" : "without a tray");
    }
}

TEST(MainWindow, RestoreLeavesMaximisedForTheCorner)
{
    testApp();
    shell::MainWindow window;
    window.showAtCorner();
    window.maximizeWindow();
    window.restoreWindow();
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(window.geometry(), shell::cornerGeometry(window.screen()->availableGeometry(), QSize(376, 400)));
}

struct TintCase {
    const char *what;
    bool desktopBlends;
    bool translucent;
    QRgb pixel;
};

void PrintTo(const TintCase &c, std::ostream *out)
{
    *out << c.what;
}

class WindowTint : public testing::TestWithParam<TintCase> { };

// Where nothing blends windows the tint is painted as such a desktop shows a translucent
// window: its premultiplied colour, opaque. The picture on the screen is the same.
TEST_P(WindowTint, PaintsTheDarkTintTranslucentWhereTheDesktopBlendsIt)
{
    testApp();
    const TintCase &c = GetParam();
    // The override is needed only while the window is constructed, and is taken back before an
    // ASSERT can end the test early.
    shell::setDesktopBlendsWindowsForTesting(c.desktopBlends);
    shell::MainWindow window;
    shell::setDesktopBlendsWindowsForTesting(std::nullopt);
    EXPECT_EQ(window.testAttribute(Qt::WA_TranslucentBackground), c.translucent);
    window.showAtCorner();
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->requestedFormat().hasAlpha(), c.translucent);
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), c.pixel);
}

// The tint is 0x22 grey at alpha 0xCC, 204 of 255 or 0.8. Premultiplied, 34 * 0.8 gives 27, which
// is 0x1B, and the second row expects that grey fully opaque.
INSTANTIATE_TEST_SUITE_P(Table, WindowTint,
    testing::Values(TintCase { "compositing_desktop", true, true, 0xCC222222u },
        TintCase { "no_compositing_manager", false, false, 0xFF1B1B1Bu }));

// A compositing manager started after the program (an autostart that came first): the
// window turns translucent when it next comes out of hiding, and back when it ends.
TEST(MainWindow, FollowsACompositingManagerThatStartsOrEndsWhileHidden)
{
    testApp();
    shell::setDesktopBlendsWindowsForTesting(false);
    shell::MainWindow window;
    window.showAtCorner();
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_FALSE(window.windowHandle()->requestedFormat().hasAlpha());

    shell::setDesktopBlendsWindowsForTesting(true);
    window.showWindow();
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground)) << "a shown window is left alone";
    // The answer changed while the window was shown; it takes effect only through this round of
    // hiding and showing.
    window.hideWindow();
    window.showWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    // Asked for again, because a surface's alpha is settled when the native window is created and
    // the switch may have replaced it.
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_TRUE(window.windowHandle()->requestedFormat().hasAlpha());
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), 0xCC222222u);
    EXPECT_EQ(window.geometry(), shell::cornerGeometry(window.screen()->availableGeometry(), QSize(376, 400)));

    // Without a tray, hiding minimises: back from the taskbar it is followed too.
    window.setTrayAvailable(false);
    // Brought up while blending is still reported, so the window is translucent before the answer
    // turns false.
    window.showWindow();
    shell::setDesktopBlendsWindowsForTesting(false);
    window.hideWindow();
    ASSERT_TRUE(window.isMinimized());
    window.showWindow();
    shell::setDesktopBlendsWindowsForTesting(std::nullopt);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(window.windowHandle()->requestedFormat().hasAlpha());
}

TEST(PageStack, OpensOnTopAndClosesBackToThePageBeneath)
{
    testApp();
    shell::PageStack stack;
    auto *home = new QLabel("home");
    auto *second = new QLabel("second");
    stack.push(home);
    stack.push(second);
    EXPECT_EQ(stack.top(), second);
    QPointer<QWidget> closed(second);
    stack.pop();
    EXPECT_EQ(stack.top(), home);
    // A page scheduled for deletion goes only when its event is delivered, and no event loop runs
    // here, so pending deletions are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    // The bottom page stays: there is nothing beneath it to go back to.
    stack.pop();
    EXPECT_EQ(stack.top(), home);

    auto *fresh = new QLabel("fresh");
    stack.replaceTop(fresh);
    // The new page takes the old one's place, so the count stays at 1 instead of growing.
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.top(), fresh);
}

} // namespace
