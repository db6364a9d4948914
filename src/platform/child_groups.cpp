#include "child_groups.h"

#include <QProcess>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <cstdlib>

#ifndef Q_OS_WIN
#include <csignal>
#include <unistd.h>
#endif

namespace {

// Fixed slots: the handler may only read memory that nothing allocates or frees under it.
// A run reads its drives one program at a time; a few threads at once is the most there is.
std::array<std::atomic<int>, 64> g_groups {};

} // namespace

extern "C" {

Q_DECL_EXPORT void zovrekChildGroupStarted(int group)
{
    for (std::atomic<int> &slot : g_groups) {
        int free = 0;
        if (slot.compare_exchange_strong(free, group))
            return;
    }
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

void endGroups()
{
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
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(mode);
    const auto leader = static_cast<pid_t>(process.processId());
    if (leader <= 0)
        return;
    // Asked on both sides of the fork: whichever runs first, the group exists before it is kept.
    ::setpgid(leader, leader);
    zovrekChildGroupStarted(leader);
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
