#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

struct Api;

// The battery record's form body: id_battery, chargingStatus "2", remainingCapacity (the
// design capacity) and health, in this order, each name and value percent-encoded as a
// URI component.
QByteArray batteryRecordBody(const Api &api);

// POSTs the record to the API host's "/index.php/api/saveBatteryRecord" with the network
// time-out. Completes with "Response data: " and the body on status 200, otherwise with
// "Failed to load data"; throws std::runtime_error when no answer came (no connection,
// time-out). The response goes to the console only.
QCoro::Task<QString> postBatteryRecord(const Api &api);

// The battery step of the hardware-information step: reads the report, sets the battery
// fields of `api` on a reading, logs a text that cannot be taken apart, and sends the
// record while `api.hasBattery` holds. Never throws.
QCoro::Task<void> runBatteryStep(Api &api);
