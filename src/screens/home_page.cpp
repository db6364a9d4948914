/*
 * Shows the drives as a column of cards with a battery panel below, drawn either straight away
 * from a blocking read or later from a coroutine pass. Both routes turn the drives into card data,
 * build the cards the first picture needs and give the rest to showCards(), which puts
 * placeholders in the list. m_waiting holds those placeholders; painting the page posts
 * buildWaitingCards(), which swaps them for cards a few per event loop turn. The card list and
 * m_waiting must be emptied together, which clearList() does, before a new list is shown.
 */
#include "home_page.h"

#include "drives/drive_evaluation.h"
#include "drives/drive_lists.h"
#include "drives/drive_summary.h"
#include "history/reading_of_drive.h"
#include "platform/next_emission.h"
#include "screens_logging.h"
#include "shell/window_control.h"
#include "state/api.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

Q_LOGGING_CATEGORY(lcScreens, "zovrek.screens")

namespace screens {

// With readDrives the constructor blocks until the drives are in and returns with the list drawn.
// With readPass it draws only the reading label and leaves the rest to the coroutine. With neither
// set the list stays empty.
MyHomePage::MyHomePage(Api &api, shell::AppBarServices bar, HomePageServices services, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("myHomePage"));
    // Set before redraw() runs below, so that it draws the label and not an empty list.
    if (m_services.readPass) {
        m_reading = true;
    } else if (m_services.readDrives) {
        try {
            m_drives = m_services.readDrives();
        } catch (const std::exception &failure) {
            // The page then shows the empty box of a failed card list.
            qCWarning(lcScreens) << "the drives could not be read:" << failure.what();
            m_readFailed = true;
        }
    }
    setWindowEffect();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new shell::UniversalAppBar(shell::UniversalAppBar::Mode::Main, std::move(bar)));

    auto *scroll = m_scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("homeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the viewport's width, which it must, as the horizontal scroll bar is off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_column->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("driveReadMessage"));
    m_message->setWordWrap(true);
    m_message->hide();
    column->addWidget(m_message);
    m_rightsButton = new QPushButton(QStringLiteral("Restart with administrator rights"));
    m_rightsButton->setObjectName(QStringLiteral("restartWithRights"));
    m_rightsButton->hide();
    // Calling an empty std::function throws, so the button is connected only when there is
    // something to call; showDriveReadMessage() keeps it hidden otherwise.
    if (m_services.restartWithRights)
        connect(m_rightsButton, &QPushButton::clicked, this, [this] { m_services.restartWithRights(); });
    column->addWidget(m_rightsButton, 0, Qt::AlignLeft);
    // A layout of its own for the cards: clearList() can empty it without touching the message,
    // the button or the battery panel around it.
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(6);
    column->addLayout(m_cards);
    m_battery = new BatteryPanel;
    column->addWidget(m_battery);
    column->addStretch();
    scroll->setWidget(m_column);
    layout->addWidget(scroll);

    // Comes after the widgets are made, because drawing uses the message, the button, the list,
    // the scroll area and the battery panel.
    redraw();
    if (m_reading)
        readInBackground();
}

// Takes the pass, evaluates the drives, builds the first cards, then swaps them in for the reading
// label. The waits in between let the window answer, but the page may be destroyed during any of
// them.
QCoro::Task<> MyHomePage::readInBackground()
{
    // Turns null when the page is destroyed. The coroutine can outlive the page, so this is
    // checked after a wait before any member is touched.
    QPointer<MyHomePage> self(this);
    DrivePass pass;
    bool failed = false;
    // After a failed read the code goes on with a default pass, and m_readFailed puts the empty
    // box in the list.
    try {
        pass = co_await m_services.readPass();
    } catch (const std::exception &failure) {
        qCWarning(lcScreens) << "the drives could not be read:" << failure.what();
        failed = true;
    }
    if (!self)
        co_return;
    m_readFailed = failed;
    m_drives = std::move(pass.drives);
    m_outcome = pass.outcome;
    if (m_services.drawPassAtOnce) {
        // Cleared before redraw(), which would otherwise draw the reading label again and return.
        m_reading = false;
        redraw();
        Q_EMIT drivesRead();
        co_return;
    }
    // The window stays free: a few drives are evaluated a turn, from the turn after the one
    // that took the pass, and the cards are then built a few a turn too.
    QList<DriveCardData> cards;
    bool evaluationFailed = false;
    for (qsizetype i = 0; i < m_drives.size() && !evaluationFailed; ++i) {
        // Waits before the first drive of a group: with 7 drives that is before drives 0, 3 and 6,
        // so the evaluation takes three turns.
        if (i % kDrivesPerTurn == 0) {
            co_await platform::nextEventLoopTurn();
            if (!self)
                co_return;
        }
        // The first failure ends the loop, and showCards() then draws one empty box for the whole
        // list. Drives evaluated before it have already been recorded in the Api.
        try {
            cards.append(cardOfDrive(m_drives.at(i)));
        } catch (const std::exception &failure) {
            qCWarning(lcScreens) << "a drive could not be evaluated:" << failure.what();
            evaluationFailed = true;
        }
    }
    // The cards of the first picture are built a few a turn while the page still says that it
    // reads the drives, and shown together: the page's first picture with drives holds them.
    QList<QPointer<QWidget>> built;
    // After a failed evaluation the cards are not shown at all, so none are built.
    const qsizetype firstScreen = evaluationFailed ? 0 : firstScreenCards(cards.size());
    for (qsizetype i = 0; i < firstScreen; ++i) {
        if (i % kCardsPerTurn == 0) {
            co_await platform::nextEventLoopTurn();
            if (!self) {
                // The cards built so far are not in the page's layout yet, so the page did not
                // take them along and they are deleted here.
                for (const QPointer<QWidget> &card : std::as_const(built))
                    delete card.data();
                co_return;
            }
        }
        built.append(buildCard(cards.at(i)));
    }
    QList<QWidget *> firstCards;
    for (const QPointer<QWidget> &card : std::as_const(built))
        firstCards.append(card.data());
    // There is no wait from here to the end, so the label goes and the cards come within one turn.
    m_reading = false;
    clearList();
    showDriveReadMessage();
    showCards(cards, evaluationFailed, firstCards);
    Q_EMIT drivesRead();
}

