#include "app/api.h"
#include "drives/drive_library.h"
#include "drives/drive_summary.h"
#include "fake_window.h"
#include "qt_test_app.h"
#include "screens/my_home_page.h"

#include <QDir>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace screens;

namespace {

// The drives of a capture folder (by default the nine captured drives), read through the real
// drive library.
QList<DriveData> fixtureDrives(Api &api, const QByteArray &folder = ZOVREK_FIXTURES "/smartctl")
{
    qputenv("ZOVREK_SMART_CAPTURE", folder);
    static DriveLibrary library(QStringLiteral(ZOVREK_BIN_DIR "/libworking.so"));
    return initializeAllDriveData(library, &api);
}

int fixtureDriveCount()
{
    return int(QDir(QStringLiteral(ZOVREK_FIXTURES "/smartctl")).entryList({ "*.json" }, QDir::Files).size());
}

struct HomeHost {
    Api api;
    FakeWindow window;
    int batteryReadings = 0;

    std::unique_ptr<MyHomePage> page(std::function<QList<DriveData>()> readDrives)
    {
        testApp();
        shell::AppBarServices bar;
        bar.api = &api;
        bar.window = &window;
        HomePageServices services;
        services.readDrives = std::move(readDrives);
        services.batteryPanel = [this]() -> QCoro::Task<std::optional<int>> {
            ++batteryReadings;
            co_return 87;
        };
        return std::make_unique<MyHomePage>(api, bar, services);
    }
};

TEST(MyHomePage, OneCardPerDriveRecordedOnceHoweverOftenDrawn)
{
    HomeHost host;
    auto page = host.page([&] { return fixtureDrives(host.api); });
    const int drives = fixtureDriveCount();
    ASSERT_EQ(page->drives().size(), drives);
    page->redraw();
    page->redraw();

    const QList<QWidget *> cards = page->cardSlots();
    ASSERT_EQ(cards.size(), drives);
    for (QWidget *card : cards)
        EXPECT_NE(qobject_cast<DriveCard *>(card), nullptr);
    for (const QStringList *list : { &host.api.driveNames, &host.api.driveLetters, &host.api.driveHealths,
             &host.api.diskNumbers, &host.api.driveCapacities, &host.api.driveTemperatures })
        EXPECT_EQ(list->size(), drives);
    EXPECT_EQ(host.api.driveKeys.size(), drives);
    EXPECT_EQ(host.batteryReadings, 3);

    // The cards follow the drive library's order.
    for (int i = 0; i < drives; ++i) {
        const DriveSummary summary = summarizeDrive(page->drives()[i].description);
        EXPECT_EQ(cards[i]->findChild<QLabel *>(QStringLiteral("modelLabel"))->text(), summary.model);
        EXPECT_EQ(host.api.driveNames[i], summary.model);
    }
}

// The cards of drives that report themselves failing carry the mark, the others none.
TEST(MyHomePage, FailingDrivesAreMarkedOnTheirCards)
{
    HomeHost host;
    auto page = host.page([&] { return fixtureDrives(host.api, ZOVREK_FIXTURES "/smartctl-hand-edited"); });
    const QList<QWidget *> cards = page->cardSlots();
    ASSERT_EQ(cards.size(), 6);
    QStringList marked;
    for (QWidget *card : cards) {
        if (auto *mark = card->findChild<QLabel *>(QStringLiteral("failingMark")))
            marked << card->findChild<QLabel *>(QStringLiteral("modelLabel"))->text() + QStringLiteral(": ")
                    + mark->toolTip();
    }
    EXPECT_EQ(marked,
        QStringList({ QStringLiteral("WDC WD181KRYZ-01AGBB0: Drive's own verdict: FAILED (failing now: Reallocated "
                                     "Sectors Count)"),
            QStringLiteral("CT250P2SSD8: Drive's own verdict: FAILED (failing now: Reliability Degraded)") }));
}

TEST(MyHomePage, BatteryPanelFollowsTheCards)
{
    HomeHost host;
    auto page = host.page([&] { return fixtureDrives(host.api); });
    EXPECT_EQ(page->batteryPanel()->state(), BatteryPanel::State::Panel);
    EXPECT_EQ(page->batteryPanel()->health(), 87);
    EXPECT_EQ(page->windowEffect().color, 0xCC222222u);
}

TEST(MyHomePage, ADriveThatCannotBeSummarisedEmptiesTheWholeList)
{
    HomeHost host;
    auto page = host.page([&] {
        QList<DriveData> drives = fixtureDrives(host.api);
        DriveData broken = drives.first();
        broken.description = QStringLiteral("3:Broken model:500 GB");
        drives.insert(1, broken);
        return drives;
    });
    const QList<QWidget *> found = page->cardSlots();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->objectName(), QStringLiteral("emptyBox"));
    EXPECT_EQ(page->findChildren<DriveCard *>().size(), 0);
    // The drive before the broken one was already recorded when the list failed.
    EXPECT_EQ(host.api.driveNames.size(), 1);
    EXPECT_EQ(page->batteryPanel()->state(), BatteryPanel::State::Panel);
}

TEST(MyHomePage, AnUnreadableDriveLibraryLeavesAnEmptyBox)
{
    HomeHost host;
    auto page = host.page([]() -> QList<DriveData> { throw DriveLibraryError("no library"); });
    const QList<QWidget *> found = page->cardSlots();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->objectName(), QStringLiteral("emptyBox"));
}

} // namespace
