#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <optional>

namespace history {

// The counters the history keeps per reading, in the order of the readings table's columns.
enum class Counter {
    Reallocated,
    Pending,
    Uncorrectable,
    ReallocationEvents,
    MediaErrors,
    PercentageUsed,
    LifeLeft,
    PowerOnHours,
    UnsafeShutdowns,
};
inline constexpr int kCounterCount = 9;

// A drive as the history knows it: by serial number and model, never by its index, which
// moves when a drive is added. A drive that tells no serial number is known by its model,
// size and disk number instead.
struct DriveIdentity {
    QString serial;
    QString model;
    QString size;
    QString disk;

    QString key() const;
    // "MODEL (SERIAL)", or "MODEL (disk N)" without a serial: how an alert names the drive.
    QString label() const;
};

// One drive at one reading.
struct Reading {
    DriveIdentity drive;
    qint64 time = 0; // milliseconds since the epoch, UTC, as the clock said
    std::optional<double> health;
    QString type;
    std::optional<int> temperature;
    QString verdict = QStringLiteral("unknown"); // "passed", "failed" or "unknown"
    QStringList criticalIssues; // the issue lines marked with "*"
    std::array<std::optional<qint64>, kCounterCount> counters {};

    std::optional<qint64> counter(Counter which) const { return counters.at(static_cast<size_t>(which)); }
    void setCounter(Counter which, std::optional<qint64> value) { counters.at(static_cast<size_t>(which)) = value; }
};

} // namespace history
