/*
 * Keeps the latest self-test state of drives by serial number, starts and aborts tests, and
 * records how they end. watch, start and abort lead into poll, a coroutine that reads one drive
 * and, while a test runs, waits an interval and reads again. m_busy marks a request on its way,
 * and m_polling a drive that has its loop, so no drive gets two. The changed signal tells
 * listeners such as selfTestMark to fetch the state again, and finished writes a result to the
 * history and passes on its alert.
 */
#include "self_test_monitor.h"

#include "history/history_writer.h"
#include "history/self_test_of_drive.h"
#include "platform/next_emission.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QLabel>
#include <QTimer>

namespace screens {

SelfTestMonitor &SelfTestMonitor::instance()
{
    // Lives as long as the application: its coroutines outlast every window and dialog.
    static SelfTestMonitor *const monitor = new SelfTestMonitor;
    // The object is not deleted, which start and abort rely on: they hold a plain pointer to it
    // across their waits.
    return *monitor;
}

SelfTestMonitor::SelfTestMonitor()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ZOVREK_SELFTEST_POLL_MS", &ok);
    // Text that is not an integer, zero and negative numbers keep the default: "250" gives 250 ms,
    // while "0" leaves 60000 ms.
    if (ok && ms > 0)
        m_interval = std::chrono::milliseconds(ms);
}

// No value means that nothing was read or started for this serial yet, which is different from a
// reading that says idle.
std::optional<SelfTestStatus> SelfTestMonitor::status(const QString &serial) const
{
    const auto found = m_status.constFind(serial);
    if (found == m_status.constEnd())
        return std::nullopt;
    return *found;
}

// Also true between an accepted start and the first reading, because start enters InProgress
// itself.
bool SelfTestMonitor::isRunning(const QString &serial) const
{
    const auto found = m_status.constFind(serial);
    return found != m_status.constEnd() && found->state == SelfTestStatus::State::InProgress;
}

void SelfTestMonitor::watch(const history::DriveIdentity &drive, history::HistoryWriter *history)
{
    if (drive.serial.isEmpty() || m_polling.contains(drive.serial))
        return;
    // poll adds the serial to m_polling before its first wait, so a second watch straight after
    // this one stops at the check above.
    poll(drive, history);
}

// The serial stays in m_busy until the request is answered; another start or abort for it in the
// meantime is dropped without a signal.
void SelfTestMonitor::start(const history::DriveIdentity &drive, SelfTestKind kind, history::HistoryWriter *history)
{
    if (drive.serial.isEmpty() || m_busy.contains(drive.serial))
        return;
    m_busy.insert(drive.serial);
    Q_EMIT changed(drive.serial);
    QPointer<history::HistoryWriter> writer(history);
    // The lambda captures nothing and gets everything as parameters: the closure is gone at the
    // end of this statement, while parameters are copied into the coroutine's frame and survive
    // the wait.
    [](SelfTestMonitor *self, history::DriveIdentity drive, SelfTestKind kind,
        QPointer<history::HistoryWriter> writer) -> QCoro::Task<> {
        QFuture<std::optional<QString>> starting = startSelfTestInBackground(drive.serial, kind);
        const std::optional<QString> refused = co_await starting;
        // Cleared before the signals go out, so that a slot asking isBusy gets the new answer.
        self->m_busy.remove(drive.serial);
        if (refused) {
            Q_EMIT self->changed(drive.serial);
            Q_EMIT self->refused(drive.serial, *refused);
            co_return;
        }
        // Shown running at once; the poll that follows brings the drive's own figure.
        SelfTestStatus &status = self->m_status[drive.serial];
        // The log as last read, before this test can add to it; poll compares with it to tell an
        // old entry from the new result.
        self->m_logAtStart.insert(drive.serial, status.log);
        status.state = SelfTestStatus::State::InProgress;
        status.runningKind = static_cast<int>(kind);
        status.percentRemaining.reset();
        Q_EMIT self->changed(drive.serial);
        // A loop already running for this drive picks up the new test at its next reading.
        if (!self->m_polling.contains(drive.serial))
            self->poll(drive, writer);
    }(this, drive, kind, writer);
}

// Works like start but leaves m_status alone: the running state ends with a reading of the drive,
// not with the accepted request.
void SelfTestMonitor::abort(const history::DriveIdentity &drive, history::HistoryWriter *history)
{
    if (drive.serial.isEmpty() || m_busy.contains(drive.serial))
        return;
    m_busy.insert(drive.serial);
    Q_EMIT changed(drive.serial);
    QPointer<history::HistoryWriter> writer(history);
    [](SelfTestMonitor *self, history::DriveIdentity drive, QPointer<history::HistoryWriter> writer) -> QCoro::Task<> {
        QFuture<std::optional<QString>> aborting = abortSelfTestInBackground(drive.serial);
        const std::optional<QString> refused = co_await aborting;
        self->m_busy.remove(drive.serial);
        Q_EMIT self->changed(drive.serial);
        if (refused) {
            Q_EMIT self->refused(drive.serial, *refused);
            co_return;
        }
        // The running poll sees the end at its next turn; without one, a reading now records it.
        if (!self->m_polling.contains(drive.serial))
            self->poll(drive, writer);
    }(this, drive, writer);
}

