#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <stdexcept>

// The report text cannot be taken apart: a marker missing, a number unreadable, or a
// design capacity of zero.
class BatteryReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Stands in for the report when the report tool could not run.
inline constexpr auto batteryToolFailedText = "There was an error";

namespace platform {
struct BatteryReport;
}

// The report's text content. The tool failing gives "There was an error"; a report file
// that cannot be read, or is not valid UTF-8, gives the empty text. An HTML report is read
// through the HTML module (html_reader.h): BatteryReportError when it cannot be loaded.
QString batteryReportText(const platform::BatteryReport &report);

// Has the platform produce the report, then takes its text content.
QCoro::Task<QString> readBatteryReport();

struct BatteryReading {
    enum class Kind { NoBattery, ToolFailed, Measured };
    Kind kind = Kind::NoBattery;
    double designCapacity = 0; // mWh
    double fullChargeCapacity = 0; // mWh
    qint64 health = 0; // full charge as a percentage of design, truncated; may pass 100
};

// Takes both capacities out of the report's text content. Throws BatteryReportError.
BatteryReading extractBattery(const QString &text);
