/*
 * Keeps the application's per-drive lists parallel: a drive not yet known by its key adds one
 * entry to each list recordDrive fills. recordEvaluatedDrive notes the type first, then hands over
 * to recordDrive.
 */
#include "drive_lists.h"

#include "state/api.h"

bool recordDrive(Api &api, const DriveSummary &summary, const QString &healthText, const QString &temperature)
{
    // Checked before any append, so a repeated drive leaves all these lists and their shared
    // indexes unchanged.
    if (api.driveKeys.contains(summary.key))
        return false;
    api.driveLetters.append(summary.letters);
    api.driveNames.append(summary.model);
    api.driveHealths.append(healthText);
    api.diskNumbers.append(summary.disk);
    api.driveCapacities.append(summary.size);
    api.driveTotalSpaces.append(summary.totalSpace);
    api.driveFreeSpaces.append(summary.freeSpace);
    api.driveTemperatures.append(temperature);
    api.driveKeys.insert(summary.key);
    return true;
}

bool recordEvaluatedDrive(Api &api, const DriveSummary &summary, const DriveEvaluation &evaluation)
{
    api.driveTypes.append(evaluation.health.type);
    api.currentDriveType = evaluation.health.type;
    return recordDrive(api, summary, healthText(evaluation.health.health), evaluation.temperature);
}
