#pragma once

#include "history_reading.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace history {

// One finished self-test of a drive, as the history keeps it.
struct SelfTestRecord {
    qint64 time = 0; // ms since the epoch, when it was seen finished
    DriveIdentity drive;
    QString kind; // "short", "long", "conveyance" or the drive's own word for another kind
    QString result; // "passed", "failed", "aborted" or "unknown"
    int code = 0; // the drive's own result code
    QString resultText; // as the drive's tool words it ("Completed: read failure")
    std::optional<qint64> failingLba;
    std::optional<int> powerOnHours;

    // The same test seen twice (by the window and a command at once) is one row.
    QString entryKey() const;
};

// The serial number and model a drive key (DriveIdentity::key) was made of; the serial is
// empty for a drive known without one, which cannot be asked for a self-test.
DriveIdentity identityOfKey(const QString &key);

// "Self-test of MODEL (SERIAL) failed: WHY at LBA N" for a failed test; "" for any other.
QString selfTestAlertText(const SelfTestRecord &test);

// The S.M.A.R.T. report's line for a drive: "Last self-test: short, passed (2026-12-17 15:00 UTC)",
// or "Last self-test: none recorded".
QString selfTestReportLine(const std::optional<SelfTestRecord> &test);

} // namespace history
