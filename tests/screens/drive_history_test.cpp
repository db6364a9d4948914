// The drive's history and the mutes of its alerts, reached as a user reaches them: from the
// cards of the main page over the fixture drives, with History.db in a temporary folder.
#include "drives/drive_library.h"
#include "drives/drive_summary.h"
#include "fake_window.h"
#include "history/history_pass.h"
#include "history/history_store.h"
#include "history/history_writer.h"
#include "qt_test_app.h"
#include "screens/alert_mutes_panel.h"
#include "screens/drive_history_dialog.h"
#include "screens/home_page.h"
#include "shell/message_dialog.h"
#include "state/api.h"
#include "support/spin_until.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace screens;
using history::Counter;

namespace {

// The 64-bit type matters: two months is 24 * 60 hours, or 5,184,000,000 ms, more than 32 bits
// hold.
constexpr qint64 kHourMs = 60LL * 60 * 1000;

// Reads the captured drives through the real library. The environment variable is set on each call
// before the drives are read, while the library object is built on the first call and then shared
// by the tests of the process.
QList<DriveData> fixtureDrives(Api &api)
{
    qputenv("ZOVREK_SMART_CAPTURE", ZOVREK_FIXTURES "/smartctl");
    static DriveLibrary library(QStringLiteral(ZOVREK_BIN_DIR "/libworking.so"));
    return initializeAllDriveData(library, &api);
}

// Runs an event loop until the signal arrives or ten seconds pass; a timeout is not reported here,
// so the checks after the call have to notice it. An emission before the call is missed, hence it
// must directly follow whatever starts the load. A null object ends only this helper, not the
// calling test.
template <typename Object, typename Signal> void waitFor(Object *object, Signal signal)
{
    ASSERT_NE(object, nullptr);
    QCoro::waitFor(qCoro(object, signal, std::chrono::seconds(10)));
}

// Gives each test its own temporary folder with a fresh History.db, the drives from the captures
// and a started writer. The tests store readings through record() and then look at them through a
// page, so the two sides meet in the database file.
class DriveHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(folder.isValid());
        qputenv("PROGRAMDATA", folder.path().toUtf8());
        drives = fixtureDrives(api);
        ASSERT_FALSE(drives.isEmpty());
        writer = std::make_unique<history::HistoryWriter>(dbPath());
        writer->start();
        writer->waitForDone();
    }

    QString dbPath() const { return folder.filePath(QStringLiteral("History.db")); }

    // The fixture drives as read `hoursAgo`, each through `change` first.
    QList<history::Reading> pass(qint64 hoursAgo, const std::function<void(history::Reading &)> &change = {})
    {
        // The readings keep the order of the drives, and the tests rely on it to match reading i
        // with card i. The time is counted back from now, so pass(3) is dated three hours ago.
        QList<history::Reading> readings
            = history::readingsOfPass(drives, QDateTime::currentMSecsSinceEpoch() - hoursAgo * kHourMs);
        if (change) {
            for (history::Reading &reading : readings)
                change(reading);
        }
        return readings;
    }

    // Opens a new store for each call, so what earlier passes left is read back from the file. The
    // tests record from the oldest pass to the newest, so that a rise is seen against an earlier
    // value.
    QList<history::StoredAlert> record(const QList<history::Reading> &readings)
    {
        history::HistoryStore store(dbPath());
        return store.record(readings, {});
    }

    // The page gets a bare pointer to the writer and a callback that captures the fixture, so it
    // must be gone before the fixture; the tests hold it in a local variable for that.
    std::unique_ptr<MyHomePage> page()
    {
        shell::AppBarServices bar;
        bar.api = &api;
        bar.window = &window;
        HomePageServices services;
        services.readDrives = [this] { return drives; };
        services.history = writer.get();
        return std::make_unique<MyHomePage>(api, bar, services);
    }

    // Members are destroyed from last to first, so the writer goes before the folder that holds
    // its database.
    QTemporaryDir folder;
    Api api;
    FakeWindow window;
    QList<DriveData> drives;
    std::unique_ptr<history::HistoryWriter> writer;
};

