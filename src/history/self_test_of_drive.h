#pragma once

#include "drives/drive_self_tests.h"
#include "self_test_record.h"

#include <optional>

namespace history {

// The history's row for a finished entry of the drive's self-test log. Pure.
SelfTestRecord selfTestRecordOf(const DriveIdentity &drive, const SelfTestLogEntry &entry, qint64 time);

// The last self-test the history kept of the drive with this key (DriveIdentity::key), read
// once per process from an existing History.db; nullopt without one. For the commands that
// show the drives once (status, metrics, the report).
std::optional<SelfTestRecord> lastRecordedSelfTest(const QString &driveKey);

} // namespace history
