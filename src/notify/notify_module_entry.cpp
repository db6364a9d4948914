// The notification module's entries, looked up by name when a process first queues or sends:
// libcurl and Qt SQL are loaded only by the processes that do.
#include "curl_sender.h"
#include "notify_config.h"
#include "notify_queue.h"
#include "notify_run.h"

#include <QDateTime>
#include <QSysInfo>
#include <QTextStream>
#include <QtGlobal>
#include <thread>

namespace {

using namespace notify;

void sleepFor(std::chrono::milliseconds wait)
{
    std::this_thread::sleep_for(wait);
}

QString computerName()
{
    return QSysInfo::machineHostName();
}

} // namespace

extern "C" {

// Queues the stored alerts `ids` for the targets of the notify.conf in force; lines for the
// error log go to `log`. Returns the rows waiting in the queue afterwards.
Q_DECL_EXPORT int zovrekNotifyQueueAlerts(const QString *database, const QList<qint64> *ids, QStringList *log)
{
    try {
        const NotifyConfig config = readNotifyConfig(notifyConfigPath(QProcessEnvironment::systemEnvironment()));
        NotifyQueue queue(*database);
        if (!config.targets.isEmpty() && !ids->isEmpty())
            queueAlerts(queue, config, queue.alertFacts(*ids, computerName()), QDateTime::currentMSecsSinceEpoch());
        return queue.pending();
    } catch (const std::exception &error) {
        log->append(QStringLiteral("Notifications: ") + QString::fromUtf8(error.what()));
        return 0;
    }
}

// Sends what waits in the queue; the file's faults and what failed go to `log`, one line each.
Q_DECL_EXPORT void zovrekNotifySendQueued(const QString *database, QStringList *log)
{
    try {
        const NotifyConfig config = readNotifyConfig(notifyConfigPath(QProcessEnvironment::systemEnvironment()));
        log->append(config.problems);
        NotifyQueue queue(*database);
        const SendSettings settings = SendSettings::fromEnvironment(QProcessEnvironment::systemEnvironment());
        CurlSender sender(settings.timeout, settings.caFile);
        const SendOutcome outcome = sendQueued(queue, config, sender, settings, QDateTime::currentDateTime(), sleepFor);
        if (!outcome.failure.isEmpty())
            log->append(outcome.failure);
    } catch (const std::exception &error) {
        log->append(QStringLiteral("Notifications: ") + QString::fromUtf8(error.what()));
    }
}

// `zovrek notify --test [TARGET]`: one try per target, one line each; 1 when any failed.
Q_DECL_EXPORT int zovrekNotifyTest(const QString *only, QTextStream *out, QTextStream *err)
{
    const QString path = notifyConfigPath(QProcessEnvironment::systemEnvironment());
    const NotifyConfig config = readNotifyConfig(path);
    for (const QString &problem : config.problems)
        *err << "zovrek: notify: " << problem << '\n';
    QList<NotifyTarget> targets;
    for (const NotifyTarget &target : config.targets) {
        if (only->isEmpty() || target.name == *only)
            targets.append(target);
    }
    if (targets.isEmpty()) {
        if (only->isEmpty())
            *err << "zovrek: notify: no targets in " << path << '\n';
        else
            *err << "zovrek: notify: no target '" << *only << "' in " << path << '\n';
        return 1;
    }
    SendSettings settings = SendSettings::fromEnvironment(QProcessEnvironment::systemEnvironment());
    settings.tries = 1;
    CurlSender sender(settings.timeout, settings.caFile);
    const AlertFacts facts = AlertFacts::testMessage(computerName(), QDateTime::currentMSecsSinceEpoch());
    bool failed = !config.problems.isEmpty() && only->isEmpty();
    for (const NotifyTarget &target : targets) {
        const QString why = sendWithRetries(sender, target, facts, settings, sleepFor);
        if (why.isEmpty()) {
            *out << target.name << ": sent\n";
        } else {
            *out << target.name << ": not sent: " << why.simplified() << '\n';
            failed = true;
        }
        out->flush();
    }
    return failed ? 1 : 0;
}
}
