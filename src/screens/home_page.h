#pragma once

#include "battery_panel.h"
#include "drive_card.h"
#include "drives/drive_data.h"
#include "drives/drive_library.h"
#include "shell/app_bar.h"
#include "shell/window_effect.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>

struct Api;
namespace history {
class HistoryWriter;
}
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace screens {

struct HomePageServices {
    // Reads every drive afresh and empties the per-drive state of the Api (the main-page
    // form of initializeAllDriveData). May throw when the drive library cannot be used.
    std::function<QList<DriveData>()> readDrives;
    // The form that leaves the window free: used instead of readDrives when set. The page
    // shows that the drives are being read and fills in once the pass is there.
    std::function<QCoro::Task<DrivePass>()> readPass;
    // The battery panel's reading, started on every drawing.
    BatteryPanelSource batteryPanel;
    // The drives' history: each card opens its drive's graph and mutes its alerts. None: neither.
    history::HistoryWriter *history = nullptr;
    // Starts the program again with administrator rights (pkexec); unset where that cannot be
    // done, and the page then names the command to run instead.
    std::function<void()> restartWithRights;
    // The line that says the data is kept in the user's own folder; empty when it is not.
    QString dataFolderNotice;
    // The pass read in the background is drawn in the turn it comes, not a few drives a turn:
    // for the page a start comes up with, when no window is on the screen yet to keep answering.
    bool drawPassAtOnce = false;
};

// The first page of the signed-in application: one card per drive, in the drive library's
// order, then the battery panel, under the bar in its main-page form. A refresh replaces
// the page; the drive records stay as read when it was made.
class MyHomePage : public QWidget {
    Q_OBJECT
public:
    MyHomePage(Api &api, shell::AppBarServices bar, HomePageServices services, QWidget *parent = nullptr);

    // One drawing: evaluates every drive, records the drives not yet recorded in the Api,
    // lays out the cards and starts the battery panel.
    void redraw();

    const QList<DriveData> &drives() const { return m_drives; }
    bool readingDrives() const { return m_reading; }
    // The line that says why no drive could be read; hidden when drives were read.
    QLabel *driveReadMessage() const { return m_message; }
    // The button that restarts the program with rights; shown with the line about rights.
    QPushButton *rightsButton() const { return m_rightsButton; }
    // What the last drawing put in the card list: the cards, or empty boxes in their place.
    // The cards not yet built (below the first picture) are built first.
    QList<QWidget *> cardSlots();
    BatteryPanel *batteryPanel() const { return m_battery; }
    const shell::WindowEffect &windowEffect() const { return m_effect; }

Q_SIGNALS:
    // The asynchronous pass is in and the page shows it.
    void drivesRead();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> readInBackground();
    // The cards below the window's height wait in slots of their height until the page has
    // been painted once: the first picture is the final one, and the page comes up sooner.
    // Adds `widget` at the end of the card list, shown at once.
    void addToList(QWidget *widget);
    void layOutListNow();
    // Builds the next kCardsPerTurn waiting cards, and posts itself again while any wait.
    void buildWaitingCards();
    static constexpr qsizetype kCardsPerTurn = 2;
    // A pass read in the background is evaluated this many drives a turn.
    static constexpr qsizetype kDrivesPerTurn = 3;
    // Empties the card list.
    void clearList();
    // The card of one drive, recorded in the Api. Throws when the drive cannot be evaluated.
    DriveCardData cardOfDrive(const DriveData &drive);
    // How many of `count` cards the first picture of the list shows.
    qsizetype firstScreenCards(qsizetype count) const;
    // Lays out `cards` (an empty box in their place when `evaluationFailed`) and starts the
    // battery panel. The first ones are `built`; the others wait in slots of their height
    // until the page has painted.
    void showCards(const QList<DriveCardData> &cards, bool evaluationFailed, const QList<QWidget *> &built);
    QWidget *buildCard(const DriveCardData &card) const;
    void setWindowEffect();
    // The line above the cards: why no drive could be read, what to do, where data is kept.
    void showDriveReadMessage();
    QWidget *emptyBox() const;

    Api &m_api;
    HomePageServices m_services;
    QList<DriveData> m_drives;
    bool m_readFailed = false;
    bool m_reading = false;
    DrivePassOutcome m_outcome = DrivePassOutcome::DrivesRead;
    QLabel *m_message = nullptr;
    QPushButton *m_rightsButton = nullptr;
    shell::WindowEffect m_effect;
    QWidget *m_column = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_cards = nullptr;
    struct WaitingCard {
        QWidget *slot;
        DriveCardData card;
    };
    QList<WaitingCard> m_waiting;
    bool m_waitingPosted = false;
    BatteryPanel *m_battery = nullptr;
};

} // namespace screens
