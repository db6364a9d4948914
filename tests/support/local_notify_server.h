#pragma once

#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

// tests/notify/notify_servers.py under Debian's own Python, where python3-aiosmtpd lives
// (ZOVREK_NOTIFY_SERVERS names the script): an SMTP or HTTP server on 127.0.0.1, and what it
// received, one JSON object per message or request.
class LocalNotifyServer {
public:
    explicit LocalNotifyServer(const QStringList &arguments)
    {
        m_out = m_dir.filePath(QStringLiteral("received"));
        m_process.start(QStringLiteral("/usr/bin/python3"),
            QStringList { QStringLiteral(ZOVREK_NOTIFY_SERVERS), arguments.first(), m_out } + arguments.mid(1));
        while (m_process.waitForReadyRead(30000)) {
            if (m_process.canReadLine()) {
                port = m_process.readLine().trimmed().toInt();
                break;
            }
        }
    }
    ~LocalNotifyServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QList<nlohmann::json> received() const
    {
        QList<nlohmann::json> entries;
        QFile file(m_out);
        if (!file.open(QIODevice::ReadOnly))
            return entries;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                entries.append(nlohmann::json::parse(line.toStdString()));
        }
        return entries;
    }
    int port = 0;

private:
    QTemporaryDir m_dir;
    QString m_out;
    QProcess m_process;
};
