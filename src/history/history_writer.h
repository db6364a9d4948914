#pragma once

#include "drives/drive_data.h"
#include "history_store.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <functional>

class QProcess;

namespace history {

// The program's hidden command that writes one pass (readingsToJson on standard input) and
// prints the alerts to show, one per line; on failure it says why on standard error, after
// kRecordFailurePrefix. With kLeaveUnshownOption each line is unshownAlertLine().
inline constexpr char kRecordCommand[] = "record-history";
inline constexpr char kRecordFailurePrefix[] = "zovrek: record-history: ";
inline constexpr char kLeaveUnshownOption[] = "--leave-unshown";
inline constexpr char kShownOption[] = "--shown";
// Its exit code when the pass may well be written later (a lock held past the busy time-out,
// a full disk): the window keeps the pass and sends it again before its next one.
inline constexpr int kRecordLaterExitCode = 75;

// An alert not yet shown, as the window hands it on: its text and the drive it is about.
struct UnshownAlert {
    qint64 id = 0;
    QString kind;
    QString driveKey;
    QString driveName;
    QString text;
    bool operator==(const UnshownAlert &) const = default;
};

// One line of record-history's answer with kLeaveUnshownOption: the fields apart by tabs,
// the drive's key and name percent-encoded, so no text of a drive can move a field. Pure.
QString unshownAlertLine(const UnshownAlert &alert);
// The alert of such a line; a line of another shape is a text of its own, about no drive. Pure.
UnshownAlert unshownAlertOfLine(const QString &line);
// The notifications of alerts that arrive together, worst first: each alert, or, past three,
// one that counts them (notificationTexts) and is about the worst one's drive. Pure.
QList<UnshownAlert> alertNotifications(const QList<UnshownAlert> &worstFirst);
// The texts of `alerts`, in their order. Pure.
QStringList alertTexts(const QList<UnshownAlert> &alerts);

// The window's way into History.db. Each drive pass is written by a short-lived process of
// the program itself (`zovrek record-history`), so SQLite is never loaded into the window for
// its writes, and a lock held by another process (a scheduled collect) or a slow disk never
// holds the window. One process at a time: passes are written in the order they were taken.
// Passes taken before start() wait, so the database is opened after the first page is drawn.
// Alerts not yet shown (this run's and those a collect raised) are handed to `notify`, the
// worst first, and marked shown by the next process only after that: each is shown once, also
// across runs, and none is marked shown while nothing can show it (`canNotify` false).
class HistoryWriter : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultChildTimeout { 60000 };
    // At most this many passes wait for a locked or full database; the oldest go first.
    static constexpr int kKeptPasses = 24;
    // How long the end of the program waits for the pass being written and those queued.
    static constexpr std::chrono::milliseconds kEndWait { 10000 };

    explicit HistoryWriter(QString path, QObject *parent = nullptr);
    // Waits up to kEndWait for the passes still to be written; one that takes longer is stopped.
    ~HistoryWriter() override;

    using Notify = std::function<void(const QList<UnshownAlert> &worstFirst)>;
    void setNotify(Notify notify) { m_notify = std::move(notify); }
    // Whether a notification can be given now; unset: always.
    void setCanNotify(std::function<bool()> canNotify) { m_canNotify = std::move(canNotify); }
    const Notify &notify() const { return m_notify; }
    void take(const QList<DriveData> &drives);
    void start();
    // Runs `job` with the store on the writer's thread, then `done` on this object's thread.
    // The dialogs use it on the user's request, so Qt SQL is loaded only then.
    void withStore(std::function<void(HistoryStore &)> job, std::function<void()> done = {});
    // Waits for every queued write and job (tests).
    void waitForDone();

    // The program that writes each pass: zovrek (zovrek.exe on Windows) in the program's folder.
    static QString defaultProgram();
    void setProgram(QString program) { m_program = std::move(program); }
    // A writing process that takes longer is stopped, with one line in the error log.
    void setChildTimeout(std::chrono::milliseconds timeout) { m_childTimeout = timeout; }

private:
    void enqueue(const QList<Reading> &readings);
    void runNext();
    // The end of the running process: its alerts handed on, its failure logged, the next begun.
    void childFinished(QProcess *child, const QString &failure);
    // Kills the running process, with `why` in the error log, and begins the next.
    void stopChild(QProcess *child, const QString &why);
    QString timeoutText() const;
    // Waits until nothing is queued or running, or `deadline` passes; true when nothing is.
    bool drain(QDeadlineTimer deadline);

    QString m_path;
    QString m_program;
    std::chrono::milliseconds m_childTimeout = kDefaultChildTimeout;
    bool m_started = false;
    bool m_ending = false;
    QList<QByteArray> m_queue; // each pass as the JSON its process reads
    QList<QByteArray> m_kept; // passes that could not be written yet, sent before the next pass
    QProcess *m_child = nullptr;
    QByteArray m_childPass;
    QDeadlineTimer m_childDeadline;
    QTimer m_childTimer;
    Notify m_notify;
    std::function<bool()> m_canNotify;
    // Alerts whose notification was given, to be marked shown by the next process; those the
    // running process marks.
    QList<qint64> m_shownToMark;
    QList<qint64> m_shownMarking;
    QThreadPool m_pool;
};

} // namespace history
