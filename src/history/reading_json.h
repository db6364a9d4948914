#pragma once

#include "history_reading.h"

#include <QByteArray>
#include <QList>
#include <stdexcept>

namespace history {

class ReadingJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A pass's readings as JSON: how the window hands a pass to the program's own process that
// writes it. An array with one object per reading:
//   {"drive": {"serial", "model", "size", "disk"}, "time": ms, "health": number|null,
//    "type", "temperature": integer|null, "verdict": "passed"|"failed"|"unknown",
//    "critical_issues": [text...], "counters": {"reallocated": integer|null, ...}}
// with every key present and no other.
QByteArray readingsToJson(const QList<Reading> &readings);

// The readings of `json`; throws ReadingJsonError, saying what is wrong, for anything but the
// form above: not JSON, a key missing or unknown, a value of the wrong kind or out of range.
QList<Reading> readingsFromJson(const QByteArray &json);

} // namespace history
