/*
 * Shows a drive's stored readings as a graph over a chosen range, with its self-tests and alerts
 * below. The constructor builds the widgets and then calls choose, as a click on a range button
 * does later. choose sends two callbacks to the history: the first fills a shared data object from
 * the store, the second hands it to the graph and emits loaded. The alerts panel reads the history
 * by itself and does not follow the chosen range.
 */
#include "drive_history_dialog.h"

#include "alert_mutes_panel.h"
#include "history/history_writer.h"
#include "self_test_section.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace screens {
namespace {

// 86,400,000 ms. The 64-bit type matters for the month: 30 days are 2,592,000,000 ms, more than a
// signed 32-bit integer holds.
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// The order must match the Range enum, since a text's index becomes its button's id and is cast
// back to a Range.
const QStringList &rangeTexts()
{
    static const QStringList texts { QStringLiteral("Last day"), QStringLiteral("Last month"),
        QStringLiteral("Everything") };
    return texts;
}

} // namespace

DriveHistoryDialog::DriveHistoryDialog(
    history::HistoryWriter &history, QString driveKey, const QString &driveName, QWidget *parent)
    : QDialog(parent)
    , m_history(history)
    , m_driveKey(std::move(driveKey))
{
    setObjectName(QStringLiteral("driveHistoryDialog"));
    setWindowTitle(kDriveHistoryTitle);
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(driveName);
    name->setObjectName(QStringLiteral("historyDriveName"));
    layout->addWidget(name);

    auto *row = new QHBoxLayout;
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < rangeTexts().size(); ++i) {
        auto *button = new QPushButton(rangeTexts().at(i));
        button->setObjectName(QStringLiteral("historyRangeButton"));
        button->setCheckable(true);
        // Otherwise a focused range button would take the Enter key from Close, the dialog's
        // default button.
        button->setAutoDefault(false);
        group->addButton(button, i);
        row->addWidget(button);
        m_rangeButtons.append(button);
    }
    row->addStretch();
    layout->addLayout(row);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { choose(static_cast<Range>(id)); });

    m_graph = new HistoryGraph;
    m_graph->setMinimumSize(m_graph->sizeHint());
    layout->addWidget(m_graph, 1);
    // From here on m_driveKey is used, as the parameter has been moved from. A null section is
    // left out.
    if (auto *selfTests = SelfTestSection::create(history, m_driveKey))
        layout->addWidget(selfTests);

    addAlertsSection(layout);

    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);

    // Comes last because it needs the range buttons, and its answer needs the graph.
    choose(Range::Day);
}

void DriveHistoryDialog::addAlertsSection(QBoxLayout *layout)
{
    // Every drive's alerts, whatever its health: a drive at 100 % has no issues dialog.
    auto *heading = new QLabel(QStringLiteral("Alerts"));
    heading->setObjectName(QStringLiteral("historyAlertsHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    m_alerts = new AlertMutesPanel(m_history, m_driveKey, AlertMutesPanel::Listing::EveryAlert);
    layout->addWidget(m_alerts);
}

QPushButton *DriveHistoryDialog::rangeButton(Range range) const
{
    // value returns null for an index outside the list, which choose tests for.
    return m_rangeButtons.value(static_cast<int>(range));
}

void DriveHistoryDialog::choose(Range range)
{
    m_range = range;
    // Checking a button in code does not emit idClicked, so this does not call choose again; the
    // exclusive group unchecks the previous button.
    if (QPushButton *button = rangeButton(range))
        button->setChecked(true);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 from = range == Range::Day ? now - kDayMs : range == Range::Month ? now - 30 * kDayMs : 0;
    auto data = std::make_shared<HistoryGraphData>();
    QPointer<DriveHistoryDialog> self(this);
    const QString key = m_driveKey;
    // The first callback captures copies and the shared data but no part of the dialog, so it can
    // run on the history's thread even after the dialog has closed.
    m_history.withStore(
        [data, key, range, from, now](history::HistoryStore &store) {
            data->from = from;
            data->to = now;
            if (range == Range::Everything) {
                const auto span = store.timeSpan(key);
                data->from = span ? span->first : now - kDayMs;
                // With a single reading at time T the span would be empty, so it is widened to T
                // until T + 1. A drive without readings gets the last day.
                data->to = span ? std::max(span->second, data->from + 1) : now;
            }
            data->points = store.graph(key, data->from, data->to);
            for (const history::StoredAlert &alert : store.alerts(key)) {
                if (alert.time >= data->from && alert.time <= data->to)
                    data->alertTimes.append(alert.time);
            }
        },
        [self, data, range] {
            // A later choice overtook this one, or the dialog was closed meanwhile.
            if (!self || self->m_range != range)
                return;
            self->m_graph->setData(*data);
            Q_EMIT self->loaded();
        });
}

DriveHistoryDialog *openDriveHistory(
    history::HistoryWriter &history, const QString &driveKey, const QString &driveName, QWidget *parent)
{
    auto *dialog = new DriveHistoryDialog(history, driveKey, driveName, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Modality has to be set before show to take effect. show returns at once, so the caller gets
    // the dialog while it is still open.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    return dialog;
}

} // namespace screens
