/*
 * Produces the battery report in one of two ways. On Linux it reads the capacities from the
 * power-supply folder and words them as a text; elsewhere it runs powercfg, waits for it, and then
 * reads the file it wrote. Both fill the same BatteryReport, in which a tool that failed and a
 * report that could not be read stay distinct.
 */
#include "battery_report_source.h"

#include "known_folders.h"
#include "platform.h"
#include "process_runner.h"

#include <QDir>
#include <QFile>

namespace platform {
namespace {

// Empty stands for /sys/class/power_supply. Shared by the whole process without a lock.
QString g_powerSupplyFolder;

std::optional<qint64> readNumber(const QDir &supply, const char *name)
{
    QFile file(supply.filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A file that holds no number counts the same as a missing one. The trimming takes off the
    // newline that sysfs puts after a value.
    bool ok = false;
    const qint64 value = file.readAll().trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// The kernel gives energy in µWh, or charge in µAh with the design voltage in µV.
std::optional<qint64> capacityMilliwattHours(const QDir &supply, const char *energy, const char *charge)
{
    // Energy is preferred, as it needs no voltage; charge is the way out for supplies that lack
    // the energy file. 50002000 µWh gives 50002 mWh, with any rest cut off.
    if (const auto microwattHours = readNumber(supply, energy))
        return *microwattHours / 1000;
    const auto microampHours = readNumber(supply, charge);
    const auto microvolts = readNumber(supply, "voltage_min_design");
    if (!microampHours || !microvolts)
        return std::nullopt;
    // µAh times µV is 10^-12 Wh, so 10^9 of them make 1 mWh: 4000000 µAh at 11400000 µV gives
    // 45600 mWh. Multiplying first keeps the precision, and the product, here 4.56 * 10^13, is far
    // below the 64-bit limit.
    return *microampHours * *microvolts / 1000000000;
}

// powercfg writes capacities with "," between thousands: 50,002 mWh.
QString withThousands(qint64 value)
{
    QString digits = QString::number(value);
    // Works from the right, so an insertion does not shift the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567. The digit check keeps a comma from following a minus
    // sign.
    for (qsizetype at = digits.size() - 3; at > 0 && digits.at(at - 1).isDigit(); at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

} // namespace

QString windowsBatteryReportPath()
{
    const QString folder = ancestorFolder(knownFolder(KnownFolder::Temporary), 2);
    return QString(folder).replace(QLatin1Char('/'), QLatin1Char('\\')) + QStringLiteral("\\battery-report.txt");
}

void setPowerSupplyFolderForTesting(const QString &folder)
{
    g_powerSupplyFolder = folder;
}

QString powerSupplyReportText(const QString &folder)
{
    QStringList batteries;
    const QDir supplies(folder);
    // The entries in sysfs are links to device folders, which QDir::Dirs includes; a NoSymLinks
    // filter would leave none. The order is by text, so BAT10 comes before BAT2.
    for (const QString &name :
        supplies.entryList({ QStringLiteral("BAT*") }, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir supply(supplies.filePath(name));
        const auto design = capacityMilliwattHours(supply, "energy_full_design", "charge_full_design");
        const auto full = capacityMilliwattHours(supply, "energy_full", "charge_full");
        // A battery with one capacity missing is left out, since the text needs the pair.
        if (design && full)
            batteries.append(QStringLiteral("DESIGN CAPACITY %1 mWh FULL CHARGE CAPACITY %2 mWh")
                                 .arg(withThousands(*design), withThousands(*full)));
    }
    if (batteries.isEmpty())
        return QStringLiteral("No batteries are currently installed");
    return batteries.join(QLatin1Char(' '));
}

QCoro::Task<BatteryReport> produceBatteryReport()
{
    BatteryReport report;
    if (current() == Os::Linux) {
        const QString folder
            = g_powerSupplyFolder.isEmpty() ? QString::fromLatin1("/sys/class/power_supply") : g_powerSupplyFolder;
        // No program runs here; the mark says that the report was made, even when it tells of no
        // battery.
        report.toolRan = true;
        report.content = powerSupplyReportText(folder).toUtf8();
        report.html = false;
        co_return report;
    }
    const QString path = windowsBatteryReportPath();
    const QStringList arguments { QString::fromLatin1("/batteryreport"), QString::fromLatin1("/output"), path };
    const ProcessResult result = co_await processRunner().run(QString::fromLatin1("powercfg"), arguments);
    // Leaves before the file is opened, so a report left by an earlier run is not taken for this
    // one's.
    if (!result.succeeded())
        co_return report;
    report.toolRan = true;
    QFile file(path);
    // If the file cannot be opened, `content` stays without a value while toolRan is true.
    if (file.open(QIODevice::ReadOnly))
        report.content = file.readAll();
    co_return report;
}

} // namespace platform