// Each card opens its own drive's readings; the alert of one drive is marked on its graph only.
TEST_F(DriveHistoryTest, EachCardOpensItsOwnDrivesHistoryWithItsAlertsMarked)
{
    const QList<history::Reading> first = pass(3);
    ASSERT_EQ(first.size(), drives.size());
    const QString grown = first.first().drive.key();
    record(first);
    // Adds 12 to whatever count the drive came with, or to 0 if it reports none, so the counter of
    // exactly one drive rises between the passes.
    const auto raised = record(pass(2, [&](history::Reading &reading) {
        if (reading.drive.key() == grown)
            reading.setCounter(Counter::Reallocated, reading.counter(Counter::Reallocated).value_or(0) + 12);
    }));
    ASSERT_EQ(raised.size(), 1);

    auto home = page();
    const QList<QWidget *> cards = home->cardSlots();
    ASSERT_EQ(cards.size(), first.size());
    QSet<double> healths;
    for (int i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        const history::Reading &expected = first.at(i);
        EXPECT_FALSE(expected.drive.serial.isEmpty()) << "the serial number comes with the drive pass";
        healths.insert(expected.health.value_or(-1));
        auto *button = cards[i]->findChild<QToolButton *>(QStringLiteral("historyButton"));
        ASSERT_NE(button, nullptr);
        button->click();
        auto *dialog = cards[i]->findChild<DriveHistoryDialog *>();
        ASSERT_NE(dialog, nullptr);
        waitFor(dialog, &DriveHistoryDialog::loaded);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->range(), DriveHistoryDialog::Range::Day);
        EXPECT_TRUE(dialog->rangeButton(DriveHistoryDialog::Range::Day)->isChecked());
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("historyDriveName"))->text(), expected.drive.model);
        const HistoryGraphData &data = dialog->graph()->data();
        ASSERT_FALSE(data.points.isEmpty());
        // Both passes kept the captured health and temperature, as only a counter was changed, so
        // each point has to equal the first reading.
        for (const history::GraphPoint &point : data.points) {
            EXPECT_EQ(point.health, expected.health);
            EXPECT_EQ(point.temperature, expected.temperature);
        }
        EXPECT_EQ(data.alertTimes.size(), expected.drive.key() == grown ? 1 : 0);
        EXPECT_EQ(dialog->graph()->healthPoints().size(), data.points.size());
        dialog->close();
    }
    // The drives differ, so a card showing another drive's readings would have failed above.
    EXPECT_GT(healths.size(), 1);
}

// The three ranges: a reading of two months ago is in everything only.
TEST_F(DriveHistoryTest, TheRangesChooseWhichReadingsAreDrawn)
{
    record(pass(24 * 60));
    record(pass(24 * 10));
    record(pass(1));
    auto home = page();
    auto *card = qobject_cast<DriveCard *>(home->cardSlots().value(0));
    ASSERT_NE(card, nullptr);
    DriveHistoryDialog *dialog = card->openHistory();
    waitFor(dialog, &DriveHistoryDialog::loaded);
    EXPECT_EQ(dialog->graph()->data().points.size(), 1);

    // The readings are 60 days, 10 days and one hour old, so Month takes two, Everything three and
    // Day one. Day comes last to show that a wider choice can be narrowed again.
    const std::pair<DriveHistoryDialog::Range, qsizetype> table[] = { { DriveHistoryDialog::Range::Month, 2 },
        { DriveHistoryDialog::Range::Everything, 3 }, { DriveHistoryDialog::Range::Day, 1 } };
    for (const auto &[range, points] : table) {
        SCOPED_TRACE(static_cast<int>(range));
        dialog->rangeButton(range)->click();
        waitFor(dialog, &DriveHistoryDialog::loaded);
        EXPECT_TRUE(dialog->rangeButton(range)->isChecked());
        EXPECT_EQ(dialog->graph()->data().points.size(), points);
    }
}

