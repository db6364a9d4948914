#include "notify_command.h"

#include "history/history_store.h"
#include "notify/notify_config.h"
#include "notify/notify_module.h"
#include "notify/queued_send_process.h"
#include "records/logger.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTextStream>

namespace cli {
namespace {

void logAll(const QStringList &lines)
{
    for (const QString &line : lines)
        records::Logger::log(line);
    if (lines.isEmpty())
        return;
    try {
        records::saveLogToFile();
    } catch (const std::exception &) {
        // The lines stay in the run's log and go out with its next write.
    }
}

// Without a notify.conf this process can read, neither libcurl nor the queue is loaded: a
// user's window beside the machine's owner-only file is not told so at every pass.
bool notificationsConfigured()
{
    return QFileInfo(notify::notifyConfigPath(QProcessEnvironment::systemEnvironment())).isReadable();
}

} // namespace

std::optional<QString> parseNotifyArguments(const QStringList &arguments, Notify &notify)
{
    if (arguments.isEmpty())
        return QStringLiteral("notify: --test [TARGET] or --send");
    if (arguments.first() == QLatin1String("--test")) {
        notify.mode = Notify::Mode::Test;
        if (arguments.size() > 2)
            return QStringLiteral("notify: unexpected argument '%1'").arg(arguments.at(2));
        notify.target = arguments.value(1);
        if (notify.target.startsWith(u'-'))
            return QStringLiteral("notify: unexpected argument '%1'").arg(notify.target);
        return std::nullopt;
    }
    if (arguments.first() == QLatin1String("--send")) {
        notify.mode = Notify::Mode::Send;
        // Not in the help: the window's sender passes them.
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            const QString &argument = arguments.at(i);
            if (argument == QLatin1String(notify::kQueueOption) && notify.queue.isEmpty() && i + 1 < arguments.size()) {
                for (const QString &id : arguments.at(++i).split(u',')) {
                    bool ok = false;
                    const qint64 number = id.toLongLong(&ok);
                    if (!ok || number <= 0)
                        return QStringLiteral("notify: %1 takes alert numbers, not '%2'")
                            .arg(QLatin1String(notify::kQueueOption), id);
                    notify.queue.append(number);
                }
            } else if (argument == QLatin1String("--relay-log") && !notify.relayLog) {
                notify.relayLog = true;
            } else {
                return QStringLiteral("notify: unexpected argument '%1'").arg(argument);
            }
        }
        return std::nullopt;
    }
    return QStringLiteral("notify: unexpected argument '%1'").arg(arguments.first());
}

int runNotify(const Notify &command, QTextStream &out, QTextStream &err)
{
    if (command.mode == Notify::Mode::Test)
        return notify::testTargets(command.target, out, err);
    if (command.relayLog)
        records::Logger::relayToParent();
    // The window stored these itself (a self-test's end); the history is there, its schema up.
    if (!command.queue.isEmpty() && QFileInfo::exists(history::HistoryStore::defaultPath()))
        queueNotifications(history::HistoryStore::defaultPath(), command.queue);
    sendQueuedNotifications();
    return 0;
}

void queueNotifications(const QString &database, const QList<qint64> &ids)
{
    if (ids.isEmpty() || !notificationsConfigured())
        return;
    QStringList log;
    notify::queueAlerts(database, ids, log);
    logAll(log);
}

void sendQueuedNotifications()
{
    const QString path = history::HistoryStore::defaultPath();
    // Without a history nothing was ever queued.
    if (!notificationsConfigured() || !QFileInfo::exists(path))
        return;
    QStringList log;
    try {
        // Opened first: it brings an older file's schema up to the queue's.
        history::HistoryStore store(path);
    } catch (const std::exception &error) {
        logAll({ QStringLiteral("Notifications: ") + QString::fromUtf8(error.what()) });
        return;
    }
    notify::sendQueued(path, log);
    logAll(log);
}

} // namespace cli
