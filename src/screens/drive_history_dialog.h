#pragma once

#include "history_graph.h"

#include <QDialog>
#include <QString>

class QBoxLayout;
class QPushButton;

namespace history {
class HistoryWriter;
}

namespace screens {

class AlertMutesPanel;

inline const QString kDriveHistoryTitle = QStringLiteral("Drive History");

// One drive's health and temperature over the last day, the last month or its whole
// history, with its alerts marked. The readings are fetched on the history's own thread, so
// a database held by another process never holds the window.
class DriveHistoryDialog : public QDialog {
    Q_OBJECT
public:
    enum class Range { Day, Month, Everything };

    DriveHistoryDialog(
        history::HistoryWriter &history, QString driveKey, const QString &driveName, QWidget *parent = nullptr);

    // Shows `range` (the dialog opens on the last day).
    void choose(Range range);
    Range range() const { return m_range; }
    HistoryGraph *graph() const { return m_graph; }
    QPushButton *rangeButton(Range range) const;
    // The drive's alerts, each with its time and a way to mute it or take the mute back.
    AlertMutesPanel *alerts() const { return m_alerts; }

Q_SIGNALS:
    // The graph shows the chosen range.
    void loaded();

private:
    void addAlertsSection(QBoxLayout *layout);

    history::HistoryWriter &m_history;
    QString m_driveKey;
    Range m_range = Range::Day;
    HistoryGraph *m_graph = nullptr;
    QList<QPushButton *> m_rangeButtons;
    AlertMutesPanel *m_alerts = nullptr;
};

// Opens the history of the drive of `driveKey` over `parent`'s window: what a card's history
// button and a click on an alert's notification show. The dialog goes when closed.
DriveHistoryDialog *openDriveHistory(
    history::HistoryWriter &history, const QString &driveKey, const QString &driveName, QWidget *parent);

} // namespace screens
