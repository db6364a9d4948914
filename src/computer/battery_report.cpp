#include "battery_report.h"

#include "html_reader.h"
#include "platform/battery_report_source.h"

#include <QStringDecoder>
#include <cmath>
#include <limits>

namespace {

QString decodeStrictly(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

// The text after the first marker, up to a second one, before its first "mWh"; the
// thousands commas dropped. Another separator (a full stop) is read as the decimal point.
double capacityAfter(const QString &text, QLatin1StringView marker)
{
    const QStringList parts = text.split(marker);
    if (parts.size() < 2)
        throw BatteryReportError("the battery report has no " + std::string(marker.data(), marker.size()));
    QString number = parts.at(1).split(QLatin1String("mWh")).first();
    number.remove(QLatin1Char(','));
    bool ok = false;
    const double value = number.trimmed().toDouble(&ok);
    if (!ok)
        throw BatteryReportError("the " + std::string(marker.data(), marker.size()) + " cannot be read as a number: '"
            + number.trimmed().toStdString() + "'");
    return value;
}

} // namespace

QString batteryReportText(const platform::BatteryReport &report)
{
    // The stand-in and the text made on Linux hold no markup: they are their own text, and
    // the HTML parser (its code and tables) is not brought into memory for them.
    if (!report.toolRan)
        return QString::fromLatin1(batteryToolFailedText);
    const QString decoded = report.content ? decodeStrictly(*report.content) : QString();
    return report.html ? readHtmlTextContent(decoded) : decoded;
}

QCoro::Task<QString> readBatteryReport()
{
    co_return batteryReportText(co_await platform::produceBatteryReport());
}

BatteryReading extractBattery(const QString &text)
{
    BatteryReading reading;
    if (text.contains(QLatin1String("No batteries are currently installed")))
        return reading;
    if (text == QLatin1String(batteryToolFailedText)) {
        reading.kind = BatteryReading::Kind::ToolFailed;
        return reading;
    }
    reading.designCapacity = capacityAfter(text, QLatin1String("DESIGN CAPACITY"));
    reading.fullChargeCapacity = capacityAfter(text, QLatin1String("FULL CHARGE CAPACITY"));
    const double health = std::trunc(reading.fullChargeCapacity * 100 / reading.designCapacity);
    if (!std::isfinite(health) || std::abs(health) > double(std::numeric_limits<qint64>::max() / 2)
        || std::abs(reading.designCapacity) > double(std::numeric_limits<qint64>::max() / 2))
        throw BatteryReportError("the battery health cannot be computed from a design capacity of "
            + std::to_string(reading.designCapacity) + " mWh");
    reading.health = static_cast<qint64>(health);
    reading.kind = BatteryReading::Kind::Measured;
    return reading;
}
