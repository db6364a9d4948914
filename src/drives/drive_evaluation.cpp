#include "drive_evaluation.h"

#include "temperature.h"

#include <algorithm>

DriveEvaluation evaluateDrive(const DriveData &drive)
{
    DriveEvaluation evaluation;
    evaluation.attributes = drive.findAttributes(evaluatedNames());
    evaluation.health = calculateHealth(evaluation.attributes, drive.kind);
    evaluation.temperature = calculateTemp(drive.findAttributes(temperatureNames()));
    // A SAS or SCSI drive gives its own verdict and no attribute table: a drive that says it
    // is failing is not left at full health.
    const AttributeMap verdict = drive.findAttributes({ QStringLiteral("SMART Health Status") });
    for (const auto &[name, entry] : verdict) {
        if (entry.raw == u"0") {
            evaluation.health.health = std::min(evaluation.health.health, 1.0);
            evaluation.health.issues
                = QStringLiteral("The drive's own health check says it is failing.\n") + evaluation.health.issues;
        }
    }
    return evaluation;
}
