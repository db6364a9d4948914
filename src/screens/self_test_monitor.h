#pragma once

#include "drives/drive_self_tests.h"
#include "history/history_reading.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <optional>

class QLabel;

namespace history {
class HistoryWriter;
}

namespace screens {

// The window's watch over the drives' self-tests, kept while a dialog comes and goes: a
// test runs for minutes or hours after its dialog is closed, its card shows a mark all that
// time, and its end is kept in the history and, when it failed, told as an alert. Every
// smartctl run happens on a pool thread; a running test is polled at most once per interval
// and never so that a sleeping disk is spun up.
class SelfTestMonitor : public QObject {
    Q_OBJECT
public:
    // Once a minute: the drives count down in whole tenths of tests that take minutes.
    static constexpr std::chrono::milliseconds kDefaultInterval { 60000 };

    static SelfTestMonitor &instance();

    // ZOVREK_SELFTEST_POLL_MS, else kDefaultInterval.
    std::chrono::milliseconds interval() const { return m_interval; }
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }

    // Reads the drive's state once now (a dialog opened) and, while a test runs, every interval.
    void watch(const history::DriveIdentity &drive, history::HistoryWriter *history);
    void start(const history::DriveIdentity &drive, SelfTestKind kind, history::HistoryWriter *history);
    void abort(const history::DriveIdentity &drive, history::HistoryWriter *history);

    // The latest state read of the drive with this serial number.
    std::optional<SelfTestStatus> status(const QString &serial) const;
    bool isRunning(const QString &serial) const;
    // A start or an abort of this drive is on its way.
    bool isBusy(const QString &serial) const { return m_busy.contains(serial); }

Q_SIGNALS:
    void changed(const QString &serial);
    void refused(const QString &serial, const QString &why);
    // A finished test was kept in the history.
    void recorded(const QString &serial);
    // A failed test's alert was stored by the window itself, before it is shown: whoever sends
    // alerts beyond the tray queues it (the passes' alerts are queued by their writing process).
    void alertStored(qint64 alertId);

private:
    SelfTestMonitor();
    QCoro::Task<> poll(history::DriveIdentity drive, QPointer<history::HistoryWriter> history);
    void finished(const history::DriveIdentity &drive, const SelfTestLogEntry &entry, history::HistoryWriter *history);

    std::chrono::milliseconds m_interval = kDefaultInterval;
    QHash<QString, SelfTestStatus> m_status;
    QSet<QString> m_polling;
    QSet<QString> m_busy;
    // The log each drive showed when a test was started on it, until the test's entry comes.
    QHash<QString, QList<SelfTestLogEntry>> m_logAtStart;
};

// The small mark a drive's card shows while its drive tests itself ("Self-test 40%"), hidden
// otherwise; null for a drive that tells no serial number.
QLabel *selfTestMark(const QString &driveKey);

} // namespace screens
