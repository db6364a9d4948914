#include "child_groups.h"

#include <QProcess>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <cstdlib>

#ifndef Q_OS_WIN
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

// Fixed slots: the handler may only read memory that nothing allocates or frees under it.
// A run reads its drives one program at a time; a few threads at once is the most there is.
std::array<std::atomic<int>, 64> g_groups {};
// Starts announced whose group is not in the table yet.
std::atomic<int> g_starting { 0 };

} // namespace

extern "C" {

Q_DECL_EXPORT void zovrekChildGroupStarting()
{
    g_starting.fetch_add(1);
}

Q_DECL_EXPORT void zovrekChildGroupStarted(int group)
{
    if (group > 0) {
        for (std::atomic<int> &slot : g_groups) {
            int free = 0;
            if (slot.compare_exchange_strong(free, group))
                break;
        }
    }
    g_starting.fetch_sub(1);
}

Q_DECL_EXPORT void zovrekChildGroupEnded(int group)
{
    for (std::atomic<int> &slot : g_groups) {
        int taken = group;
        if (slot.compare_exchange_strong(taken, 0))
            return;
    }
}
}

namespace platform {

#ifdef Q_OS_WIN

void endChildGroupsWithProgram() { }

void startInOwnGroup(QProcess &process, QIODevice::OpenMode mode)
{
    process.start(mode);
}

#else

namespace {

sigset_t endingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
        sigaddset(&set, signal);
    return set;
}

void endGroups()
{
    // A start under way runs on a thread that holds these signals back, so it goes on while
    // this waits: its group is in the table within moments. A second at most, should it not.
    for (int waited = 0; g_starting.load() > 0 && waited < 1000; ++waited) {
        const timespec millisecond { 0, 1000 * 1000 };
        ::nanosleep(&millisecond, nullptr);
    }
    for (const std::atomic<int> &slot : g_groups) {
        const int group = slot.load();
        if (group > 0)
            ::kill(-group, SIGKILL);
    }
}

void endGroupsAndProgram(int signal)
{
    endGroups();
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

void startInOwnGroup(QProcess &process, QIODevice::OpenMode mode)
{
    const sigset_t ending = endingSignals();
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &ending, &before);
    zovrekChildGroupStarting();
    // The child starts with the signal mask this thread had before.
    process.setChildProcessModifier([before] {
        ::setpgid(0, 0);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
    });
    process.start(mode);
    const auto leader = static_cast<pid_t>(process.processId());
    // Asked on both sides of the fork: whichever runs first, the group exists before it is kept.
    if (leader > 0)
        ::setpgid(leader, leader);
    zovrekChildGroupStarted(leader > 0 ? leader : 0);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (leader <= 0)
        return;
    QObject::connect(&process, &QProcess::stateChanged, &process, [leader](QProcess::ProcessState state) {
        if (state == QProcess::NotRunning)
            zovrekChildGroupEnded(leader);
    });
    QObject::connect(&process, &QObject::destroyed, &process, [leader] { zovrekChildGroupEnded(leader); });
}

void endChildGroupsWithProgram()
{
    static const bool atExit = std::atexit(endGroups) == 0;
    Q_UNUSED(atExit);
    for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT }) {
        struct sigaction current { };
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction ending { };
        ending.sa_handler = endGroupsAndProgram;
        sigemptyset(&ending.sa_mask);
        ending.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &ending, nullptr);
    }
}

#endif

} // namespace platform
