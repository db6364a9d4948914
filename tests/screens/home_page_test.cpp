/*
 * Builds the home page over captured drives or a staged failure, then checks the cards, the
 * battery panel, the message line and the lists that reading and drawing fill in the shared Api.
 * Most tests go through HomeHost, which supplies the page's services; the last two wire them by
 * hand because they replace the whole read pass with a coroutine. The capture folder travels
 * through an environment variable, so it has to be set before the drives are read.
 */
#include "drives/drive_library.h"
#include "drives/drive_summary.h"
#include "fake_window.h"
#include "qt_test_app.h"
#include "screens/home_page.h"
#include "state/api.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace screens;

namespace {

// The drives of a capture folder (by default the nine captured drives), read through the real
// drive library.
QList<DriveData> fixtureDrives(Api &api, const QByteArray &folder = ZOVREK_FIXTURES "/smartctl")
{
    // The variable is set anew on each call, while the library object below is static: built on
    // the first call and reused by later ones, whatever folder they name.
    qputenv("ZOVREK_SMART_CAPTURE", folder);
    static DriveLibrary library(QStringLiteral(ZOVREK_BIN_DIR "/libworking.so"));
    return initializeAllDriveData(library, &api);
}

// Counted from the folder, so that adding a capture there needs no change to the expected numbers.
int fixtureDriveCount()
{
    return int(QDir(QStringLiteral(ZOVREK_FIXTURES "/smartctl")).entryList({ "*.json" }, QDir::Files).size());
}

// Owns what the page points into: the bar holds addresses of `api` and `window`, and the battery
// lambda captures `this`. A host must therefore stay in place and outlive its page, which the
// tests ensure by declaring it first.
struct HomeHost {
    Api api;
    FakeWindow window;
    int batteryReadings = 0;

