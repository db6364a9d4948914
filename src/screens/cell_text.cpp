#include "cell_text.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <optional>

namespace screens {

namespace {

constexpr QChar kZeroWidthSpace(0x200B);

enum class Breaks {
    BetweenWords, // at blanks and after the underscores and hyphens that join words
    Anywhere, // between any two characters
};

struct Layout {
    QStringList lines;
    QString lastLineOnwards; // the text from the start of the last line shown
    bool fits = false;
};

// Attribute names join their words with underscores ("Reallocated_Sector_Ct"); a zero-width
// space after each one lets the line breaker treat them as the word boundaries they are.
QString withWordBreaks(const QString &text)
{
    QString marked;
    marked.reserve(text.size() + text.size() / 4);
    for (const QChar c : text) {
        marked.append(c);
        if (c == QLatin1Char('_'))
            marked.append(kZeroWidthSpace);
    }
    return marked;
}

bool isOneWord(const QString &text)
{
    const QString trimmed = text.trimmed();
    return std::none_of(trimmed.cbegin(), trimmed.cend(),
        [](QChar c) { return c.isSpace() || c == QLatin1Char('_') || c == QLatin1Char('-'); });
}

QString shown(const QString &laidOut)
{
    return QString(laidOut).remove(kZeroWidthSpace);
}

Layout layOut(const QString &text, const QFont &font, QSize box, int maxLines, Breaks breaks)
{
    const QString marked = breaks == Breaks::BetweenWords ? withWordBreaks(text) : text;
    QTextLayout layout(marked, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(breaks == Breaks::BetweenWords ? QTextOption::WordWrap : QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);

    Layout result;
    qreal height = 0;
    int lineCount = 0;
    bool overflows = false; // a word wider than the box
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        if (lineCount < maxLines) {
            result.lines.append(shown(marked.mid(line.textStart(), line.textLength())).trimmed());
            result.lastLineOnwards = shown(marked.mid(line.textStart()));
            height += line.height();
            overflows = overflows || line.naturalTextWidth() > box.width();
        }
        ++lineCount;
    }
    layout.endLayout();
    result.fits = lineCount <= maxLines && height <= box.height() && !overflows;
    return result;
}

// The largest size in [low, high] at which the text fits, if any.
std::optional<std::pair<int, Layout>> largestFitting(
    const QString &text, const QFont &font, QSize box, CellTextLimits limits, Breaks breaks)
{
    QFont sized = font;
    auto at = [&](int size) {
        sized.setPixelSize(size);
        return layOut(text, sized, box, limits.maxLines, breaks);
    };
    int low = limits.smallest;
    int high = limits.largest;
    Layout best = at(low);
    if (!best.fits)
        return std::nullopt;
    // Fitting only gets easier as the text shrinks, so the largest size that fits can be
    // found by halving the range rather than trying each size in turn.
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        Layout attempt = at(middle);
        if (attempt.fits) {
            low = middle;
            best = std::move(attempt);
        } else {
            high = middle - 1;
        }
    }
    return std::pair { low, std::move(best) };
}

} // namespace

CellText fitCellText(const QString &text, const QFont &font, QSize box, CellTextLimits limits)
{
    // Shrinking comes before breaking a word: "Temperature" small on one line reads better
    // than "Tempe" over "rature", and a number is never split while a smaller size holds it.
    if (auto fitted = largestFitting(text, font, box, limits, Breaks::BetweenWords))
        return { fitted->first, fitted->second.lines, false };
    // A single word too wide even at the smallest size (a long raw value) has no place to
    // break between words; it is still shown whole when it fits broken between characters.
    const CellTextLimits smallestOnly { limits.smallest, limits.smallest, limits.maxLines };
    if (isOneWord(text)) {
        if (auto fitted = largestFitting(text, font, box, smallestOnly, Breaks::Anywhere))
            return { fitted->first, fitted->second.lines, false };
    }

    QFont sized = font;
    sized.setPixelSize(limits.smallest);
    const Layout best = layOut(text, sized, box, limits.maxLines, Breaks::BetweenWords);
    CellText cut { limits.smallest, best.lines, true };
    const QFontMetricsF metrics(sized);
    for (QString &line : cut.lines)
        line = metrics.elidedText(line, Qt::ElideRight, box.width());
    if (!cut.lines.isEmpty())
        cut.lines.last() = metrics.elidedText(best.lastLineOnwards.simplified(), Qt::ElideRight, box.width());
    return cut;
}

} // namespace screens
