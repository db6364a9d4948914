/*
 * Performs one GET with a manager of its own and turns the finished reply into a status and body,
 * or an exception.
 */
#include "http_get.h"

#include "settings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

#include <memory>
#include <stdexcept>

namespace platform {

QCoro::Task<HttpResponse> httpGet(QString url)
{
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(static_cast<int>(Settings::current().networkTimeout.count()));
    QNetworkAccessManager manager;
    // Declared after the manager, which is its parent, so the reply is destroyed first and not
    // deleted twice.
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(url, reply->errorString()).toStdString());
    co_return HttpResponse{status.toInt(), reply->readAll()};
}

} // namespace platform
