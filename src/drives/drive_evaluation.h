#pragma once

#include "attribute_map.h"
#include "drive_data.h"
#include "health.h"

#include <QString>

struct DriveEvaluation {
    AttributeMap attributes; // the evaluated names' entries, as the issues dialog lists them
    HealthResult health;
    QString temperature;
};

// Lookup, health and temperature of one drive, as the main page and the start-up pass do
// it; the type is the drive's own kind, else what its attributes tell. Pure. Throws
// HealthEvaluationError as calculateHealth does.
DriveEvaluation evaluateDrive(const DriveData &drive);
