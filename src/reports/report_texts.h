#pragma once

#include "zovrek_version.h"

#include <QString>

namespace reports {

// The program's own version as both reports print it.
inline QString reportVersion()
{
    return QStringLiteral(ZOVREK_VERSION);
}

// Both reports keep 1.5 cm at the bottom of the page, whatever the paper's own margin.
inline constexpr double reportBottomMargin = 1.5 * 72.0 / 2.54;

// The two footers differ by one blank: the computer report's second line begins with it.
inline QString driveReportFooter(int page, int pageCount)
{
    return QStringLiteral("Zovrek version %1\nPage %2 of %3").arg(reportVersion()).arg(page).arg(pageCount);
}

inline QString computerReportFooter(int page, int pageCount)
{
    return QStringLiteral("Zovrek version %1\n Page %2 of %3").arg(reportVersion()).arg(page).arg(pageCount);
}

} // namespace reports
