#pragma once

#include "message_sender.h"
#include "notify_config.h"
#include "notify_queue.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QStringList>
#include <chrono>
#include <functional>

namespace notify {

struct SendSettings {
    // ZOVREK_NOTIFY_TIMEOUT_MS: the limit of one send.
    std::chrono::milliseconds timeout { 30000 };
    // ZOVREK_NOTIFY_RETRY_MS: the wait before the second try, doubled before the third.
    std::chrono::milliseconds retryWait { 2000 };
    int tries = 3;
    // ZOVREK_NOTIFY_CA: the authorities that servers' certificates are checked against;
    // empty for the system's own.
    QString caFile;

    static SendSettings fromEnvironment(const QProcessEnvironment &environment);
};

// Up to settings.tries sends with a growing wait between them; empty when one worked, else
// the last reason. `sleep` is the wait (tests pass one that does not sleep).
QString sendWithRetries(MessageSender &sender, const NotifyTarget &target, const AlertFacts &facts,
    const SendSettings &settings, const std::function<void(std::chrono::milliseconds)> &sleep);

// Each alert of `facts` queued once for every target that wants its kind.
int queueAlerts(NotifyQueue &queue, const NotifyConfig &config, const QList<AlertFacts> &facts, qint64 now);

struct SendOutcome {
    int delivered = 0;
    int kept = 0; // failed, or waiting for quiet hours to end
    // One line for the error log when anything failed, naming each failing target once.
    QString failure;
};

// Sends what waits in the queue. A target that fails every try is not tried again in this
// run: its other rows stay queued for the next one. Rows of a target no longer in a file
// without faults are dropped.
SendOutcome sendQueued(NotifyQueue &queue, const NotifyConfig &config, MessageSender &sender,
    const SendSettings &settings, const QDateTime &now, const std::function<void(std::chrono::milliseconds)> &sleep);

} // namespace notify
