#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>

namespace platform {

struct HttpResponse {
    int status = 0; // the HTTP status code
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// A plain GET with the network time-out of the settings. Completes with whatever the
// server answered, error pages included; throws std::runtime_error when no answer came
// (no network, an unresolvable host, the time-out).
QCoro::Task<HttpResponse> httpGet(QString url);

// A POST of `body` with the given Content-Type, under the same time-out and failure rule.
QCoro::Task<HttpResponse> httpPost(QString url, QByteArray body, QByteArray contentType);

} // namespace platform
