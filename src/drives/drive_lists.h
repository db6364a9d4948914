#pragma once

#include "drive_evaluation.h"
#include "drive_summary.h"

#include <QString>

struct Api;

// The one place where drive passes fill the application's per-drive lists; the evaluation
// and the summary themselves are pure and never touch them.

// Appends the drive to the per-drive lists of `api` unless its key is already recorded;
// true when it was appended.
bool recordDrive(Api &api, const DriveSummary &summary, const QString &healthText, const QString &temperature);

// One evaluated drive: its type joins `driveTypes` (one entry per evaluation, recorded or not)
// and becomes the latest type, then the drive is recorded as recordDrive does.
bool recordEvaluatedDrive(Api &api, const DriveSummary &summary, const DriveEvaluation &evaluation);