// Mute from the issues dialog: the same value again raises nothing; taken back, it does.
TEST_F(DriveHistoryTest, TheIssuesDialogMutesAnAlertUntilItsValueChangesAndTakesTheMuteBack)
{
    auto home = page();
    DriveCard *card = nullptr;
    int index = 0;
    for (QWidget *slot : home->cardSlots()) {
        auto *candidate = qobject_cast<DriveCard *>(slot);
        if (candidate && candidate->look().opensIssues) {
            card = candidate;
            break;
        }
        // The break skips this step, so the index stays on the chosen card's slot and picks the
        // same drive from pass(0).
        ++index;
    }
    ASSERT_NE(card, nullptr) << "no fixture drive with issues";
    const QString key = pass(0).at(index).drive.key();
    auto withCount = [&](qint64 count) {
        // The count is copied because it is a parameter that ends with the outer call; the key can
        // stay a reference, as it lives until the end of the test.
        return [&, count](history::Reading &reading) {
            if (reading.drive.key() == key)
                reading.setCounter(Counter::Reallocated, count);
        };
    };
    // The first pass sets the base of 8, and the rise to 20 raises the single alert that is muted
    // below.
    record(pass(6, withCount(8)));
    ASSERT_EQ(record(pass(5, withCount(20))).size(), 1);

    shell::MessageDialog *dialog = card->clickHealth();
    ASSERT_NE(dialog, nullptr);
    auto *panel = dialog->findChild<AlertMutesPanel *>();
    waitFor(panel, &AlertMutesPanel::loaded);
    QList<QPushButton *> mute = panel->findChildren<QPushButton *>(QStringLiteral("muteButton"));
    ASSERT_EQ(mute.size(), 1);
    EXPECT_TRUE(panel->findChildren<QPushButton *>(QStringLiteral("unmuteButton")).isEmpty());
    mute.first()->click();
    waitFor(panel, &AlertMutesPanel::loaded);
    {
        // A second store reads the file itself, which shows the mute was saved and not merely
        // drawn; the block closes the store before the next passes are recorded.
        history::HistoryStore store(dbPath());
        const auto mutes = store.mutes(key);
        ASSERT_EQ(mutes.size(), 1);
        EXPECT_EQ(mutes.first().mute.attribute, QStringLiteral("reallocated"));
        EXPECT_EQ(mutes.first().mute.value, QStringLiteral("20"));
        EXPECT_TRUE(store.alerts(key).first().muted);
    }
    EXPECT_EQ(panel->findChildren<QPushButton *>(QStringLiteral("unmuteButton")).size(), 1);
    EXPECT_TRUE(panel->findChildren<QPushButton *>(QStringLiteral("muteButton")).isEmpty());

    // Down and back up to the muted value: no alert.
    EXPECT_TRUE(record(pass(4, withCount(19))).isEmpty());
    // 19 to 20 is a rise, yet the mute holds for the value 20 and keeps it silent. After the
    // unmute the same two steps raise one alert again.
    EXPECT_TRUE(record(pass(3, withCount(20))).isEmpty());

    // Taken back in a dialog opened anew: the mute is gone and the same change alerts again.
    dialog->close();
    dialog = card->clickHealth();
    panel = dialog->findChild<AlertMutesPanel *>();
    waitFor(panel, &AlertMutesPanel::loaded);
    QList<QPushButton *> unmute = panel->findChildren<QPushButton *>(QStringLiteral("unmuteButton"));
    ASSERT_EQ(unmute.size(), 1);
    unmute.first()->click();
    waitFor(panel, &AlertMutesPanel::loaded);
    EXPECT_TRUE(history::HistoryStore(dbPath()).mutes(key).isEmpty());
    EXPECT_EQ(panel->findChildren<QPushButton *>(QStringLiteral("muteButton")).size(), 1);
    EXPECT_TRUE(record(pass(2, withCount(19))).isEmpty());
    EXPECT_EQ(record(pass(1, withCount(20))).size(), 1);
    dialog->close();
}

