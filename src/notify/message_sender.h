#pragma once

#include "alert_message.h"
#include "notify_config.h"

#include <QString>
#include <chrono>

namespace notify {

// Hands one message to one target, once; blocks the calling thread until it is done. Behind
// an interface so that the queue's retries can be tested without a server.
class MessageSender {
public:
    virtual ~MessageSender() = default;
    // Empty when the target took the message, else why not, in a few words.
    virtual QString send(const NotifyTarget &target, const AlertFacts &facts) = 0;
};

} // namespace notify
