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
    // False for a test found in the drive's log that is too old to be told as news
    // (unwatchedSelfTestIsNews): kept, and a failure raises no alert.
    bool raisesAlert = true;

    // The same test seen twice (by the window and a command at once) is one row.
    QString entryKey() const;
};

// The serial number and model a drive key (DriveIdentity::key) was made of; the serial is
// empty for a drive known without one, which cannot be asked for a self-test.
DriveIdentity identityOfKey(const QString &key);

// "Self-test of MODEL (SERIAL) failed: WHY at LBA N" for a failed test; "" for any other.
QString selfTestAlertText(const SelfTestRecord &test);

// Whether a finished test found in a drive's log, whose end no one here watched, is news to
// tell: a drive's log keeps failures of years ago, and the first look at it must not raise
// them as if they had just happened. It is news when it ended at or after the power-on hour at
// which the history first read the drive (`firstReadHours`: the drive's hours then), or when the
// history holds a test of the drive already: every kept test was the newest of its log, so a
// newest entry the history lacks came after it. That last rule also covers a drive past
// 65,535 hours, whose ATA log counts its hours in 16 bits. Pure.
bool unwatchedSelfTestIsNews(
    std::optional<int> entryHours, std::optional<qint64> firstReadHours, bool historyHoldsATestOfTheDrive);

// The S.M.A.R.T. report's line for a drive: "Last self-test: short, passed (2026-12-17 15:00 UTC)",
// or "Last self-test: none recorded".
QString selfTestReportLine(const std::optional<SelfTestRecord> &test);

} // namespace history