// A drive at full health has no issues dialog: its alerts are listed in its history with
// their text and time, and can be muted and the mute taken back there.
TEST_F(DriveHistoryTest, TheHistoryDialogListsAHealthyDrivesAlertsToMute)
{
    auto home = page();
    DriveCard *card = nullptr;
    int index = 0;
    for (QWidget *slot : home->cardSlots()) {
        auto *candidate = qobject_cast<DriveCard *>(slot);
        // The drive also needs a temperature of its own, since the alert is raised below by
        // changing the temperature to 90.
        if (candidate && !candidate->look().opensIssues && pass(0).at(index).temperature) {
            card = candidate;
            break;
        }
        ++index;
    }
    ASSERT_NE(card, nullptr) << "no healthy fixture drive with a temperature";
    const QString key = pass(0).at(index).drive.key();
    record(pass(3));
    const QList<history::StoredAlert> raised = record(pass(2, [&](history::Reading &reading) {
        if (reading.drive.key() == key)
            reading.temperature = 90;
    }));
    ASSERT_EQ(raised.size(), 1);
    const QString alertText = raised.first().alert.text;

    DriveHistoryDialog *dialog = card->openHistory();
    ASSERT_NE(dialog, nullptr);
    AlertMutesPanel *alerts = dialog->alerts();
    ASSERT_NE(alerts, nullptr);
    // Looks the labels up anew on each call, because a reload replaces them and kept pointers
    // would dangle.
    const auto rowTexts = [alerts] {
        QStringList texts;
        for (const QLabel *label : alerts->findChildren<QLabel *>(QStringLiteral("alertText")))
            texts.append(label->text());
        return texts;
    };
    ASSERT_TRUE(spinUntil([&] { return rowTexts().size() == 1 && rowTexts().first().contains(alertText); }))
        << rowTexts().join(u'|').toStdString();
    // fromMSecsSinceEpoch() gives local time, so the row has to show the alert's time in the
    // machine's own zone, to the minute.
    const QString when
        = QDateTime::fromMSecsSinceEpoch(raised.first().time).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    EXPECT_TRUE(rowTexts().first().startsWith(when)) << rowTexts().first().toStdString();

    // A reload replaces the rows; the old ones go at the event loop's next turn, so the button
    // of the state left is gone as well before the new state counts as shown.
    const auto buttons
        = [alerts](const char *name) { return alerts->findChildren<QPushButton *>(QString::fromLatin1(name)); };
    const auto shows
        = [&](const char *button, const char *gone) { return buttons(button).size() == 1 && buttons(gone).isEmpty(); };
    ASSERT_TRUE(shows("muteButton", "unmuteButton"));
    buttons("muteButton").first()->click();
    ASSERT_TRUE(spinUntil([&] { return shows("unmuteButton", "muteButton"); }));
    EXPECT_EQ(history::HistoryStore(dbPath()).mutes(key).size(), 1);
    buttons("unmuteButton").first()->click();
    ASSERT_TRUE(spinUntil([&] { return shows("muteButton", "unmuteButton"); }));
    EXPECT_TRUE(history::HistoryStore(dbPath()).mutes(key).isEmpty());
    dialog->close();
}

// Without a history (the pages' other hosts) the card has no history button and the
// issues dialog is as before.
TEST_F(DriveHistoryTest, WithoutAHistoryTheCardOffersNone)
{
    // An HDD at 50.0 has an issues dialog to open, and the history key is set, so the absent
    // writer alone accounts for the missing button and panel.
    DriveCardData data { "0", "Model", "1 TB", "C", "HDD", 50.0, "* bad\n", "40", {} };
    data.historyKey = QStringLiteral("key");
    DriveCard card(data);
    EXPECT_EQ(card.findChild<QToolButton *>(QStringLiteral("historyButton")), nullptr);
    EXPECT_EQ(card.openHistory(), nullptr);
    shell::MessageDialog *dialog = card.clickHealth();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<AlertMutesPanel *>(), nullptr);
    dialog->close();
}

} // namespace
