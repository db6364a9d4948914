/*
 * Takes one pass over the attributes, each match overwriting the last, so iteration order settles
 * which temperature is returned.
 */
#include "temperature.h"

#include "hex.h"

#include <cmath>

const QStringList &temperatureNames()
{
    static const QStringList names { QStringLiteral("Temperature"), QStringLiteral("Disk Temperature"),
        QStringLiteral("Composite Temperature"), QStringLiteral("Airflow Temperature") };
    return names;
}

QString calculateTemp(const AttributeMap &attributes)
{
    QString temperature;
    for (const auto &[key, entry] : attributes) {
        if (key == u"Temperature" || key == u"Disk Temperature" || key == u"Airflow Temperature") {
            // A raw value ending in "0025" gives "37"; an unreadable one gives "0", not the empty
            // text.
            temperature = QString::number(hexToDecimal2(entry.raw).value_or(0));
        } else if (key == u"Composite Temperature") {
            // A value of 310 gives 36.85, rounded to "37".
            bool ok = false;
            qlonglong value = entry.value.toLongLong(&ok);
            if (!ok)
                value = 0;
            // std::round takes halves away from zero
            temperature = QString::number(static_cast<qlonglong>(std::round(static_cast<double>(value) - 273.15)));
        }
    }
    return temperature;
}
