#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

namespace cli {

// `zovrek notify --test [TARGET]` and `zovrek notify --send`.
struct Notify {
    enum class Mode { Test, Send };
    Mode mode = Mode::Test;
    QString target; // --test: only this target
    bool relayLog = false; // the window's sender: error-log lines go to the window
    QList<qint64> queue; // --send: alerts the window stored itself, queued before the send
};

// nullopt when the arguments after "notify" are good, else the one-line error.
std::optional<QString> parseNotifyArguments(const QStringList &arguments, Notify &notify);

// --test: one line per target, 1 when any failed. --send: what waits in the queue, 0.
int runNotify(const Notify &notify, QTextStream &out, QTextStream &err);

// The alerts `ids`, just stored in History.db at `database`, queued for the notification targets.
void queueNotifications(const QString &database, const QList<qint64> &ids);

// What waits in the queue of the data folder's History.db, sent; the end of a collect.
void sendQueuedNotifications();

} // namespace cli
