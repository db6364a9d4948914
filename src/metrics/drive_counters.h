#pragma once

#include "drive_metrics.h"

namespace metrics {

// Fills the figures a dashboard charts for every drive alike (power-on time, damage counters,
// wear) from the drive's attributes, by the names the drive library gives them, so that no
// query needs to know which maker keeps what under which id. A figure the drive does not
// report stays empty.
void deriveCounters(DriveMetrics &drive);

} // namespace metrics
