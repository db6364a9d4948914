/*
 * Turns the text into nested hashes, section to key to value, in one pass; lookups afterwards only
 * read them.
 */
#include "ini_file.h"

IniFile IniFile::parse(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    IniFile ini;
    QString section;
    // A CRLF line keeps its carriage return after this split; trimmed() below takes it off.
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')) || equals < 0)
            continue;
        // Keys before the first heading land under the empty section name, and a heading without
        // keys leaves no entry.
        QHash<QString, QString> &keys = ini.m_sections[section];
        const QString key = line.left(equals).trimmed();
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return ini;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const auto keys = m_sections.constFind(section);
    if (keys == m_sections.cend() || !keys->contains(key))
        return std::nullopt;
    return keys->value(key);
}
