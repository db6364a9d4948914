#pragma once

#include <QString>
#include <QStringList>

// The drive's own verdict on its health, as the drive library reports it beside the
// attributes. Shown next to the health figure, never folded into it.
struct DriveVerdict {
    enum class Assessment { Unknown, Passed, Failed };

    Assessment assessment = Assessment::Unknown; // the drive's overall self-assessment
    QStringList failing; // attributes failing now; on NVMe, the critical-warning bits set
    QStringList failedInPast; // attributes that failed at some time before

    // The drive says it is failing: its overall assessment, or an attribute failing now.
    bool reportsFailing() const { return assessment == Assessment::Failed || !failing.isEmpty(); }

    friend bool operator==(const DriveVerdict &, const DriveVerdict &) = default;
};

// "passed", "failed" or "unknown".
QString verdictKeyword(const DriveVerdict &verdict);

// One line for the card's hover text, the issues dialog and the report, such as
// "Drive's own verdict: FAILED (failing now: Reallocated Sectors Count)".
QString verdictLine(const DriveVerdict &verdict);
