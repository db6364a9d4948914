#pragma once

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <string>
#include <type_traits>
#include <utility>

namespace drives {

// Runs `work` on Qt's thread pool and resumes on the caller's thread with its result. A
// failure crosses the thread as a value (the future carries only the result) and is thrown
// again here as `Error`, built from its text.
template <typename Error, typename Work> QCoro::Task<std::invoke_result_t<Work>> callInBackground(Work work)
{
    using Result = std::invoke_result_t<Work>;
    struct Outcome {
        Result result {};
        std::string failure;
        bool failed = false;
    };
    Outcome outcome = co_await QtConcurrent::run([work = std::move(work)]() mutable {
        Outcome answer;
        try {
            answer.result = work();
        } catch (const std::exception &error) {
            answer.failure = error.what();
            answer.failed = true;
        }
        return answer;
    });
    if (outcome.failed)
        throw Error(outcome.failure);
    co_return std::move(outcome.result);
}

} // namespace drives
