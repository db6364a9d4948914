/*
 * Holds the waiting entries in one mutex-guarded list, each with a rising mark. A merge copies the
 * list with its last mark, works without the lock, then drops entries up to that mark.
 */
#include "data_logger.h"

#include "console_quiet.h"

#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace records {
namespace {

struct Pending {
    quint64 mark;
    Json entry;
};

struct State {
    QMutex mutex;
    std::vector<Pending> pending;
    quint64 nextMark = 1;
};

State &state()
{
    static State instance;
    return instance;
}

} // namespace

void DataLogger::log(Json entry)
{
    // Made before the move below takes `entry`; invalid UTF-8 is replaced in this printed line
    // only.
    const std::string line = entry.dump(-1, ' ', false, Json::error_handler_t::replace);
    {
        State &s = state();
        QMutexLocker lock(&s.mutex);
        s.pending.push_back({ s.nextMark++, std::move(entry) });
    }
    if (logsKeptOffConsole())
        return;
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

void DataLogger::clearMessages()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // `nextMark` runs on, so an older snapshot's mark cannot drop entries logged after the
    // clearing.
    s.pending.clear();
}

std::vector<Json> DataLogger::messages()
{
    return snapshot().entries;
}

DataLogger::Snapshot DataLogger::snapshot()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    Snapshot result;
    result.entries.reserve(s.pending.size());
    for (const Pending &pending : s.pending)
        result.entries.push_back(pending.entry);
    // Marks start at 1, so 0 drops nothing.
    result.lastMark = s.pending.empty() ? 0 : s.pending.back().mark;
    return result;
}

void DataLogger::dropThrough(quint64 lastMark)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // With marks 3, 4 and 5 waiting, a `lastMark` of 4 leaves only 5.
    std::erase_if(s.pending, [lastMark](const Pending &pending) { return pending.mark <= lastMark; });
}

} // namespace records
