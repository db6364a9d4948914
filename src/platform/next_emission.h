#pragma once

// Waiting for one Qt signal inside a coroutine. The program's coroutines wait on a few
// events of their own (a reply's end, a process's change of state, the event loop's next
// turn); this header is all the code they need for it.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <coroutine>
#include <utility>

namespace platform {

// Resumes the awaiting coroutine at the next emission of `signal` by `sender`, or goes on at
// once while `ready()` holds. With Qt::DirectConnection the coroutine runs on inside the
// emission; with Qt::QueuedConnection at the event loop's next turn, after the sender has
// finished what the emission is part of. One resumption only, however often the signal comes.
template <typename Sender, typename Signal, typename Ready> class NextEmission {
public:
    NextEmission(Sender &sender, Signal signal, Ready ready, Qt::ConnectionType delivery)
        : m_sender(sender)
        , m_signal(signal)
        , m_ready(std::move(ready))
        , m_delivery(delivery)
    {
    }

    bool await_ready() const { return m_ready(); }

    void await_suspend(std::coroutine_handle<> coroutine)
    {
        // The slot takes none of the signal's arguments: some signals end with a private
        // tag that must not be bound.
        QObject::connect(
            &m_sender, m_signal, &m_sender, [coroutine] { coroutine.resume(); },
            static_cast<Qt::ConnectionType>(m_delivery | Qt::SingleShotConnection));
    }

    void await_resume() const noexcept { }

private:
    Sender &m_sender;
    Signal m_signal;
    Ready m_ready;
    Qt::ConnectionType m_delivery;
};

// Goes on at the event loop's next turn, once the events already waiting have been handled.
inline QCoro::Task<void> nextEventLoopTurn()
{
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await NextEmission(
        turn, &QTimer::timeout, [] { return false; }, Qt::DirectConnection);
}

} // namespace platform
