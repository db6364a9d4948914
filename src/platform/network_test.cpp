/*
 * Tells whether a host name can be resolved, either by an asynchronous lookup or from text that
 * ping printed.
 */
#include "network_test.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QHostInfo>
#include <QPromise>
#include <memory>

namespace platform {

QCoro::Task<bool> hostNameResolves(QString host)
{
    // A QPromise can be moved but not copied, so the callback shares it through a pointer.
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> resolved = promise->future();
    promise->start();
    // Lives in the coroutine frame: if the coroutine is destroyed early, the callback is dropped
    // with it.
    QObject context;
    QHostInfo::lookupHost(host, &context, [promise](const QHostInfo &info) {
        promise->addResult(!info.addresses().isEmpty());
        promise->finish();
    });
    co_return co_await resolved;
}

bool pingOutputFindsHost(const QString &output)
{
    return !output.contains(QLatin1String("Ping request could not find host"));
}

} // namespace platform
