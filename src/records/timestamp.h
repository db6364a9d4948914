#pragma once

#include <QString>
#include <chrono>
#include <functional>

namespace records {

using Clock = std::function<std::chrono::system_clock::time_point()>;

// The clock that stamps "dateCreated" and "dOLC". Tests set a fixed one; an empty
// Clock restores the system clock.
void setClock(Clock clock);

// Local time as 2026-12-13 23:54:56.123, with three more digits of microseconds
// (2026-12-13 23:54:56.123456) when the microsecond part is not zero; no time-zone mark.
QString formatTimestamp(std::chrono::system_clock::time_point time);

QString currentTimestamp();

} // namespace records
