#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;

namespace notify {

// E-mail and webhook notifications of alerts. The work lives in a library of its own beside
// the program ("libzovrek_notify_module.so"), loaded on first use: libcurl and Qt SQL stay out
// of a window that never sends. A module that cannot be loaded is one line in `log`.

// Queues the stored alerts `ids` of the History.db at `database` (its schema already brought
// up) for every target that wants them. Returns the rows waiting afterwards.
int queueAlerts(const QString &database, const QList<qint64> &ids, QStringList &log);
// Sends what waits; blocks until done (up to three tries of 30 s per target).
void sendQueued(const QString &database, QStringList &log);
// Sends a test message to each target, or only to `target`; one line each on `out`.
int testTargets(const QString &target, QTextStream &out, QTextStream &err);

} // namespace notify
