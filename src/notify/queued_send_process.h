#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

namespace notify {

// The sender's option that queues the window's own alerts (numbers apart by commas) first.
inline constexpr char kQueueOption[] = "--queue";

// The window's sender: `zovrek notify --send` as a process of its own, so that a server that
// is slow or never answers holds neither the window nor its readings. One at a time; a
// request while one runs starts another after it. Its error-log lines join the window's log.
// Nothing is started while no notify.conf this user can read is in force.
class QueuedSendProcess : public QObject {
    Q_OBJECT
public:
    explicit QueuedSendProcess(QString program, QObject *parent = nullptr);
    ~QueuedSendProcess() override;

    void run();
    // Alerts the window stored itself (the writing process queues those of the passes): the
    // next run's process queues them, then sends.
    void queue(const QList<qint64> &alertIds) { m_toQueue += alertIds; }
    bool running() const { return m_child != nullptr; }

Q_SIGNALS:
    void finished();

private:
    void childEnded();

    QString m_program;
    QProcess *m_child = nullptr;
    bool m_again = false;
    QList<qint64> m_toQueue;
};

} // namespace notify
