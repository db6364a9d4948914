#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

namespace screens {

// Text fitted into a fixed box: the largest pixel size at which it fits in the allowed lines
// broken only between words (at blanks, after hyphens and underscores). Failing that, a
// single word (a long raw value) may break between characters at the smallest size; any
// other text takes the allowed lines at the smallest size with the last one cut by an ellipsis.
struct CellText {
    int pixelSize = 0;
    QStringList lines;
    bool elided = false;
};

struct CellTextLimits {
    int largest = 40;
    int smallest = 10;
    int maxLines = 2;
};

CellText fitCellText(const QString &text, const QFont &font, QSize box, CellTextLimits limits = {});

} // namespace screens
