#pragma once

#include "drives/drive_library.h"

#include <QCoro/QCoroTask>

// The pass of the main page and start-up bindings on a worker thread: the window keeps
// answering while smartctl runs. Each problem line of the pass goes to the error log.
QCoro::Task<DrivePass> readMainDrives(DriveWake wake);

// The hardware facts (GetDriveInfo) on a worker thread. Throws as gatherHardwareFacts does.
struct HardwareFacts;
QCoro::Task<HardwareFacts> gatherHardwareFactsInBackground(platform::BindingSet set);
