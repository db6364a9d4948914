#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

namespace platform {

struct HttpResponse {
    int status = 0; // the HTTP status code
    QByteArray body;
};

// A plain GET with the network time-out of the settings. Completes with whatever the
// server answered, error pages included; throws std::runtime_error when no answer came
// (no network, an unresolvable host, the time-out).
QCoro::Task<HttpResponse> httpGet(QString url);

} // namespace platform
