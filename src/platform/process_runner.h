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
};

// The runner every platform step uses: the QProcess one unless a test installed another.
ProcessRunner &processRunner();

// Installs `runner` (not owned) in place of the real one; nullptr puts the real one back.
void setProcessRunnerForTesting(ProcessRunner *runner);

// The real runner, on QProcess. Public so a test can run real programs through it.
class QProcessRunner : public ProcessRunner {
public:
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments) override;
};

} // namespace platform
