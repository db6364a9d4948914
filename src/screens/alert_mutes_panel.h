#pragma once

#include "history/alert_rules.h"

#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace history {
class HistoryWriter;
struct StoredAlert;
struct StoredMute;
} // namespace history

namespace screens {

// The part of the issues dialog about one drive's alerts: each attribute whose latest alert is
// not muted can be muted until its value changes ("Mute"), and each mute is listed with a way
// to take it back ("Unmute"). Read and written on the history's own thread.
class AlertMutesPanel : public QWidget {
    Q_OBJECT
public:
    // LatestPerAttribute: each attribute's latest unmuted alert (the issues dialog).
    // EveryAlert: every stored alert with its time, newest first (the history dialog); the
    // latest of each unmuted attribute can be muted.
    enum class Listing { LatestPerAttribute, EveryAlert };

    AlertMutesPanel(history::HistoryWriter &history, QString driveKey, QWidget *parent = nullptr);
    AlertMutesPanel(history::HistoryWriter &history, QString driveKey, Listing listing, QWidget *parent = nullptr);

    void reload();
    void mute(const history::Alert &alert);
    void unmute(const QString &attribute);

Q_SIGNALS:
    // The panel shows the stored alerts and mutes as they are now.
    void loaded();

private:
    void show(const QList<history::StoredAlert> &alerts, const QList<history::StoredMute> &mutes);

    history::HistoryWriter &m_history;
    QString m_driveKey;
    Listing m_listing = Listing::LatestPerAttribute;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace screens
