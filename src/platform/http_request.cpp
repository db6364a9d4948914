#include "http_request.h"

#include "next_emission.h"
#include "settings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>
#include <stdexcept>

namespace platform {

namespace {

enum class Method { Get, Post };

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

QCoro::Task<HttpResponse> send(Method method, QString url, QByteArray body, QByteArray contentType)
{
    QNetworkRequest request { QUrl(url) };
    request.setTransferTimeout(static_cast<int>(Settings::current().networkTimeout.count()));
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // The coroutine resumes inside the reply's own finished() emission, which a time-out
    // raises from the reply's timer: deleting the reply or its manager there would return
    // into freed objects. Both go once the event loop is back (the reply is the manager's child).
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> manager(new QNetworkAccessManager);
    QNetworkReply *const reply = method == Method::Get ? manager->get(request) : manager->post(request, body);
    co_await NextEmission(*reply, &QNetworkReply::finished, [reply] { return reply->isFinished(); }, Qt::DirectConnection);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(url, reply->errorString()).toStdString());
    co_return HttpResponse { status.toInt(), reply->rawHeaderPairs(), reply->readAll() };
}

} // namespace

QCoro::Task<HttpResponse> httpGet(QString url)
{
    co_return co_await send(Method::Get, std::move(url), {}, {});
}

QCoro::Task<HttpResponse> httpPost(QString url, QByteArray body, QByteArray contentType)
{
    co_return co_await send(Method::Post, std::move(url), std::move(body), std::move(contentType));
}

} // namespace platform
