#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

namespace platform {

struct HttpResponse {
    int status = 0; // the HTTP status code
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// What an answer may hold unless a request says otherwise: the API's answers are a few lines.
inline constexpr qint64 kDefaultMaxAnswerBytes = 1024 * 1024;

// A plain GET with the network time-out of the settings, which holds for the whole request,
// however slowly the bytes come. Completes with whatever the server answered, error pages
// included; throws std::runtime_error when no answer came (no network, an unresolvable host,
// the time-out), when the answer is longer than `maxBytes`, or when it is a redirect to
// another host (a redirect on the same host is followed).
QCoro::Task<HttpResponse> httpGet(QString url, qint64 maxBytes = kDefaultMaxAnswerBytes);

// A POST of `body` with the given Content-Type, under the same time-out and failure rule.
QCoro::Task<HttpResponse> httpPost(
    QString url, QByteArray body, QByteArray contentType, qint64 maxBytes = kDefaultMaxAnswerBytes);

} // namespace platform
