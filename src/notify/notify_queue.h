#pragma once

#include "alert_message.h"

#include <QList>
#include <QString>

namespace notify {

// The deliveries that wait in History.db's notify_queue: one row per alert and target, kept
// until the target took it. A sender claims a row before it sends, so two runs side by side
// (the window's and a scheduled collect) never send the same row twice; a claim of a run
// that died runs out after kClaimMs. One object per thread, on its own named connection; the
// history store has brought the file's schema up first.
class NotifyQueue {
public:
    static constexpr qint64 kClaimMs = 10LL * 60 * 1000;

    struct Entry {
        qint64 id = 0;
        QString target;
        AlertFacts facts;
        int tries = 0;
    };

    // Throws std::runtime_error when the database cannot be opened or has no queue.
    explicit NotifyQueue(const QString &path, int busyTimeoutMs = 5000);
    ~NotifyQueue();
    NotifyQueue(const NotifyQueue &) = delete;
    NotifyQueue &operator=(const NotifyQueue &) = delete;

    // The stored alerts of `ids` as a message tells them, each with its drive's health at the time.
    QList<AlertFacts> alertFacts(const QList<qint64> &ids, const QString &computer);
    // False when the row was there before (an alert goes to a target once).
    bool add(const QString &target, const AlertFacts &facts, qint64 now);
    // The rows no other run holds, now held by this one until now + kClaimMs.
    QList<Entry> claim(qint64 now);
    void delivered(qint64 id);
    void failed(qint64 id, const QString &why);
    // Handed back unsent and untried (a target in its quiet hours).
    void release(qint64 id);
    void remove(qint64 id);
    int pending();

private:
    bool exec(const QString &sql, const QVariantList &values);
    QString m_connection;
};

} // namespace notify
