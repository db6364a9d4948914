#pragma once

#include "message_sender.h"

#include <QString>
#include <chrono>

namespace notify {

// SMTP and HTTP(S) through libcurl, with the server's certificate checked against the
// system's authorities (or `caFile`), and each send limited to `timeout`.
class CurlSender : public MessageSender {
public:
    CurlSender(std::chrono::milliseconds timeout, QString caFile);
    QString send(const NotifyTarget &target, const AlertFacts &facts) override;

private:
    std::chrono::milliseconds m_timeout;
    QString m_caFile;
};

} // namespace notify
