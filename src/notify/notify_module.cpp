/*
 * Forwards three calls to functions found by name in a separately loaded library, so that this
 * side has no link-time tie to it. Each wrapper casts the address it gets to a signature written
 * out by hand, hands its references on as pointers, and turns a std::exception from the lookup
 * into text for the caller instead of letting it out.
 */
#include "notify_module.h"

#include "platform/program_module.h"

#include <QTextStream>
#include <stdexcept>

namespace notify {
namespace {

const QString kModule = QStringLiteral("zovrek_notify_module");

// The cast is unchecked: Entry must match the exported function's parameters and return type,
// since neither compiler nor linker compares the two sides.
template <typename Entry> Entry entry(const char *name)
{
    return reinterpret_cast<Entry>(platform::programModuleEntry(kModule, name));
}

QString loadFailure(const std::exception &error)
{
    return QStringLiteral("Notifications: the notification module could not be loaded: ")
        + QString::fromUtf8(error.what());
}

} // namespace

int queueAlerts(const QString &database, const QList<qint64> &ids, QStringList &log)
{
    using Queue = int (*)(const QString *, const QList<qint64> *, QStringList *);
    try {
        return entry<Queue>("zovrekNotifyQueueAlerts")(&database, &ids, &log);
    } catch (const std::exception &error) {
        log.append(loadFailure(error));
        // The caller can tell this 0 from an empty queue by the line in `log`.
        return 0;
    }
}

void sendQueued(const QString &database, QStringList &log)
{
    using Send = void (*)(const QString *, QStringList *);
    try {
        entry<Send>("zovrekNotifySendQueued")(&database, &log);
    } catch (const std::exception &error) {
        log.append(loadFailure(error));
    }
}

int testTargets(const QString &target, QTextStream &out, QTextStream &err)
{
    using Test = int (*)(const QString *, QTextStream *, QTextStream *);
    try {
        return entry<Test>("zovrekNotifyTest")(&target, &out, &err);
    } catch (const std::exception &error) {
        err << "zovrek: notify: " << loadFailure(error) << '\n';
        return 1;
    }
}

} // namespace notify