void MyHomePage::setWindowEffect()
{
    m_effect.effect = shell::WindowEffect::Effect::acrylic;
    update();
}

// The box has no parent; the layout it is added to gives it one, and clearList() deletes it.
QWidget *MyHomePage::emptyBox() const
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("emptyBox"));
    return box;
}

QList<QWidget *> MyHomePage::cardSlots()
{
    // Ends because a call takes at least one entry while any wait. The calls that this loop leaves
    // posted later find nothing to build.
    while (!m_waiting.isEmpty())
        buildWaitingCards();
    QList<QWidget *> found;
    for (int i = 0; i < m_cards->count(); ++i) {
        if (QWidget *widget = m_cards->itemAt(i)->widget())
            found.append(widget);
    }
    return found;
}

void MyHomePage::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Queued: the rest is built once this picture is on the screen.
    if (!m_waiting.isEmpty() && !m_waitingPosted) {
        // Several paints may come before the queued call runs; the flag keeps them from posting it
        // again.
        m_waitingPosted = true;
        QMetaObject::invokeMethod(this, &MyHomePage::buildWaitingCards, Qt::QueuedConnection);
    }
}

// A card that fails costs only its own place: the caller gets a widget either way, so positions in
// the list still match the drives.
QWidget *MyHomePage::buildCard(const DriveCardData &card) const
{
    try {
        return new DriveCard(card, nullptr, m_services.history);
    } catch (const std::exception &failure) {
        qCWarning(lcScreens) << "a drive card could not be built:" << failure.what();
        return emptyBox();
    }
}

void MyHomePage::addToList(QWidget *widget)
{
    // The layout puts the widget into the column first; shown without a parent it would open as a
    // window of its own.
    m_cards->addWidget(widget);
    // Shown now: a widget added to a list already on the screen is otherwise shown a turn
    // later, and a picture taken in between lays the list out without it.
    widget->show();
}

void MyHomePage::buildWaitingCards()
{
    // Cleared first, so that the end of this method or a later paint can post the next call.
    m_waitingPosted = false;
    // A few cards a turn: nine at once held the window for a few frames.
    const qsizetype count = std::min(m_waiting.size(), kCardsPerTurn);
    // The batch leaves m_waiting before its cards are built. Five waiting cards go in batches of
    // 2, 2 and 1.
    const QList<WaitingCard> waiting = m_waiting.mid(0, count);
    m_waiting.remove(0, count);
    for (const WaitingCard &entry : waiting) {
        QWidget *card = buildCard(entry.card);
        // replaceWidget() keeps the position in the list and returns the old layout item, which
        // the caller must delete. The placeholder widget is not deleted with it, hence the next
        // line.
        delete m_cards->replaceWidget(entry.slot, card);
        delete entry.slot;
        card->show();
    }
    layOutListNow();
    if (!m_waiting.isEmpty() && !m_waitingPosted) {
        m_waitingPosted = true;
        QMetaObject::invokeMethod(this, &MyHomePage::buildWaitingCards, Qt::QueuedConnection);
    }
}

void MyHomePage::clearList()
{
    // The entries point at placeholders that the loop below deletes, so they go first. A
    // buildWaitingCards() call still queued then finds an empty list or the entries of the next
    // one.
    m_waiting.clear();
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        // Deleting a layout item leaves its widget alive, so both are deleted.
        delete item->widget();
        delete item;
    }
}

