/*
 * Turns one drive's data into a card of two cells and opens the dialogs behind it. The free
 * functions choose the heart and build the texts; the constructor stores the chosen look and lays
 * out the widgets once, so changed data needs a new card. The stored look then decides whether
 * clickHealth opens the issues dialog, and m_history decides whether anything from the history is
 * offered. The heart helpers also serve other panels that draw a HealthLook.
 */
#include "drive_card.h"

#include "alert_mutes_panel.h"
#include "drive_history_dialog.h"
#include "drives/health.h"
#include "self_test_monitor.h"
#include "shell/elided_label.h"
#include "shell/message_dialog.h"
#include "shell/rounded_cell.h"
#include "shell/svg_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace screens {

QColor heartColor(HeartColor color)
{
    switch (color) {
    case HeartColor::Green:
        return QColor(0x4c, 0xaf, 0x50);
    case HeartColor::Yellow:
        return QColor(0xff, 0xeb, 0x3b);
    case HeartColor::Red:
        break;
    }
    // Red leaves the switch to end here, so a value outside the enum is also drawn red.
    return QColor(0xf4, 0x43, 0x36);
}

QString heartIconName(Heart heart)
{
    return heart == Heart::Filled ? QStringLiteral("heart") : QStringLiteral("heart_broken");
}

// The type must match "Nvme SSD" exactly, case included; any other spelling takes the stricter
// rule at the end. The limits are exclusive: an NVMe drive at 90.0 is already yellow and one at
// 80.0 red. For other types 99.9 is red, and the summary in issues is used only at 100.
HealthLook driveHealthLook(const QString &type, double health, const QString &issues)
{
    if (type == QLatin1String("Nvme SSD")) {
        if (health == 100.0)
            return { Heart::Filled, HeartColor::Green, QStringLiteral("There is some issues with your drive."), false };
        if (health > 90.0)
            return { Heart::Filled, HeartColor::Green, kIssuesHoverText, true };
        if (health > 80.0)
            return { Heart::Broken, HeartColor::Yellow, kIssuesHoverText, true };
        return { Heart::Broken, HeartColor::Red, kIssuesHoverText, true };
    }
    if (health == 100.0)
        return { Heart::Filled, HeartColor::Green, issues, false };
    return { Heart::Broken, HeartColor::Red, kIssuesHoverText, true };
}

// For display only: 87.5 becomes "88%" and 99.6 becomes "100%", while driveHealthLook judges the
// unrounded value.
QString healthPercentText(double health)
{
    return QString::number(static_cast<qint64>(std::floor(health + 0.5))) + QLatin1Char('%');
}

// A text that is not an integer, such as "41.5" or an empty one, clears the flag and gives an
// empty label, as do "0" and "-5"; "41" gives "41°".
QString temperatureText(const QString &temperature)
{
    bool whole = false;
    const int degrees = temperature.toInt(&whole);
    return whole && degrees > 0 ? temperature + QStringLiteral("°") : QString();
}

// For an NVMe drive at 87.5 and 41 degrees the first two lines read "The Nvme SSD drive is at
// 87.5%" and "The drive Temperature is 41°"; the summary follows on the next line.
QString issuesText(const QString &type, double health, const QString &temperature, const QString &issues)
{
    return QStringLiteral("The ") + type + QStringLiteral(" drive is at ") + healthText(health)
        + QStringLiteral("%\nThe drive Temperature is ") + temperature + QStringLiteral("°\n") + issues;
}

// The parameter hides the function of the same name in this body, so the caller passes the
// finished text.
QString issuesDialogText(const DriveVerdict &verdict, const QString &issuesText)
{
    return verdictLine(verdict) + QLatin1Char('\n') + issuesText;
}

