/*
 * Builds the drive page in one go: the constructor reads the drives, lays out the scrolling column
 * and calls redraw(), which evaluates and records the drives and adds their cards. Exceptions from
 * the read, from the evaluation and from building a single card are caught separately, and an
 * empty box takes the place of what failed. redraw() can run again at any time, as it empties the
 * card list first and works from the drives kept in m_drives.
 */
#include "my_home_page.h"

#include "app/api.h"
#include "drives/drive_evaluation.h"
#include "drives/drive_summary.h"
#include "screens_logging.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

Q_LOGGING_CATEGORY(lcScreens, "zovrek.screens")

namespace screens {

MyHomePage::MyHomePage(Api &api, shell::AppBarServices bar, HomePageServices services, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("myHomePage"));
    // Without readDrives the page comes up with no cards. A read that throws leaves m_drives empty
    // and sets the flag that redraw() looks at.
    if (m_services.readDrives) {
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
    layout->addWidget(new shell::UniversalAppBar(QStringLiteral("main data page"), std::move(bar)));

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("homeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_column->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    // Holds the cards alone, so redraw() can empty it and leave the battery panel in place.
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(6);
    column->addLayout(m_cards);
    m_battery = new BatteryPanel;
    column->addWidget(m_battery);
    column->addStretch();
    scroll->setWidget(m_column);
    layout->addWidget(scroll);

    // Last, because it fills m_cards and starts m_battery.
    redraw();
}

void MyHomePage::setWindowEffect()
{
    m_effect.effect = shell::WindowEffect::Effect::acrylic;
    update();
}

QWidget *MyHomePage::emptyBox() const
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("emptyBox"));
    return box;
}

QList<QWidget *> MyHomePage::cardSlots() const
{
    QList<QWidget *> found;
    for (int i = 0; i < m_cards->count(); ++i) {
        if (QWidget *widget = m_cards->itemAt(i)->widget())
            found.append(widget);
    }
    return found;
}

void MyHomePage::redraw()
{
    // takeAt() hands over the layout item, and the item does not own its widget, so both are
    // deleted.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }

    QList<DriveCardData> cards;
    // One drive that throws drops the whole list. If the second of three fails, the first is
    // already recorded in the Api, yet the page shows just one empty box.
    try {
        for (const DriveData &drive : std::as_const(m_drives)) {
            const DriveEvaluation evaluation = evaluateDrive(drive, m_api);
            const DriveSummary summary = summarizeDrive(drive.description);
            recordDrive(m_api, summary, healthText(evaluation.health.health), evaluation.temperature);
            cards.append({ summary.disk, summary.model, summary.size, summary.letters, evaluation.health.type,
                evaluation.health.health, evaluation.health.issues, evaluation.temperature, drive.verdict });
        }
    } catch (const std::exception &failure) {
        qCWarning(lcScreens) << "a drive could not be evaluated:" << failure.what();
        // Drops the cards gathered before the failure, so the loop below adds nothing next to the
        // box.
        cards.clear();
        m_cards->addWidget(emptyBox());
    }
    if (m_readFailed)
        m_cards->addWidget(emptyBox());
    for (const DriveCardData &card : std::as_const(cards)) {
        // Caught per card here, so one card that cannot be built leaves the others standing.
        try {
            m_cards->addWidget(new DriveCard(card));
        } catch (const std::exception &failure) {
            qCWarning(lcScreens) << "a drive card could not be built:" << failure.what();
            m_cards->addWidget(emptyBox());
        }
    }

    if (m_services.batteryPanel)
        m_battery->start(m_services.batteryPanel);
}

} // namespace screens