    // The application comes first, because no widget can be built without one.
    std::unique_ptr<MyHomePage> page(std::function<QList<DriveData>()> readDrives)
    {
        testApp();
        shell::AppBarServices bar;
        bar.api = &api;
        bar.window = &window;
        HomePageServices services;
        services.readDrives = std::move(readDrives);
        // Counts its calls, so a test can tell how often the page asked, and answers at once with
        // a fixed 87.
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
    // Three drawings must still leave one entry per drive: a list that grew on each redraw would
    // hold three times `drives`.
    for (const QStringList *list : { &host.api.driveNames, &host.api.driveLetters, &host.api.driveHealths,
             &host.api.diskNumbers, &host.api.driveCapacities, &host.api.driveTemperatures })
        EXPECT_EQ(list->size(), drives);
    EXPECT_EQ(host.api.driveKeys.size(), drives);
    // One reading for the construction and one for each of the two redraws.
    EXPECT_EQ(host.batteryReadings, 3);

    // The cards follow the drive library's order.
    for (int i = 0; i < drives; ++i) {
        // The same index i has to mean the same drive in the page's list, the cards and the Api's
        // lists.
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
        // A card without the mark adds nothing, so the comparison below checks which cards are
        // marked, their order and the tooltip text together.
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
        // A copy of a good drive with just the description replaced, so the description alone
        // causes the failure. Inserted at index 1, it has one good drive before it.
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
    // The failed list does not take the battery panel down with it.
    EXPECT_EQ(page->batteryPanel()->state(), BatteryPanel::State::Panel);
}

TEST(MyHomePage, AnUnreadableDriveLibraryLeavesAnEmptyBox)
{
    HomeHost host;
    // The return type is spelled out because a body that only throws would be deduced as returning
    // void. The exception must end in the empty box, not leave the page's constructor.
    auto page = host.page([]() -> QList<DriveData> { throw DriveLibraryError("no library"); });
    const QList<QWidget *> found = page->cardSlots();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->objectName(), QStringLiteral("emptyBox"));
}

} // namespace

namespace {

// A virtual machine's capture: one virtio disk under "/" without S.M.A.R.T. data, and one real drive.
QList<DriveData> virtualMachineDrives(Api &api, const QString &folder)
{
    // QFile::copy does not overwrite, so a repeated read of the same folder keeps the files of the
    // first one.
    QFile::copy(QStringLiteral(ZOVREK_FIXTURES "/native/handmade-lsblk-live.json"), folder + "/lsblk.json");
    QFile::copy(QStringLiteral(ZOVREK_FIXTURES "/smartctl/ssd-samsung-860evo.json"), folder + "/a.json");
    qputenv("ZOVREK_SMART_CAPTURE", folder.toUtf8());
    static DriveLibrary library(QStringLiteral(ZOVREK_BIN_DIR "/libworking.so"));
    return initializeAllDriveData(library, &api);
}

} // namespace

TEST(MyHomePage, ADiskWithoutSmartDataIsListedWithoutAHealthFigure)
{
    // The folder is deleted with this object; declared before the page, it is still there whenever
    // the page reads.
    QTemporaryDir folder;
    HomeHost host;
    auto page = host.page([&] { return virtualMachineDrives(host.api, folder.path()); });
    const QList<QWidget *> cards = page->cardSlots();
    ASSERT_EQ(cards.size(), 5);
    // vda holds "/": first, in the state without data.
    auto *vda = qobject_cast<DriveCard *>(cards[0]);
    ASSERT_NE(vda, nullptr);
    EXPECT_EQ(vda->findChild<QLabel *>(QStringLiteral("modelLabel"))->text(), QStringLiteral("vda"));
    auto *health = vda->findChild<QToolButton *>(QStringLiteral("healthButton"));
    EXPECT_EQ(health->text(), QStringLiteral("no S.M.A.R.T. data"));
    EXPECT_FALSE(health->toolTip().contains(QStringLiteral("perfect health"))) << health->toolTip().toStdString();
    EXPECT_FALSE(vda->look().opensIssues);
    // The drive with data keeps its figure.
    EXPECT_TRUE(cards[1]->findChild<QToolButton *>(QStringLiteral("healthButton"))->text().endsWith(u'%'));
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(host.api.driveHealths.value(0), QStringLiteral("no S.M.A.R.T. data"));
    // isVisibleTo works here although the page has not been shown yet: it asks whether the line
    // would appear if the page did.
    EXPECT_FALSE(page->driveReadMessage()->isVisibleTo(page.get()));

    // Its cells line up with the other cards' in the narrow window.
    page->resize(376, 700);
    // Widths are settled by the layout, which needs the page shown and its events processed before
    // they are measured.
    page->show();
    QCoreApplication::processEvents();
    const auto cellWidths = [](QWidget *card) {
        QList<int> widths;
        for (const QWidget *cell : card->findChildren<QWidget *>(QStringLiteral("driveCell")))
            widths.append(cell->width());
        return widths;
    };
    // Without this check two empty lists would compare equal and prove nothing.
    ASSERT_EQ(cellWidths(cards[0]).size(), 2);
    EXPECT_EQ(cellWidths(cards[0]), cellWidths(cards[1]));
}

TEST(MyHomePage, WhenNoDriveCouldBeReadThePageSaysWhy)
{
    HomeHost host;
    testApp();
    shell::AppBarServices bar;
    bar.api = &host.api;
    bar.window = &host.window;
    HomePageServices services;
    services.readPass = []() -> QCoro::Task<DrivePass> {
        // The delay also lets the constructor return first, so the reading label can be seen and
        // the signal cannot fire before the wait for it begins.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20)); // the answer comes later, as from a thread
        DrivePass pass;
        pass.outcome = DrivePassOutcome::NoRights;
        co_return pass;
    };
    MyHomePage page(host.api, bar, services);
    ASSERT_NE(page.findChild<QLabel *>(QStringLiteral("readingDrives")), nullptr);
    // Runs the event loop until the signal arrives, for ten seconds at most; the checks after it
    // then tell whether the pass finished.
    QCoro::waitFor(qCoro(&page, &MyHomePage::drivesRead, std::chrono::seconds(10)));
    EXPECT_FALSE(page.readingDrives());
    EXPECT_TRUE(page.driveReadMessage()->isVisibleTo(&page));
    EXPECT_TRUE(page.driveReadMessage()->text().contains(QStringLiteral("administrator rights")))
        << page.driveReadMessage()->text().toStdString();
}

// The line about rights offers what works: the restart through pkexec where it can be done,
// else the command to run, never "refresh"; the user's own data folder is named beside it.
TEST(MyHomePage, TheLineAboutRightsOffersWhatWorks)
{
    // Each round builds its own host, services and page, so nothing carries over from one to the
    // other.
    for (const bool pkexec : { true, false }) {
        SCOPED_TRACE(pkexec ? "with pkexec" : "without pkexec");
        HomeHost host;
        testApp();
        shell::AppBarServices bar;
        bar.api = &host.api;
        bar.window = &host.window;
        HomePageServices services;
        services.readPass = []() -> QCoro::Task<DrivePass> {
            DrivePass pass;
            pass.outcome = DrivePassOutcome::NoRights;
            co_return pass;
        };
        int restarts = 0;
        // Left unset in the second round, which is how the page is told that no restart can be
        // offered.
        if (pkexec)
            services.restartWithRights = [&restarts] { ++restarts; };
        services.dataFolderNotice = QStringLiteral("Zovrek keeps its data in /home/jane/.local/share/Zovrek.");
        MyHomePage page(host.api, bar, services);
        // This pass never suspends, so it may be over before the constructor returns. Waiting for
        // a signal already sent would use up the full ten seconds.
        if (page.readingDrives())
            QCoro::waitFor(qCoro(&page, &MyHomePage::drivesRead, std::chrono::seconds(10)));
        const QString line = page.driveReadMessage()->text();
        EXPECT_FALSE(line.contains(QStringLiteral("refresh"))) << line.toStdString();
        EXPECT_TRUE(line.contains(services.dataFolderNotice)) << line.toStdString();
        // One check for both rounds: with pkexec the command must be absent, without it present.
        EXPECT_EQ(line.contains(QStringLiteral("sudo zovrek")), !pkexec) << line.toStdString();
        EXPECT_EQ(page.rightsButton()->isVisibleTo(&page), pkexec);
        if (pkexec) {
            page.rightsButton()->click();
            EXPECT_EQ(restarts, 1);
        }
    }
}
