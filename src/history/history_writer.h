#pragma once

#include "drives/drive_data.h"
#include "history_store.h"

#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <functional>

namespace history {

// The window's way into History.db: every drive pass is written on a thread of its own, so a
// lock held by another process (a scheduled collect) or a slow disk never holds the window.
// Passes taken before start() wait, so the database is opened after the first page is drawn.
// Alerts not yet shown (this run's and those a collect raised) are marked shown and then
// handed to `notify` on the object's own thread: each is shown at most once, also across runs.
class HistoryWriter : public QObject {
    Q_OBJECT
public:
    explicit HistoryWriter(QString path, QObject *parent = nullptr);
    ~HistoryWriter() override;

    void setNotify(std::function<void(const QStringList &texts)> notify) { m_notify = std::move(notify); }
    void take(const QList<DriveData> &drives);
    void start();
    // Runs `job` with the store on the writer's thread, then `done` on this object's thread.
    void withStore(std::function<void(HistoryStore &)> job, std::function<void()> done = {});
    // Waits for every queued write (tests, and the end of the program).
    void waitForDone();

private:
    void write(QList<Reading> readings);

    QString m_path;
    bool m_started = false;
    QList<QList<Reading>> m_waiting;
    std::function<void(const QStringList &)> m_notify;
    QThreadPool m_pool;
};

} // namespace history
