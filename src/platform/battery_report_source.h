#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace platform {

// What the platform gives as the battery report: on Windows the HTML file that powercfg
// writes, on Linux a text of the same shape made from the power-supply class, so that
// one extraction serves both.
struct BatteryReport {
    bool toolRan = false; // false: the report tool could not run or failed
    std::optional<QByteArray> content; // no value: the report file could not be read
    bool html = true; // false: the content is the text itself, with no markup to take away
};

QCoro::Task<BatteryReport> produceBatteryReport();

// Windows: the report file, battery-report.txt in the second ancestor of the temporary
// folder, with backslashes as powercfg is given it.
QString windowsBatteryReportPath();

// Linux: the folder holding BAT* supplies; tests point it at a fake folder (empty restores).
void setPowerSupplyFolderForTesting(const QString &folder);

// Linux: "DESIGN CAPACITY 1,250 mWh FULL CHARGE CAPACITY 1,093 mWh" per battery, in folder
// order, or "No batteries are currently installed" when no BAT* gives both capacities.
QString powerSupplyReportText(const QString &folder);

} // namespace platform
