/*
 * Turns a drive's verdict into text: a bare keyword, or a full line that also names the attributes
 * concerned.
 */
#include "drive_verdict.h"

QString verdictKeyword(const DriveVerdict &verdict)
{
    switch (verdict.assessment) {
    case DriveVerdict::Assessment::Passed:
        return QStringLiteral("passed");
    case DriveVerdict::Assessment::Failed:
        return QStringLiteral("failed");
    case DriveVerdict::Assessment::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString verdictLine(const DriveVerdict &verdict)
{
    QString line = QStringLiteral("Drive's own verdict: ");
    switch (verdict.assessment) {
    case DriveVerdict::Assessment::Passed:
        line += QStringLiteral("passed");
        break;
    case DriveVerdict::Assessment::Failed:
        line += QStringLiteral("FAILED");
        break;
    case DriveVerdict::Assessment::Unknown:
        line += QStringLiteral("not reported");
        break;
    }
    // The details depend on the lists alone, so even a passed verdict can show them. With both
    // lists filled the line ends like "(failing now: A, B; failed in the past: C)"; with both
    // empty there are no brackets.
    QStringList details;
    if (!verdict.failing.isEmpty())
        details.append(QStringLiteral("failing now: ") + verdict.failing.join(QStringLiteral(", ")));
    if (!verdict.failedInPast.isEmpty())
        details.append(QStringLiteral("failed in the past: ") + verdict.failedInPast.join(QStringLiteral(", ")));
    if (!details.isEmpty())
        line += QStringLiteral(" (") + details.join(QStringLiteral("; ")) + QLatin1Char(')');
    return line;
}
