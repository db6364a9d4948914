#include "output_text.h"

namespace cli {

QString terminalText(const QString &text)
{
    QString safe = text;
    for (QChar &c : safe) {
        const char16_t code = c.unicode();
        // C0, DEL and C1: the last holds the one-byte CSI (U+009B) that some terminals honour.
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
            c = QChar::ReplacementCharacter;
    }
    return safe;
}

QString spreadsheetCell(const QString &text)
{
    QString cell = text;
    bool isNumber = false;
    cell.toDouble(&isNumber);
    // A number (a negative temperature) is read as a number, never run.
    if (!cell.isEmpty() && !isNumber) {
        const QChar first = cell.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
            cell.prepend(u'\'');
    }
    if (!cell.contains(u',') && !cell.contains(u'"') && !cell.contains(u'\n') && !cell.contains(u'\r'))
        return cell;
    return u'"' + cell.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

} // namespace cli
