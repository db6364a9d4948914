#pragma once

#include <QString>

namespace records {

// events.log in the data folder: what the program did to the user's files (a file moved aside,
// a write refused, a damaged file kept), one dated line each. Unlike log.txt, which holds the
// current run's texts only, it is appended to, so the line is still there at the next start.
QString eventLogPath();

// Files past this size are rotated to events.log.1 before the next line is written.
inline constexpr qint64 kEventLogLimit = 1024 * 1024;

// Appends one line "<UTC time> <text>"; a failure is absorbed: the event is in log.txt too.
void appendEvent(const QString &text);

} // namespace records
