#pragma once

#include <QCoro/QCoroTask>

struct Api;

// What the main page's battery panel shows, without the panel itself.
struct BatteryPanelData {
    bool measured = false; // false: the panel is an empty box
    qint64 health = 100; // the working health value; 100 without a reading
};

// The panel's data: reads the report afresh and, while `api.hasBattery` holds, logs the
// "batteryData" entry (dOLC, batteryHealth = the working value) and merges the data log
// without reopening the page; a failed merge is logged as
// "----------------------------couldnt save because of \n" and the error. Never throws and
// never changes the battery fields of `api`.
QCoro::Task<BatteryPanelData> getBattData(Api &api);
