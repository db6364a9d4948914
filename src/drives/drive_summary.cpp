/*
 * Splits a drive's colon-separated description into trimmed pieces and fills a DriveSummary from
 * them. The first four pieces are required; a fifth, when present, refines the free and total
 * space.
 */
#include "drive_summary.h"

#include <QStringList>

namespace {

QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

// The "free/total" halves of the space piece: only what comes before the first "GB"
// counts, brackets removed.
QStringList spaceParts(const QString &piece)
{
    // For example "[120/465 GB]" is cut to "[120/465 ", loses its bracket and splits into "120"
    // and "465".
    const qsizetype gb = piece.indexOf(u"GB");
    QString text = gb < 0 ? piece : piece.left(gb);
    text.remove(u'[');
    return text.trimmed().split(u'/');
}

} // namespace

DriveSummary summarizeDrive(const QString &description, SizeForm form)
{
    QStringList pieces = description.split(u':');
    if (pieces.size() < 4)
        throw DriveSummaryError("drive description has fewer than four pieces: " + description.toStdString());
    for (QString &piece : pieces)
        piece = piece.trimmed();

    DriveSummary summary;
    summary.disk = pieces.at(0);
    summary.model = pieces.at(1);
    summary.size = form == SizeForm::DigitsOnly ? digitsOf(pieces.at(2)).trimmed() : pieces.at(2);
    summary.letters = pieces.at(3).isEmpty() ? QStringLiteral("unformatted or raw") : pieces.at(3);
    // Both figures start as the size, so they hold something when the space piece is missing.
    summary.freeSpace = summary.size;
    summary.totalSpace = summary.size;
    if (pieces.size() > 4) {
        const QStringList parts = spaceParts(pieces.at(4));
        summary.freeSpace = digitsOf(parts.at(0));
        if (parts.size() > 1) {
            bool ok = false;
            // If the total has no digits the conversion fails and the size stays; a number loses
            // leading zeros.
            const qlonglong total = digitsOf(parts.at(1)).toLongLong(&ok);
            if (ok)
                summary.totalSpace = QString::number(total);
        }
    }
    // Built last, from the letters after any placeholder was put in.
    summary.key = summary.letters + u'-' + summary.model + u'-' + summary.disk;
    return summary;
}
