#include "single_instance.h"

#include "platform.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace platform {

namespace {
// A listening instance accepts at once; a stale or missing socket fails at once.
constexpr int kConnectWaitMs = 1000;
} // namespace

QString instanceSocketName()
{
    if (current() == Os::Windows)
        return QStringLiteral("Zovrek-window-%1-%2")
            .arg(qEnvironmentVariable("USERDOMAIN"), qEnvironmentVariable("USERNAME"));
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/zovrek-window");
}

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
{
}

bool SingleInstance::askRunningInstanceToShow() const
{
    QLocalSocket socket;
    socket.connectToServer(m_name, QIODevice::WriteOnly);
    if (!socket.waitForConnected(kConnectWaitMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    if (isListening())
        return true;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Every connection is a request to show: no later start sends anything else.
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
            Q_EMIT showRequested();
        }
    });
    if (m_server->listen(m_name))
        return true;
    // Nobody answered our connect attempt, so a socket file of that name is a leftover.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError && QLocalServer::removeServer(m_name)
        && m_server->listen(m_name))
        return true;
    release();
    return false;
}

void SingleInstance::release()
{
    if (!m_server)
        return;
    m_server->close();
    m_server->deleteLater();
    m_server = nullptr;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

} // namespace platform
