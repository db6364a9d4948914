#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace platform {

// What one run of an outside program gave. Standard error is never read.
struct ProcessResult {
    bool started = false; // false: the program does not exist or could not be executed
    int exitCode = -1;
    bool crashed = false;
    QByteArray standardOutput;

    // Started, not crashed, and exit code 0.
    bool succeeded() const { return started && !crashed && exitCode == 0; }
};

// Starts a program with an argument list, never through a shell, so no outside value can
// change what is run. Tests install a fake to check the exact program and arguments.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Completes when the program has ended (or could not start); never throws.
    virtual QCoro::Task<ProcessResult> run(QString program, QStringList arguments) = 0;
    // The same, with the program in a process group of its own that ends with this program
    // (child_groups.h): for a run that may hang or start children of its own. Programs that
    // ask at the terminal (pkexec's text agent) stay in this program's group.
    virtual QCoro::Task<ProcessResult> runInOwnGroup(QString program, QStringList arguments)
    {
        return run(std::move(program), std::move(arguments));
    }
};

// The runner every platform step uses: the QProcess one unless a test installed another.
ProcessRunner &processRunner();

// Installs `runner` (not owned) in place of the real one; nullptr puts the real one back.
void setProcessRunnerForTesting(ProcessRunner *runner);

// The real runner, on QProcess. Public so a test can run real programs through it.
class QProcessRunner : public ProcessRunner {
public:
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments) override;
    QCoro::Task<ProcessResult> runInOwnGroup(QString program, QStringList arguments) override;

private:
    static QCoro::Task<ProcessResult> runProcess(QString program, QStringList arguments, bool ownGroup);
};

} // namespace platform