DriveCardData MyHomePage::cardOfDrive(const DriveData &drive)
{
    if (!drive.hasSmartData()) {
        // Listed with what is known; there is nothing to evaluate.
        const DriveSummary summary = summarizeDrive(drive.description);
        recordDrive(m_api, summary, kNoSmartDataText, QString());
        // Type, issues and temperature are empty and the health of 0.0 only fills its place, as
        // nothing was evaluated.
        DriveCardData card { summary.disk, summary.model, summary.size, summary.letters, QString(), 0.0, QString(),
            QString() };
        card.noDataReason = drive.noDataReason;
        card.historyKey = history::identityOfDrive(drive, summary).key();
        return card;
    }
    // Evaluated before anything is recorded, so a drive that throws here leaves no record from
    // this call.
    const DriveEvaluation evaluation = evaluateDrive(drive);
    const DriveSummary summary = summarizeDrive(drive.description);
    recordEvaluatedDrive(m_api, summary, evaluation);
    DriveCardData card { summary.disk, summary.model, summary.size, summary.letters, evaluation.health.type,
        evaluation.health.health, evaluation.health.issues, evaluation.temperature, drive.verdict };
    card.historyKey = history::identityOfDrive(drive, summary).key();
    return card;
}

// Works from m_drives without reading the drives again, and does in one turn what
// readInBackground() spreads over several. While the pass is still out it returns after the label,
// so the battery panel is not started yet.
void MyHomePage::redraw()
{
    clearList();
    showDriveReadMessage();
    if (m_reading) {
        auto *reading = new QLabel(QStringLiteral("Reading the drives…"));
        reading->setObjectName(QStringLiteral("readingDrives"));
        reading->setAlignment(Qt::AlignCenter);
        addToList(reading);
        layOutListNow();
        return;
    }

    QList<DriveCardData> cards;
    bool evaluationFailed = false;
    // One try for the whole loop: a single drive that throws replaces the whole list with one
    // empty box.
    try {
        for (const DriveData &drive : std::as_const(m_drives))
            cards.append(cardOfDrive(drive));
    } catch (const std::exception &failure) {
        qCWarning(lcScreens) << "a drive could not be evaluated:" << failure.what();
        evaluationFailed = true;
    }
    QList<QWidget *> built;
    for (qsizetype i = 0, first = evaluationFailed ? 0 : firstScreenCards(cards.size()); i < first; ++i)
        built.append(buildCard(cards.at(i)));
    showCards(cards, evaluationFailed, built);
}

qsizetype MyHomePage::firstScreenCards(qsizetype count) const
{
    // The window's height on a page not shown yet; the scroll area's once it is.
    const int shownHeight = isVisible() ? m_scroll->viewport()->height() : shell::kWindowSize.height();
    // Divides rounding up, so a card that is only partly in view counts. If a step were 100, a
    // height of 450 would give (450 + 99) / 100 = 5 cards, and a height of 0 none.
    const int step = DriveCard::kHeight + m_cards->spacing();
    return std::min(count, static_cast<qsizetype>((std::max(shownHeight, 0) + step - 1) / step));
}

// `built` must hold the cards of the first entries of `cards`, in the same order, because both are
// read with the same index.
void MyHomePage::showCards(const QList<DriveCardData> &cards, bool evaluationFailed, const QList<QWidget *> &built)
{
    if (evaluationFailed)
        addToList(emptyBox());
    if (m_readFailed)
        addToList(emptyBox());
    const qsizetype count = evaluationFailed ? 0 : cards.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i < built.size()) {
            addToList(built.at(i));
            continue;
        }
        auto *slot = new QWidget;
        slot->setObjectName(QStringLiteral("waitingCard"));
        // As high as a card, so the list keeps its length when the card takes this place.
        slot->setFixedHeight(DriveCard::kHeight);
        addToList(slot);
        // The entry keeps its own copy of the card data, as `cards` belongs to the caller and is
        // gone when the card is built.
        m_waiting.append({ slot, cards.at(i) });
    }

    layOutListNow();

    if (m_services.batteryPanel)
        m_battery->start(m_services.batteryPanel);
}

void MyHomePage::showDriveReadMessage()
{
    QStringList lines;
    const QString why = drivePassOutcomeText(m_outcome);
    // For a pass without rights there are two cases: with restartWithRights set the text stands
    // alone above the button, and without it the command is added to the text and the button stays
    // hidden.
    const bool wantsRights = m_outcome == DrivePassOutcome::NoRights;
    if (!why.isEmpty())
        lines.append(wantsRights && !m_services.restartWithRights
                ? why + QStringLiteral(" Run it as administrator: sudo zovrek")
                : why);
    if (!m_services.dataFolderNotice.isEmpty())
        lines.append(m_services.dataFolderNotice);
    m_message->setText(lines.join(QLatin1Char('\n')));
    m_message->setVisible(!lines.isEmpty());
    m_rightsButton->setVisible(wantsRights && m_services.restartWithRights);
}

// The null receiver delivers the pending layout requests of all objects, because the list's column
// and the scroll area around it each get their own.
void MyHomePage::layOutListNow()
{
    // On a page already on the screen the list and its scroll area take their new sizes
    // before the next picture, which would otherwise show the list squeezed into its old size.
    if (m_column->isVisible())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace screens
