/*
 * Drives the battery panel through its states with made-up readings instead of a real battery.
 * Each test builds a panel, hands start a coroutine that yields a health value, nothing or an
 * exception, and lets the event loop run until the panel reports it has finished. The widgets are
 * then looked up by object name, so those names are part of what is being checked.
 */
#include "qt_test_app.h"
#include "screens/battery_panel.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <gtest/gtest.h>
#include <ostream>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

using namespace screens;

namespace {

// Runs the event loop until the panel has shown what its reading gave.
void waitForPanel(BatteryPanel &panel)
{
    QEventLoop loop;
    QObject::connect(&panel, &BatteryPanel::finished, &loop, &QEventLoop::quit);
    // Ends the wait after five seconds; a panel that never finishes then fails the state check
    // that follows instead of hanging the run.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    // A panel that is already done won't signal again, so the loop runs only while it is loading.
    if (panel.state() == BatteryPanel::State::Loading)
        loop.exec();
}

// A reading that answers only after a turn of the event loop, as powercfg does.
BatteryPanelSource laterSource(std::optional<int> health)
{
    return [health]() -> QCoro::Task<std::optional<int>> {
        // The timer lives in the coroutine's frame and so survives the suspension. That pause is
        // what lets start return with the panel still loading.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(1);
        co_await timer;
        co_return health;
    };
}

struct PanelCase {
    int health;
    Heart heart;
    HeartColor color;
    bool textBelow;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in failure
// messages.
void PrintTo(const PanelCase &c, std::ostream *out)
{
    *out << "health " << c.health;
}

class BatteryPanelStates : public testing::TestWithParam<PanelCase> { };

TEST_P(BatteryPanelStates, LoadingThenHeartByThreshold)
{
    const PanelCase &c = GetParam();
    // Qt needs its application object before a widget is built, so this call comes first.
    testApp();
    BatteryPanel panel;
    panel.start(laterSource(c.health));
    ASSERT_EQ(panel.state(), BatteryPanel::State::Loading);
    EXPECT_NE(panel.findChild<QProgressBar *>(QStringLiteral("batteryProgress")), nullptr);
    auto *loading = panel.findChild<QLabel *>(QStringLiteral("batteryLoading"));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->text(), QStringLiteral("loading"));

    waitForPanel(panel);
    ASSERT_EQ(panel.state(), BatteryPanel::State::Panel);
    const QString percent = QString::number(c.health) + "%";
    EXPECT_EQ(batteryHealthLook(c.health), (HealthLook { c.heart, c.color, percent, false }));
    auto *health = panel.findChild<QWidget *>(QStringLiteral("batteryHealth"));
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->toolTip(), percent);
    EXPECT_EQ(health->property("heart").toString(), heartIconName(c.heart));
    EXPECT_EQ(health->property("heartColor").value<QColor>(), heartColor(c.color));
    auto *below = panel.findChild<QLabel *>(QStringLiteral("batteryHealthText"));
    EXPECT_EQ(below != nullptr, c.textBelow);
    if (below) {
        EXPECT_EQ(below->text(), percent);
    }
    bool saysBattery = false;
    // The caption is found by its text, not by an object name.
    for (QLabel *label : panel.findChildren<QLabel *>())
        saysBattery |= label->text() == QStringLiteral("Battery");
    EXPECT_TRUE(saysBattery);
}

// The rows sit on both sides of each limit: 80 is still green and 79 yellow, 50 still yellow and
// 49 red. Only the yellow ones show the percentage below the heart, and 112 is shown as it is, not
// cut to 100.
INSTANTIATE_TEST_SUITE_P(Table, BatteryPanelStates,
    testing::Values(PanelCase { 112, Heart::Filled, HeartColor::Green, false },
        PanelCase { 87, Heart::Filled, HeartColor::Green, false },
        PanelCase { 80, Heart::Filled, HeartColor::Green, false },
        PanelCase { 79, Heart::Broken, HeartColor::Yellow, true },
        PanelCase { 50, Heart::Broken, HeartColor::Yellow, true },
        PanelCase { 49, Heart::Broken, HeartColor::Red, false },
        PanelCase { 0, Heart::Broken, HeartColor::Red, false }));

TEST(BatteryPanel, NoBatteryIsAnEmptyBox)
{
    testApp();
    BatteryPanel panel;
    panel.start(laterSource(std::nullopt));
    waitForPanel(panel);
    EXPECT_EQ(panel.state(), BatteryPanel::State::Empty);
    EXPECT_EQ(panel.findChild<QWidget *>(QStringLiteral("batteryHealth")), nullptr);
    // findChild also returns hidden widgets, so null means the label is no longer a child of the
    // panel.
    EXPECT_EQ(panel.findChild<QLabel *>(QStringLiteral("batteryLoading")), nullptr);
}

TEST(BatteryPanel, FailedReadingShowsTheErrorText)
{
    testApp();
    BatteryPanel panel;
    // The co_return is never reached, but it makes the lambda a coroutine: the exception then
    // travels inside the task instead of leaving the call itself.
    panel.start([]() -> QCoro::Task<std::optional<int>> {
        throw std::runtime_error("powercfg vanished");
        co_return std::nullopt;
    });
    waitForPanel(panel);
    ASSERT_EQ(panel.state(), BatteryPanel::State::Error);
    EXPECT_EQ(panel.findChild<QLabel *>(QStringLiteral("batteryError"))->text(), QStringLiteral("powercfg vanished"));
}

TEST(BatteryPanel, AStaleReadingDoesNotOverwriteANewerOne)
{
    testApp();
    BatteryPanel panel;
    panel.start(laterSource(30));
    panel.start(laterSource(90));
    waitForPanel(panel);
    // The first wait may end before the older reading has come in. Another 20 ms gives its 1 ms
    // timer time to fire, so a late 30 would show here.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(panel.health(), 90);
}

} // namespace
