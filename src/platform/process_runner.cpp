#include "process_runner.h"

#include "child_groups.h"
#include "next_emission.h"

#include <QProcess>

namespace platform {
namespace {
ProcessRunner *g_testRunner = nullptr;

// Goes on at the event loop's turn after the process's next change of state, when Qt has
// finished with it: a process that has ended has its output read and its exit status set.
// Callers read the state again after each wait, so two changes before that turn need one.
auto nextStateChange(QProcess &process)
{
    return NextEmission(
        process, &QProcess::stateChanged, [] { return false; }, Qt::QueuedConnection);
}

} // namespace

ProcessRunner &processRunner()
{
    static QProcessRunner real;
    return g_testRunner ? *g_testRunner : real;
}

void setProcessRunnerForTesting(ProcessRunner *runner)
{
    g_testRunner = runner;
}

QCoro::Task<ProcessResult> QProcessRunner::run(QString program, QStringList arguments)
{
    return runProcess(std::move(program), std::move(arguments), false);
}

QCoro::Task<ProcessResult> QProcessRunner::runInOwnGroup(QString program, QStringList arguments)
{
    return runProcess(std::move(program), std::move(arguments), true);
}

QCoro::Task<ProcessResult> QProcessRunner::runProcess(QString program, QStringList arguments, bool ownGroup)
{
    ProcessResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProgram(program);
    process.setArguments(arguments);
    if (ownGroup)
        startInOwnGroup(process, QIODevice::ReadOnly);
    else
        process.start(QIODevice::ReadOnly);
    // started() alone never comes for a missing program: follow the state, which leaves
    // Starting either way.
    while (process.state() == QProcess::Starting)
        co_await nextStateChange(process);
    if (process.state() != QProcess::Running && process.error() == QProcess::FailedToStart)
        co_return result;
    result.started = true;
    // No time limit: a report tool may take long.
    while (process.state() != QProcess::NotRunning)
        co_await nextStateChange(process);
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    co_return result;
}

} // namespace platform