// A reason for missing data overrides the health figure: the look becomes a yellow broken heart
// that opens no dialog. Without a history key the writer is dropped here, so the later tests of
// m_history cover both a missing writer and a missing key. The card does not own the writer, which
// must outlive it.
DriveCard::DriveCard(const DriveCardData &data, QWidget *parent, history::HistoryWriter *history)
    : QFrame(parent)
    , m_data(data)
    , m_look(data.noDataReason.isEmpty() ? driveHealthLook(data.type, data.health, data.issues)
                                         : HealthLook { Heart::Broken, HeartColor::Yellow,
                                             kNoSmartDataText + QStringLiteral(": ") + data.noDataReason, false })
    , m_history(data.historyKey.isEmpty() ? nullptr : history)
{
    setObjectName(QStringLiteral("driveCard"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto *left = new shell::RoundedCell;
    left->setObjectName(QStringLiteral("driveCell"));
    left->setToolTip(QStringLiteral("Logical Disk: ") + data.disk + QStringLiteral("\nSize: ") + data.size);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    // The names sit in the cell itself: a long model name is cut to one line with the whole
    // name on hover, so the history button stays in sight at every scale and no scroll area
    // inside the card takes the page's wheel.
    auto *namesLayout = new QVBoxLayout;
    namesLayout->setContentsMargins(6, 4, 6, 4);
    namesLayout->setSpacing(2);
    auto *model = new shell::ElidedLabel(data.model);
    model->setObjectName(QStringLiteral("modelLabel"));
    QFont bold = model->font();
    bold.setBold(true);
    model->setFont(bold);
    auto *letters = new shell::ElidedLabel(QStringLiteral("DriveLetter:") + data.letters);
    letters->setObjectName(QStringLiteral("lettersLabel"));
    namesLayout->addWidget(model);
    namesLayout->addWidget(letters);
    if (m_history) {
        auto *historyButton = new QToolButton;
        historyButton->setObjectName(QStringLiteral("historyButton"));
        historyButton->setText(QStringLiteral("History"));
        historyButton->setToolTip(QStringLiteral("Health and temperature over time"));
        historyButton->setAutoRaise(true);
        historyButton->setCursor(Qt::PointingHandCursor);
        connect(historyButton, &QToolButton::clicked, this, [this] { openHistory(); });
        namesLayout->addWidget(historyButton, 0, Qt::AlignLeft);
    }
    namesLayout->addStretch();
    // The names and the button get the cell as their parent only here, when their layout joins the
    // cell's own.
    leftLayout->addLayout(namesLayout);

    auto *right = new shell::RoundedCell;
    right->setObjectName(QStringLiteral("driveCell"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 4, 4, 4);
    rightLayout->setSpacing(0);
    auto *health = new QToolButton;
    health->setObjectName(QStringLiteral("healthButton"));
    health->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    health->setAutoRaise(true);
    health->setIcon(shell::svgIcon(heartIconName(m_look.heart), heartColor(m_look.color)));
    health->setIconSize(QSize(24, 24));
    health->setText(data.noDataReason.isEmpty() ? healthPercentText(data.health) : kNoSmartDataText);
    health->setToolTip(m_look.hoverText);
    // The figure is drawn large; the longer no-data text at that size would widen its cell
    // past its neighbour's and break the column of cards.
    if (data.noDataReason.isEmpty()) {
        QFont large = health->font();
        large.setPointSizeF(large.pointSizeF() * 1.3);
        health->setFont(large);
    }
    if (m_look.opensIssues)
        health->setCursor(Qt::PointingHandCursor);
    // Connected whatever the look; clickHealth itself returns early when there is no dialog, and
    // only the cursor above differs.
    connect(health, &QToolButton::clicked, this, &DriveCard::clickHealth);
    auto *temperature = new QLabel(temperatureText(data.temperature));
    temperature->setObjectName(QStringLiteral("temperatureLabel"));
    temperature->setAlignment(Qt::AlignCenter);
    rightLayout->addStretch();
    // The drive's verdict is tested apart from the health figure, so the mark can stand above a
    // green heart or above the no-data text.
    if (data.verdict.reportsFailing()) {
        auto *mark = new QLabel(kFailingMarkText);
        mark->setObjectName(QStringLiteral("failingMark"));
        mark->setAlignment(Qt::AlignCenter);
        mark->setToolTip(verdictLine(data.verdict));
        QFont markFont = mark->font();
        markFont.setBold(true);
        mark->setFont(markFont);
        mark->setStyleSheet(QStringLiteral("color: #f44336;"));
        rightLayout->addWidget(mark);
    }
    // A null mark adds no row, and without a history none is asked for.
    if (QLabel *selfTest = m_history ? selfTestMark(data.historyKey) : nullptr)
        rightLayout->addWidget(selfTest);
    rightLayout->addWidget(health, 0, Qt::AlignHCenter);
    rightLayout->addWidget(temperature);
    rightLayout->addStretch();

    row->addWidget(left, 1);
    row->addWidget(right, 1);
}

shell::MessageDialog *DriveCard::clickHealth()
{
    if (!m_look.opensIssues)
        return nullptr;
    auto *dialog = shell::MessageDialog::show(this, kIssuesDialogTitle,
        issuesDialogText(m_data.verdict, issuesText(m_data.type, m_data.health, m_data.temperature, m_data.issues)),
        { QStringLiteral("Close") }, {}, shell::MessageDialog::Text::Selectable);
    // Inserting at count minus one puts the panel before the last item: with 3 items it goes in at
    // index 2. The dialog becomes its parent and deletes it. If the layout is not a box layout,
    // the dialog opens without the panel.
    if (m_history) {
        // Above the button row: the drive's alerts to mute and the mutes to take back.
        if (auto *layout = qobject_cast<QBoxLayout *>(dialog->layout()))
            layout->insertWidget(layout->count() - 1, new AlertMutesPanel(*m_history, m_data.historyKey));
    }
    return dialog;
}

// The dialog is a child of this card and also deletes itself when closed, so a caller should not
// hold the returned pointer beyond either event.
DriveHistoryDialog *DriveCard::openHistory()
{
    if (!m_history)
        return nullptr;
    return openDriveHistory(*m_history, m_data.historyKey, m_data.model, this);
}

} // namespace screens
