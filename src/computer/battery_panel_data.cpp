/*
 * Reads the battery report for the panel and, once a battery is known, adds the health to the data
 * log. Reading and logging fail separately: a report error keeps the panel's defaults and still
 * lets the entry be made, and a logging error still returns the panel.
 */
#include "battery_panel_data.h"

#include "battery_report.h"
#include "records/data_log.h"
#include "records/data_logger.h"
#include "records/logger.h"
#include "records/timestamp.h"
#include "state/api.h"

QCoro::Task<BatteryPanelData> getBattData(Api &api)
{
    BatteryPanelData panel;
    try {
        const BatteryReading reading = extractBattery(co_await readBatteryReport());
        if (reading.kind == BatteryReading::Kind::Measured) {
            panel.measured = true;
            panel.health = reading.health;
        }
    } catch (const std::exception &) {
        // A report that cannot be taken apart shows the empty box; the battery step logs it.
    }
    // This flag comes from `api`, not from the reading above, so the entry can carry the default
    // 100 when this reading failed after an earlier one succeeded.
    if (!api.hasBattery)
        co_return panel;
    try {
        records::Json entry;
        entry["batteryData"]["dOLC"] = records::currentTimestamp().toStdString();
        entry["batteryData"]["batteryHealth"] = panel.health;
        records::DataLogger::log(std::move(entry));
        records::saveDataLogToFile(false);
    } catch (const std::exception &error) {
        records::Logger::log(QString::fromLatin1("----------------------------couldnt save because of \n")
            + QString::fromUtf8(error.what()));
    }
    co_return panel;
}
