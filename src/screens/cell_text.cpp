#include "cell_text.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace screens {

namespace {

struct Layout {
    QStringList lines;
    qsizetype lastLineStart = 0;
    bool fits = false;
};

Layout layOut(const QString &text, const QFont &font, QSize box, int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    // A long raw value has no blanks; it breaks between characters rather than overflowing.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);

    Layout result;
    qreal height = 0;
    int lineCount = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        if (lineCount < maxLines) {
            result.lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
            result.lastLineStart = line.textStart();
            height += line.height();
        }
        ++lineCount;
    }
    layout.endLayout();
    result.fits = lineCount <= maxLines && height <= box.height();
    return result;
}

} // namespace

CellText fitCellText(const QString &text, const QFont &font, QSize box, CellTextLimits limits)
{
    QFont sized = font;
    auto fitsAt = [&](int size) {
        sized.setPixelSize(size);
        return layOut(text, sized, box, limits.maxLines);
    };

    // Fitting only gets easier as the text shrinks, so the largest size that fits can be
    // found by halving the range rather than trying each size in turn.
    int low = limits.smallest;
    int high = limits.largest;
    Layout best = fitsAt(low);
    if (!best.fits) {
        CellText cut { limits.smallest, best.lines, true };
        if (!cut.lines.isEmpty()) {
            const QString rest = text.mid(best.lastLineStart).simplified();
            cut.lines.last() = QFontMetricsF(sized).elidedText(rest, Qt::ElideRight, box.width());
        }
        return cut;
    }
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        Layout attempt = fitsAt(middle);
        if (attempt.fits) {
            low = middle;
            best = std::move(attempt);
        } else {
            high = middle - 1;
        }
    }
    return { low, best.lines, false };
}

} // namespace screens
