#pragma once

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <string>
#include <type_traits>
#include <utility>

namespace drives {

// What a piece of background work ended with: a failure crosses the thread as a value (a
// future carries only the result).
template <typename Result> struct BackgroundOutcome {
    Result result {};
    std::string failure;
    bool failed = false;
};

// Starts `work` on Qt's thread pool; `awaitInBackground` takes its outcome later.
template <typename Work> QFuture<BackgroundOutcome<std::invoke_result_t<Work>>> startInBackground(Work work)
{
    return QtConcurrent::run([work = std::move(work)]() mutable {
        BackgroundOutcome<std::invoke_result_t<Work>> answer;
        try {
            answer.result = work();
        } catch (const std::exception &error) {
            answer.failure = error.what();
            answer.failed = true;
        }
        return answer;
    });
}

// Resumes on the caller's thread with the result of started work; a failure is thrown again
// here as `Error`, built from its text.
template <typename Error, typename Result>
QCoro::Task<Result> awaitInBackground(QFuture<BackgroundOutcome<Result>> started)
{
    BackgroundOutcome<Result> outcome = co_await started;
    if (outcome.failed)
        throw Error(outcome.failure);
    co_return std::move(outcome.result);
}

// Runs `work` on Qt's thread pool and resumes on the caller's thread with its result.
template <typename Error, typename Work> QCoro::Task<std::invoke_result_t<Work>> callInBackground(Work work)
{
    co_return co_await awaitInBackground<Error>(startInBackground(std::move(work)));
}

} // namespace drives
