#pragma once

#include "drives/drive_data.h"

#include <QList>

struct Api;

namespace records {

// The start-up drive pass of the hardware-information step, run after the drive records
// were rebuilt and the per-drive lists of `api` emptied. Each drive is evaluated once,
// summarised with its size reduced to its digits and, when its key is new, recorded in
// `api`, logged as "driveNumber<disk>" and merged into Datalog.json before the next
// drive. Never throws:
// - a description of fewer than four pieces or a failed evaluation ends the pass there;
// - a failure while recording skips the drive silently;
// - a failure building or logging the entry is logged as "could not upload the
//   dataLogger\n" plus the error, a failed merge as
//   "----------------------------couldnt save because of \n" plus the error, and the
//   pass goes on; a recorded drive stays recorded.
// Returns the first of those logging failures, so that a caller without a window can tell
// it; empty when every entry reached Datalog.json.
QString buildSpecificAttributeDisplays(const QList<DriveData> &drives, Api &api);

} // namespace records
