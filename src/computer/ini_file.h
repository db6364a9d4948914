#pragma once

#include <QHash>
#include <QString>
#include <optional>

// A reader of our own for the earlier installation's Zovrek.ini: libinih cuts lines past
// 200 characters and joins duplicate keys, and QSettings turns values with commas into
// lists, so a long e-mail address or an odd value would come back changed.
// - a UTF-8 byte-order mark and CRLF line ends are accepted;
// - "[name]" opens a section, "key=value" splits at the first "=", both sides trimmed;
// - lines starting with ";" or "#", blank lines and lines without "=" are skipped;
// - a duplicate key keeps its first value, as Windows' own profile reader does;
// - quotes and backslashes in values are kept verbatim; names are case-sensitive.
class IniFile {
public:
    static IniFile parse(QString text);
    std::optional<QString> value(const QString &section, const QString &key) const;

private:
    QHash<QString, QHash<QString, QString>> m_sections;
};
