#pragma once

#include "notify_config.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace notify {

// What a message about one alert may say. Only these: never the machine key, the product
// key or anything of the user's profile.
struct AlertFacts {
    qint64 alertId = 0; // 0 for the test message
    qint64 time = 0; // ms since epoch
    QString computer;
    QString model;
    QString serial;
    QString kind;
    QString text;
    QString before;
    QString after;
    std::optional<double> health;

    // As the queue keeps it, and back; nullopt for text that is not such an object.
    QByteArray toJson() const;
    static std::optional<AlertFacts> fromJson(const QByteArray &json);
    // The message `zovrek notify --test` sends.
    static AlertFacts testMessage(const QString &computer, qint64 time);
};

// An e-mail as handed to the SMTP server: headers and a base64 body, CRLF line ends.
QByteArray emailMessage(const NotifyTarget &target, const AlertFacts &facts);

// A webhook's POST: its extra headers ("Name: value") and body.
struct WebhookRequest {
    QList<QByteArray> headers;
    QByteArray body;
};
WebhookRequest webhookRequest(const NotifyTarget &target, const AlertFacts &facts);

} // namespace notify