// Runs until the drive is neither testing nor asleep in the middle of a test. The writer is held
// by a QPointer because a test can outlast it; finished then gets null and records nothing.
QCoro::Task<> SelfTestMonitor::poll(history::DriveIdentity drive, QPointer<history::HistoryWriter> history)
{
    m_polling.insert(drive.serial);
    // Already true after start, so a test that ends before the first reading is still recorded.
    bool sawRunning = isRunning(drive.serial);
    int pollsWithTheOldLog = 0;
    for (;;) {
        QFuture<SelfTestStatus> reading = selfTestStatusInBackground(drive.serial, DriveWake::LeaveAsleep);
        const SelfTestStatus now = co_await reading;
        // Right after a start the drive may still show its old log: not the end of the new test.
        const auto atStart = m_logAtStart.constFind(drive.serial);
        // Up to four idle readings with the unchanged log are put down to the drive lagging: the
        // counter goes 1, 2, 3, 4, each followed by a wait, about four minutes at the default
        // interval. At the fifth, 5 < 5 fails and the idle state is accepted, but oldLog below
        // keeps the old entry from being recorded.
        if (now.state == SelfTestStatus::State::Idle && atStart != m_logAtStart.constEnd()
            && sameSelfTestLog(now.log, *atStart) && ++pollsWithTheOldLog < 5) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(m_interval);
            co_await platform::NextEmission(
                timer, &QTimer::timeout, [] { return false; }, Qt::DirectConnection);
            continue;
        }
        // Worked out before the removal below, after which atStart must not be used.
        const bool oldLog = atStart != m_logAtStart.constEnd() && sameSelfTestLog(now.log, *atStart);
        if (now.state != SelfTestStatus::State::InProgress)
            m_logAtStart.remove(drive.serial);
        // A sleeping disk is not testing: it keeps what was read of it before.
        if (now.state != SelfTestStatus::State::Asleep || !m_status.contains(drive.serial))
            m_status.insert(drive.serial, now);
        Q_EMIT changed(drive.serial);
        if (now.state == SelfTestStatus::State::InProgress) {
            sawRunning = true;
        } else if (now.state != SelfTestStatus::State::Asleep) {
            // Without a test seen running, the first log entry is an earlier result and is not
            // recorded again.
            if (sawRunning && now.state == SelfTestStatus::State::Idle && !now.log.isEmpty() && !oldLog)
                finished(drive, now.log.constFirst(), history);
            break;
        } else if (!sawRunning) {
            // Asleep with no test seen running leaves nothing to wait for. After a running test
            // the loop goes on and asks again at the interval.
            break;
        }
        QTimer timer;
        timer.setSingleShot(true);
        // m_interval is read at each wait, so setInterval takes effect from the next one.
        timer.start(m_interval);
        co_await platform::NextEmission(
            timer, &QTimer::timeout, [] { return false; }, Qt::DirectConnection);
    }
    // From here on watch, start or abort can open a new loop for this drive.
    m_polling.remove(drive.serial);
}

void SelfTestMonitor::finished(
    const history::DriveIdentity &drive, const SelfTestLogEntry &entry, history::HistoryWriter *history)
{
    if (!history)
        return;
    const history::SelfTestRecord test = history::selfTestRecordOf(drive, entry, QDateTime::currentMSecsSinceEpoch());
    // Shared by the two functions given to withStore: the first puts the stored alert in, the
    // second reads it. It stays empty when the test raised none.
    auto alert = std::make_shared<std::optional<history::StoredAlert>>();
    const QString serial = drive.serial;
    QPointer<history::HistoryWriter> writer(history);
    history->withStore(
        [test, alert](history::HistoryStore &store) {
            *alert = store.recordSelfTest(test).alert;
            // Shown here and now: marked so that no later pass shows it again.
            if (*alert)
                store.markNotified({ (*alert)->id });
        },
        [this, writer, alert, serial] {
            if (*alert)
                Q_EMIT alertStored((*alert)->id);
            // The writer may be gone by now or have no notify function; alertStored has gone out
            // regardless, and recorded follows with or without an alert.
            if (*alert && writer && writer->notify())
                writer->notify()({ { (*alert)->id, (*alert)->alert.kind, (*alert)->driveKey, (*alert)->model,
                    (*alert)->alert.text } });
            Q_EMIT recorded(serial);
        });
}

QLabel *selfTestMark(const QString &driveKey)
{
    const QString serial = history::identityOfKey(driveKey).serial;
    if (serial.isEmpty())
        return nullptr;
    auto *mark = new QLabel;
    mark->setObjectName(QStringLiteral("selfTestMark"));
    mark->setAlignment(Qt::AlignCenter);
    mark->setToolTip(QStringLiteral("The drive is testing itself"));
    auto update = [mark, serial] {
        const SelfTestMonitor &monitor = SelfTestMonitor::instance();
        const std::optional<SelfTestStatus> status = monitor.status(serial);
        const bool running = status && status->state == SelfTestStatus::State::InProgress;
        // The drive counts down and the mark counts up: 60 remaining shows as 40%. Without a
        // figure, as right after a start, the text has no number.
        mark->setText(running && status->percentRemaining
                ? QStringLiteral("\u23F3 Self-test %1%").arg(100 - *status->percentRemaining)
                : QStringLiteral("\u23F3 Self-test"));
        mark->setVisible(running);
    };
    // The signal tells of later changes, so a state that is already known is applied here.
    update();
    // With the label as context object the connection ends when the label is deleted, so update
    // does not run on a dangling pointer.
    QObject::connect(
        &SelfTestMonitor::instance(), &SelfTestMonitor::changed, mark, [update, serial](const QString &which) {
            if (which == serial)
                update();
        });
    return mark;
}

} // namespace screens
