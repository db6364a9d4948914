/*
 * Supplies the command that asks Windows for the product key, and on Linux builds text of the same
 * shape from a firmware table, so one parser can serve both.
 */
#include "product_key_source.h"

#include <QFile>

namespace platform {
namespace {
QString g_msdmTablePath;
constexpr qint64 keyOffset = 56;
constexpr qint64 keyLength = 29;
} // namespace

QString productKeyQueryProgram()
{
    return QStringLiteral("wmic");
}

QStringList productKeyQueryArguments()
{
    return { QStringLiteral("path"), QStringLiteral("softwarelicensingservice"), QStringLiteral("get"),
        QStringLiteral("OA3xOriginalProductKey") };
}

QString firmwareProductKeyOutput(const QString &tablePath)
{
    // The heading goes in first, so each early return below still gives a well-formed answer
    // without a key.
    QString output = QStringLiteral("OA3xOriginalProductKey\n");
    QFile table(tablePath);
    if (!table.open(QIODevice::ReadOnly))
        return output;
    // sysfs reports a size of 4096 for every table: read, do not seek by the size.
    const QByteArray bytes = table.readAll();
    // At least 56 + 29 = 85 bytes are needed; a table of 84 gives the heading alone.
    if (bytes.size() < keyOffset + keyLength)
        return output;
    QByteArray key = bytes.mid(keyOffset, keyLength);
    // A NUL ends a shorter key; one in the first byte leaves no key, and no second line is
    // written.
    if (const qsizetype end = key.indexOf('\0'); end >= 0)
        key.truncate(end);
    if (!key.isEmpty())
        output += QString::fromLatin1(key) + QLatin1Char('\n');
    return output;
}

QString msdmTablePath()
{
    return g_msdmTablePath.isEmpty() ? QStringLiteral("/sys/firmware/acpi/tables/MSDM") : g_msdmTablePath;
}

void setMsdmTablePathForTesting(const QString &path)
{
    g_msdmTablePath = path;
}

} // namespace platform
