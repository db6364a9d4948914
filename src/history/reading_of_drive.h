#pragma once

#include "drives/drive_data.h"
#include "drives/drive_evaluation.h"
#include "drives/drive_summary.h"
#include "history_reading.h"

namespace history {

// Who the drive is in the history: its serial number and what its summary tells.
DriveIdentity identityOfDrive(const DriveData &drive, const DriveSummary &summary);

// What the history keeps of one evaluated drive: its identity, health, type, temperature,
// verdict, the critical issue lines and the counters read from its attributes. Pure.
Reading readingOfDrive(
    const DriveData &drive, const DriveEvaluation &evaluation, const DriveSummary &summary, qint64 time);

// The issue lines marked critical ("*" in front), each without its line break.
QStringList criticalIssueLines(const QString &issues);

} // namespace history
