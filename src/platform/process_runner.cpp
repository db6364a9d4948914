#include "process_runner.h"

#include <QCoro/QCoroProcess>
#include <QProcess>
#include <coroutine>

namespace platform {
namespace {
ProcessRunner *g_testRunner = nullptr;

// Resumes once the process has left Starting. qCoro() on stateChanged passes the signal's
// private tag on as a reference bound to null, undefined behaviour that UBSan stops on; this
// slot takes the state alone.
class LeftStarting {
public:
    explicit LeftStarting(QProcess &process)
        : m_process(process)
    {
    }

    bool await_ready() const noexcept { return m_process.state() != QProcess::Starting; }

    void await_suspend(std::coroutine_handle<> coroutine)
    {
        // Single-shot: two changes before the queued call runs (a program that ends at once)
        // must not post a second resumption of a coroutine that has moved on.
        QObject::connect(
            &m_process, &QProcess::stateChanged, &m_process,
            [coroutine](QProcess::ProcessState) { coroutine.resume(); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }

    void await_resume() const noexcept { }

private:
    QProcess &m_process;
};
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
    ProcessResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    // QCoro's own start() waits only for started(), so a missing program held it for its
    // full 30 s time-out: follow the state instead, which leaves Starting either way.
    while (process.state() == QProcess::Starting)
        co_await LeftStarting(process);
    if (process.state() != QProcess::Running && process.error() == QProcess::FailedToStart)
        co_return result;
    result.started = true;
    // The default wait gives up after 30 s; a report tool may take longer.
    if (process.state() != QProcess::NotRunning)
        co_await qCoro(process).waitForFinished(-1);
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    co_return result;
}

} // namespace platform
