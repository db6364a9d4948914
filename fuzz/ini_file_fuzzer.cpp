// The INI reader of the earlier installation's Zovrek.ini. An even first byte feeds the rest
// to the reader as it is; an odd one writes a file from fuzzed sections, keys and values (with
// comments, blank lines, padding, CRLF and a byte-order mark) and checks that each key reads
// back the first value written for it.
#include "computer/ini_file.h"
#include "fuzz_support.h"
#include "two_mode_input.h"

#include <QHash>
#include <QStringList>
#include <fuzzer/FuzzedDataProvider.h>
#include <utility>

namespace {

QString name(FuzzedDataProvider &input)
{
    const std::string bytes = input.ConsumeRandomLengthString(24);
    QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    text.remove(u'\n');
    return text.trimmed();
}

QString padding(FuzzedDataProvider &input)
{
    static const QString blanks[] = { QString(), QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral(" \t ") };
    return blanks[input.ConsumeIntegralInRange<size_t>(0, std::size(blanks) - 1)];
}

void readBack(FuzzedDataProvider &input)
{
    const bool byteOrderMark = input.ConsumeBool();
    const QString lineEnd = input.ConsumeBool() ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines;
    QHash<std::pair<QString, QString>, QString> firstValues;
    QString section;
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0: {
            const QString opened = name(input);
            lines.append(padding(input) + u'[' + padding(input) + opened + padding(input) + u']' + padding(input));
            section = opened;
            break;
        }
        case 1: {
            const QString key = name(input);
            const QString value = name(input);
            if (key.contains(u'=') || key.startsWith(u';') || key.startsWith(u'#')
                || (key.startsWith(u'[') && value.endsWith(u']')))
                break;
            lines.append(padding(input) + key + padding(input) + u'=' + padding(input) + value + padding(input));
            if (!firstValues.contains({ section, key }))
                firstValues.insert({ section, key }, value);
            break;
        }
        case 2: {
            // Comments may hold anything but a line break.
            const QString comment = (input.ConsumeBool() ? u';' : u'#') + name(input);
            lines.append(padding(input) + comment);
            break;
        }
        default: {
            // Trimmed after the removal: "=  [a]" would otherwise become a section line.
            const QString junk = name(input).remove(u'=').trimmed();
            if (junk.startsWith(u'[') && junk.endsWith(u']'))
                break;
            lines.append(junk);
            break;
        }
        }
    }
    QString text = lines.join(lineEnd);
    if (byteOrderMark)
        text.prepend(QChar(0xFEFF));
    else if (text.startsWith(QChar(0xFEFF)))
        text.prepend(lineEnd);

    const IniFile ini = IniFile::parse(text);
    for (auto it = firstValues.cbegin(); it != firstValues.cend(); ++it) {
        const std::optional<QString> value = ini.value(it.key().first, it.key().second);
        fuzz::require(value == it.value(), "a key reads back the first value written for it",
            "[" + it.key().first.toStdString() + "] " + it.key().second.toStdString() + " in:\n" + text.toStdString());
    }
}

void readAsWritten(const QString &text)
{
    const IniFile ini = IniFile::parse(text);
    for (const char *section : { "", "User", "Computer" }) {
        for (const char *key : { "", "Id", "EmailAddress" }) {
            const std::optional<QString> value = ini.value(QString::fromLatin1(section), QString::fromLatin1(key));
            if (value)
                fuzz::require(*value == value->trimmed() && !value->contains(u'\n'),
                    "a value is one line without blanks at either end", value->toStdString());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz::twoModeInput(data, size, readAsWritten, readBack);
}
