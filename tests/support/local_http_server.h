#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// A tiny HTTP/1.1 server on 127.0.0.1 for the maker's hosts: answers GET requests from a
// table of paths, 404 for the rest, or accepts connections and never answers.
class LocalHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
    };

    LocalHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void serve(const QString &path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    void setSilent(bool silent) { m_silent = silent; }
    QStringList requestedPaths;

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_buffers[socket] += socket->readAll();
                const QByteArray &request = m_buffers[socket];
                if (!request.contains("\r\n\r\n"))
                    return;
                const QString path = QString::fromLatin1(request.split(' ').value(1));
                requestedPaths.append(path);
                m_buffers.remove(socket);
                if (m_silent)
                    return;
                const Answer answer = m_answers.value(path, Answer { 404, "<html><body>Not Found</body></html>" });
                socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Length: "
                    + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body);
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    bool m_silent = false;
};
