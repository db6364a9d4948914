#include "http_request.h"

#include "heap.h"
#include "next_emission.h"
#include "settings.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace platform {

namespace {

enum class Method { Get, Post };

// How long the shared manager outlives the last request: the requests of the start, or of a
// sign-in, come well within it of each other.
constexpr std::chrono::seconds kManagerIdleLife { 5 };

// The requests of one burst share a manager: one network thread for all of them, and a
// connection to the host kept open for the next request. The manager goes once no request has
// been out for kManagerIdleLife, with what its thread held, so an idle window keeps no network
// thread. It belongs to the application and goes with it.
class SharedManager : public QObject {
public:
    // The application thread's; none on other threads.
    static SharedManager *forThisThread()
    {
        static QPointer<SharedManager> shared;
        QCoreApplication *application = QCoreApplication::instance();
        if (!application || QThread::currentThread() != application->thread())
            return nullptr;
        if (!shared)
            shared = new SharedManager(application);
        return shared;
    }

    QNetworkAccessManager &take()
    {
        m_idle.stop();
        ++m_requestsOut;
        if (!m_manager)
            m_manager = std::make_unique<QNetworkAccessManager>();
        return *m_manager;
    }

    void giveBack()
    {
        if (--m_requestsOut == 0)
            m_idle.start();
    }

private:
    explicit SharedManager(QObject *application)
        : QObject(application)
    {
        m_idle.setSingleShot(true);
        m_idle.setInterval(kManagerIdleLife);
        QObject::connect(&m_idle, &QTimer::timeout, this, [this] {
            m_manager.reset(); // waits for its thread to end
            returnFreeHeapToSystem();
        });
    }

    std::unique_ptr<QNetworkAccessManager> m_manager;
    QTimer m_idle;
    int m_requestsOut = 0;
};

// A request's hold on a manager: the shared one, or one of its own on a thread without one.
class ManagerLease {
public:
    ManagerLease()
        : m_shared(SharedManager::forThisThread())
        , m_own(m_shared ? nullptr : new QNetworkAccessManager)
        , m_manager(m_shared ? &m_shared->take() : m_own)
    {
    }
    ~ManagerLease()
    {
        if (m_own)
            m_own->deleteLater();
        else if (m_shared) // gone with the application, its manager with it
            m_shared->giveBack();
    }
    ManagerLease(const ManagerLease &) = delete;
    ManagerLease &operator=(const ManagerLease &) = delete;

    QNetworkAccessManager &manager() const { return *m_manager; }

private:
    QPointer<SharedManager> m_shared;
    QNetworkAccessManager *const m_own;
    QNetworkAccessManager *const m_manager;
};

// Deletes the reply once the event loop is back, unless its manager took it along before.
class ReplyHold {
public:
    explicit ReplyHold(QNetworkReply *reply)
        : m_reply(reply)
    {
    }
    ~ReplyHold()
    {
        if (m_reply)
            m_reply->deleteLater();
    }
    ReplyHold(const ReplyHold &) = delete;
    ReplyHold &operator=(const ReplyHold &) = delete;

private:
    QPointer<QNetworkReply> m_reply;
};

QCoro::Task<HttpResponse> send(Method method, QString url, QByteArray body, QByteArray contentType, qint64 maxBytes)
{
    const int timeout = static_cast<int>(Settings::current().networkTimeout.count());
    QNetworkRequest request { QUrl(url) };
    request.setTransferTimeout(timeout);
    // A redirect is followed only on the host it came from: a download never lands elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // The coroutine resumes inside the reply's own finished() emission, which a time-out
    // raises from the reply's timer: deleting the reply or a manager of its own there would
    // return into freed objects. Both go once the event loop is back; the lease ends last.
    const ManagerLease lease;
    QNetworkReply *const reply
        = method == Method::Get ? lease.manager().get(request) : lease.manager().post(request, body);
    const ReplyHold hold(reply);
    // The transfer time-out starts again with every byte; the whole request has this long. The
    // timer and the reason go with the reply: the coroutine may resume inside their signals.
    const auto stopped = std::make_shared<QString>();
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, stopped, timeout] {
        *stopped = QStringLiteral("no whole answer within %1 ms").arg(timeout);
        reply->abort();
    });
    deadline->start(timeout);
    const auto tooLarge = [reply, stopped, maxBytes](qint64 size) {
        if (size <= maxBytes || !stopped->isEmpty())
            return;
        *stopped = QStringLiteral("the answer is larger than %1 bytes").arg(maxBytes);
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
        [reply, tooLarge] { tooLarge(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()); });
    QObject::connect(
        reply, &QNetworkReply::downloadProgress, reply, [tooLarge](qint64 received, qint64) { tooLarge(received); });
    co_await NextEmission(
        *reply, &QNetworkReply::finished, [reply] { return reply->isFinished(); }, Qt::DirectConnection);
    deadline->stop();

    if (!stopped->isEmpty())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(url, *stopped).toStdString());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A redirect that was not followed is no answer: its body is the other host's pointer.
    const int code = status.toInt();
    if (reply->error() == QNetworkReply::InsecureRedirectError || (code >= 300 && code < 400))
        throw std::runtime_error(
            QStringLiteral("%1: redirected to another host (%2), which is not followed")
                .arg(url, QUrl(url).resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location")))).host())
                .toStdString());
    if (!status.isValid())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(url, reply->errorString()).toStdString());
    co_return HttpResponse { status.toInt(), reply->rawHeaderPairs(), reply->readAll() };
}

} // namespace

QCoro::Task<HttpResponse> httpGet(QString url, qint64 maxBytes)
{
    co_return co_await send(Method::Get, std::move(url), {}, {}, maxBytes);
}

QCoro::Task<HttpResponse> httpPost(QString url, QByteArray body, QByteArray contentType, qint64 maxBytes)
{
    co_return co_await send(Method::Post, std::move(url), std::move(body), std::move(contentType), maxBytes);
}

} // namespace platform
