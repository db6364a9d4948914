#pragma once

#include "platform/process_runner.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Stands in for the real runner: records every program and argument list it is asked to
// run and answers from `answer` (by default: started, exit 0, no output). Installs itself
// while it lives.
class FakeProcessRunner : public platform::ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };
    using Answer = std::function<platform::ProcessResult(const Call &)>;

    explicit FakeProcessRunner(Answer answer = {})
        : m_answer(std::move(answer))
    {
        platform::setProcessRunnerForTesting(this);
    }
    ~FakeProcessRunner() override { platform::setProcessRunnerForTesting(nullptr); }

    QCoro::Task<platform::ProcessResult> run(QString program, QStringList arguments) override
    {
        calls.append({ program, arguments });
        if (!m_answer) {
            platform::ProcessResult result;
            result.started = true;
            result.exitCode = 0;
            co_return result;
        }
        co_return m_answer(calls.last());
    }

    static platform::ProcessResult output(const QByteArray &standardOutput, int exitCode = 0)
    {
        platform::ProcessResult result;
        result.started = true;
        result.exitCode = exitCode;
        result.standardOutput = standardOutput;
        return result;
    }
    static platform::ProcessResult notStarted() { return {}; }

    QList<Call> calls;

private:
    Answer m_answer;
};
