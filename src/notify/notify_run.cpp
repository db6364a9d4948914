/*
 * Decides which alerts are queued for which targets, and what becomes of each row claimed for
 * sending. sendQueued claims the free rows in one go, then passes through them, and each row it
 * handles is delivered, marked as failed, released or removed. The sender, the wait and the time
 * of day come in as parameters, so the rules here depend on neither network nor clock.
 */
#include "notify_run.h"

#include <QHash>
#include <QSet>

namespace notify {
namespace {

std::chrono::milliseconds millisecondsOf(
    const QProcessEnvironment &environment, const QString &name, std::chrono::milliseconds fallback)
{
    bool ok = false;
    const qint64 value = environment.value(name).toLongLong(&ok);
    // An unset or empty variable, text that is no number and a negative number all give the
    // fallback; 0 is accepted.
    return ok && value >= 0 ? std::chrono::milliseconds(value) : fallback;
}

} // namespace

SendSettings SendSettings::fromEnvironment(const QProcessEnvironment &environment)
{
    SendSettings settings;
    settings.timeout = millisecondsOf(environment, QStringLiteral("ZOVREK_NOTIFY_TIMEOUT_MS"), settings.timeout);
    // A wait of 0 between tries is meaningful, a time limit of 0 is not, so the limit alone goes
    // back to its default of 30000 ms.
    if (settings.timeout.count() == 0)
        settings.timeout = SendSettings {}.timeout;
    settings.retryWait = millisecondsOf(environment, QStringLiteral("ZOVREK_NOTIFY_RETRY_MS"), settings.retryWait);
    settings.caFile = environment.value(QStringLiteral("ZOVREK_NOTIFY_CA"));
    return settings;
}

QString sendWithRetries(MessageSender &sender, const NotifyTarget &target, const AlertFacts &facts,
    const SendSettings &settings, const std::function<void(std::chrono::milliseconds)> &sleep)
{
    QString why;
    std::chrono::milliseconds wait = settings.retryWait;
    // With 3 tries and a wait of 2000 ms: send, wait 2000, send, wait 4000, send; no wait follows
    // the last failure. `tries` must be at least 1: with 0 the loop is skipped and the empty `why`
    // reads as sent.
    for (int attempt = 0; attempt < settings.tries; ++attempt) {
        if (attempt > 0) {
            sleep(wait);
            wait *= 2;
        }
        why = sender.send(target, facts);
        if (why.isEmpty())
            return {};
    }
    return why;
}

int queueAlerts(NotifyQueue &queue, const NotifyConfig &config, const QList<AlertFacts> &facts, qint64 now)
{
    int added = 0;
    for (const AlertFacts &alert : facts) {
        for (const NotifyTarget &target : config.targets) {
            // add() runs for wanted kinds alone and is false for a row already there, so queueing
            // the same alerts twice counts nothing the second time.
            if (target.wants(alert.kind) && queue.add(target.name, alert, now))
                ++added;
        }
    }
    return added;
}

SendOutcome sendQueued(NotifyQueue &queue, const NotifyConfig &config, MessageSender &sender,
    const SendSettings &settings, const QDateTime &now, const std::function<void(std::chrono::milliseconds)> &sleep)
{
    // The pointers lead into config.targets, which must stay unchanged until the loop is over.
    QHash<QString, const NotifyTarget *> targets;
    for (const NotifyTarget &target : config.targets)
        targets.insert(target.name, &target);
    SendOutcome outcome;
    QHash<QString, QString> failedTargets; // name: its last reason
    QStringList failedOrder;
    // Taken once, so one run judges quiet hours by its start: 22:30 gives 1350 even if sending
    // goes on past that minute.
    const int minute = now.time().hour() * 60 + now.time().minute();
    for (const NotifyQueue::Entry &entry : queue.claim(now.toMSecsSinceEpoch())) {
        const NotifyTarget *target = targets.value(entry.target);
        if (!target) {
            // A file with faults may have lost the target only for now.
            if (config.problems.isEmpty())
                queue.remove(entry.id);
            else
                queue.release(entry.id);
            // Neither case counts in `kept`.
            continue;
        }
        // After one failure the target's other rows go back untried. With the defaults, each could
        // otherwise hold up the run for three limits of 30 s and 6 s of waits.
        if (failedTargets.contains(entry.target) || (target->quiet && target->quiet->holds(minute))) {
            queue.release(entry.id);
            ++outcome.kept;
            continue;
        }
        const QString why = sendWithRetries(sender, *target, entry.facts, settings, sleep);
        if (why.isEmpty()) {
            queue.delivered(entry.id);
            ++outcome.delivered;
            continue;
        }
        queue.failed(entry.id, why);
        ++outcome.kept;
        failedTargets.insert(entry.target, why);
        // A target gets here once at most, as its later rows stop at the check above; so the line
        // names it once.
        failedOrder.append(entry.target);
    }
    // Rows kept for quiet hours make no line by themselves, but they are in its count: one failed
    // row and two quiet ones give "3 waiting".
    if (!failedOrder.isEmpty()) {
        QStringList parts;
        for (const QString &name : failedOrder)
            parts.append(QStringLiteral("%1: %2").arg(name, failedTargets.value(name).simplified()));
        // The reasons are filled in last, so a "%1" inside a server's answer is not taken for a
        // placeholder.
        outcome.failure = QStringLiteral("Notifications not sent, kept for the next run (%1 waiting): %2")
                              .arg(outcome.kept)
                              .arg(parts.join(QStringLiteral("; ")));
    }
    return outcome;
}

} // namespace notify
