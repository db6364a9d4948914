#pragma once

#include "drives/drive_library.h"

#include <QCoro/QCoroTask>
#include <optional>

// The pass of the main page and start-up bindings on a worker thread: the window keeps
// answering while smartctl runs. Each problem line of the pass goes to the error log.
// A pass started by `startEarlyMainDrivePass` with the same wake is taken instead of a new one
// when it is at most half a minute old.
QCoro::Task<DrivePass> readMainDrives(DriveWake wake);
// Starts the main page's first pass at once, beside the start-up steps before the page.
void startEarlyMainDrivePass(DriveWake wake);
// The latest pass `readMainDrives` gave, taken once: `collect` shows in its metrics the drives
// it has just read instead of reading every drive a second time. None after a failed read.
std::optional<DrivePass> takeLatestMainDrivePass();

// The hardware facts (GetDriveInfo) on a worker thread, with the serial numbers of the pass
// before when it has them (gatherHardwareFacts). Throws as gatherHardwareFacts does.
// `lsblkDiskSerials` is read on the worker thread and must outlive the task: it is passed as
// a pointer because GCC 12 destroys a coroutine's by-value class argument twice when the call
// stands in a co_await (the list was freed while the latest pass still held it).
struct HardwareFacts;
QCoro::Task<HardwareFacts> gatherHardwareFactsInBackground(
    platform::BindingSet set, const std::optional<QByteArrayList> *lsblkDiskSerials = nullptr);
