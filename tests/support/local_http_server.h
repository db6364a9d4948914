#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>

// A tiny HTTP/1.1 server on 127.0.0.1 for the maker's hosts: answers GET and POST requests
// from a table of paths, 404 for the rest, or accepts connections and never answers. Each
// answer closes its connection unless the server keeps connections alive.
class LocalHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray location; // a redirect's target, sent as the Location header
    };

    explicit LocalHttpServer(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
    {
        m_server.listen(address);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    QString url() const
    {
        return QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(m_server.serverPort());
    }
    void serve(const QString &path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    void setSilent(bool silent) { m_silent = silent; }
    void setKeepAlive(bool keepAlive) { m_keepAlive = keepAlive; }
    // Every answer a long body, one byte each `interval`: a host that is never quite silent.
    void setTrickle(std::chrono::milliseconds interval) { m_trickle = interval; }
    QStringList requestedPaths;
    int connectionsAccepted = 0;

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++connectionsAccepted;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_buffers[socket] += socket->readAll();
                while (answerOneRequest(socket)) { }
            });
        }
    }

    // Answers the first whole request waiting on the socket; false while none is whole.
    bool answerOneRequest(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return false;
        qsizetype bodyLength = 0;
        for (const QByteArray &line : buffer.left(headerEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                bodyLength = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        const qsizetype requestEnd = headerEnd + 4 + bodyLength;
        if (buffer.size() < requestEnd)
            return false;
        const QString path = QString::fromLatin1(buffer.split(' ').value(1));
        buffer.remove(0, requestEnd);
        requestedPaths.append(path);
        if (m_silent)
            return false;
        if (m_trickle.count() > 0) {
            socket->write("HTTP/1.1 200 X\r\nContent-Length: 100000\r\n\r\n");
            auto *timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            timer->start(m_trickle);
            return false;
        }
        const Answer answer = m_answers.value(path, Answer { 404, "<html><body>Not Found</body></html>" });
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Length: "
            + QByteArray::number(answer.body.size()) + (m_keepAlive ? "" : "\r\nConnection: close")
            + (answer.location.isEmpty() ? QByteArray() : "\r\nLocation: " + answer.location) + "\r\n\r\n"
            + answer.body);
        if (m_keepAlive)
            return true;
        m_buffers.remove(socket);
        socket->disconnectFromHost();
        return false;
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    bool m_silent = false;
    bool m_keepAlive = false;
    std::chrono::milliseconds m_trickle { 0 };
};
