/*
 * Lists one drive's alerts and mutes as rows of text, with buttons to mute or unmute an attribute.
 * Rows are never edited in place: a button writes to the history store, then reload() reads both
 * lists again and show() rebuilds everything from them. Store work goes through withStore() in two
 * steps, the first using the store and the second touching the panel.
 */
#include "alert_mutes_panel.h"

#include "history/history_writer.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <memory>

namespace screens {

AlertMutesPanel::AlertMutesPanel(history::HistoryWriter &history, QString driveKey, QWidget *parent)
    : AlertMutesPanel(history, std::move(driveKey), Listing::LatestPerAttribute, parent)
{
}

AlertMutesPanel::AlertMutesPanel(history::HistoryWriter &history, QString driveKey, Listing listing, QWidget *parent)
    : QWidget(parent)
    , m_history(history)
    , m_driveKey(std::move(driveKey))
    , m_listing(listing)
{
    setObjectName(QStringLiteral("alertMutesPanel"));
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 6, 0, 0);
    reload();
}

void AlertMutesPanel::reload()
{
    struct Found {
        QList<history::StoredAlert> alerts;
        QList<history::StoredMute> mutes;
    };
    // Shared by both callbacks: the first fills it, the second reads it, and it must outlive this
    // function.
    auto found = std::make_shared<Found>();
    // Turns null when the panel is destroyed, so a late result is dropped. The store callback uses
    // only the copied key, never the panel.
    QPointer<AlertMutesPanel> self(this);
    const QString key = m_driveKey;
    m_history.withStore(
        [found, key](history::HistoryStore &store) {
            found->alerts = store.alerts(key);
            found->mutes = store.mutes(key);
        },
        [self, found] {
            if (self)
                self->show(found->alerts, found->mutes);
        });
}

void AlertMutesPanel::mute(const history::Alert &alert)
{
    const QString key = m_driveKey;
    // The mute records the alert's muteValue along with the attribute, and that value is what the
    // "Muted until it changes" row shows.
    const history::Mute mute { alert.attribute, alert.muteValue };
    QPointer<AlertMutesPanel> self(this);
    m_history.withStore([key, mute](history::HistoryStore &store) { store.mute(key, mute); },
        [self] {
            if (self)
                self->reload();
        });
}

void AlertMutesPanel::unmute(const QString &attribute)
{
    const QString key = m_driveKey;
    QPointer<AlertMutesPanel> self(this);
    m_history.withStore([key, attribute](history::HistoryStore &store) { store.unmute(key, attribute); },
        [self] {
            if (self)
                self->reload();
        });
}

// Fills the rows only; despite sharing a name with QWidget::show(), it does not make the panel
// visible.
void AlertMutesPanel::show(const QList<history::StoredAlert> &alerts, const QList<history::StoredMute> &mutes)
{
    // takeAt() hands over the layout item, which is deleted at once. Its widget waits for the
    // event loop, so a button stays alive if the rebuild is reached from its own click.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // An empty button text makes a plain text row, and the action is then ignored.
    auto addRow = [this](const QString &text, const QString &button, const QString &name, auto action) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(text);
        label->setObjectName(QStringLiteral("alertText"));
        label->setWordWrap(true);
        layout->addWidget(label, 1);
        if (!button.isEmpty()) {
            auto *press = new QPushButton(button);
            press->setObjectName(name);
            // Inside a dialog, push buttons are auto-default, and Enter could otherwise press one.
            press->setAutoDefault(false);
            connect(press, &QPushButton::clicked, this, action);
            layout->addWidget(press);
        }
        m_rows->addWidget(row);
    };
    auto timeText = [](qint64 ms) {
        return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms), QStringLiteral("yyyy-MM-dd HH:mm"));
    };

    QSet<QString> muted;
    for (const history::StoredMute &mute : mutes)
        muted.insert(mute.mute.attribute);
    // Attributes that already have a Mute button. With two alerts for one unmuted attribute, the
    // first gets the button and the second does not. Nothing sorts here, so the store must deliver
    // the newest first.
    QSet<QString> listed;
    // Newest first: each attribute's latest alert is the one a mute holds on to.
    for (const history::StoredAlert &stored : alerts) {
        const history::Alert alert = stored.alert;
        const bool canMute
            = !alert.attribute.isEmpty() && !muted.contains(alert.attribute) && !listed.contains(alert.attribute);
        if (m_listing == Listing::EveryAlert) {
            const QString text = timeText(stored.time) + QStringLiteral("  ") + alert.text;
            if (canMute) {
                listed.insert(alert.attribute);
                addRow(text, QStringLiteral("Mute"), QStringLiteral("muteButton"), [this, alert] { mute(alert); });
            } else {
                addRow(text, QString(), QString(), [] {});
            }
            continue;
        }
        // The shorter listing drops whatever cannot be muted: alerts without an attribute, muted
        // attributes and older repeats.
        if (!canMute)
            continue;
        listed.insert(alert.attribute);
        addRow(alert.text, QStringLiteral("Mute"), QStringLiteral("muteButton"), [this, alert] { mute(alert); });
    }
    if (m_listing == Listing::EveryAlert && alerts.isEmpty())
        addRow(QStringLiteral("No alerts."), QString(), QString(), [] {});
    for (const history::StoredMute &mute : mutes) {
        // Copied because the button's action runs long after this loop has ended.
        const QString attribute = mute.mute.attribute;
        addRow(QStringLiteral("Muted until it changes: %1 at %2").arg(attribute, mute.mute.value),
            QStringLiteral("Unmute"), QStringLiteral("unmuteButton"), [this, attribute] { unmute(attribute); });
    }
    Q_EMIT loaded();
}

} // namespace screens
