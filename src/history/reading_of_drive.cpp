/*
 * Condenses one evaluated drive into a Reading. Health, type, temperature and issues come from the
 * evaluation, and the counters are looked up in the drive's attributes through a table of sources.
 * The attribute lists run in parallel: one index selects the name, id, value and raw value of the
 * same attribute. A counter that no source supplies stays absent.
 */
#include "reading_of_drive.h"

#include "drives/drive_verdict.h"
#include "drives/hex.h"

#include <QStringView>
#include <algorithm>
#include <limits>

namespace history {
namespace {

enum class Field { Raw, LowRaw32, Value };

// Where each counter lives. NVMe drives number their log fields from 1, which overlaps the
// ATA ids, so an NVMe drive is read by its field names only and an ATA drive by id or name.
struct CounterSource {
    Counter counter;
    bool nvme;
    int id; // 0: found by name
    const char16_t *name;
    Field field;
};

// Order matters where a counter has several rows: the first row that yields a number wins. An ATA
// drive with both 174 and 192 gets its unsafe shutdowns from 174.
constexpr CounterSource kSources[] = {
    { Counter::Reallocated, false, 5, nullptr, Field::Raw },
    { Counter::Pending, false, 197, nullptr, Field::Raw },
    { Counter::Uncorrectable, false, 198, nullptr, Field::Raw },
    { Counter::ReallocationEvents, false, 196, nullptr, Field::Raw },
    { Counter::PowerOnHours, false, 9, nullptr, Field::LowRaw32 },
    { Counter::UnsafeShutdowns, false, 174, nullptr, Field::Raw },
    { Counter::UnsafeShutdowns, false, 192, nullptr, Field::Raw },
    { Counter::PercentageUsed, false, 0, u"Percent Lifetime Used", Field::Raw },
    { Counter::LifeLeft, false, 0, u"SSD Life Left", Field::Value },
    { Counter::LifeLeft, false, 0, u"Media Wearout Indicator", Field::Value },
    { Counter::LifeLeft, false, 0, u"Remaining Life Percentage", Field::Value },
    { Counter::LifeLeft, false, 0, u"Wear Leveling Count", Field::Value },
    { Counter::MediaErrors, true, 0, u"Media and Data Integrity Errors", Field::Raw },
    { Counter::PercentageUsed, true, 0, u"Percentage Used", Field::Raw },
    { Counter::PowerOnHours, true, 0, u"Power On Hours", Field::Raw },
    { Counter::UnsafeShutdowns, true, 0, u"Unsafe Shutdowns", Field::Raw },
};

// One of the two names is enough. contains() compares whole strings, so the ATA name "Percent
// Lifetime Used" does not match.
bool isNvme(const DriveData &drive)
{
    return drive.attributeNames.contains(QStringLiteral("Composite Temperature"))
        || drive.attributeNames.contains(QStringLiteral("Percentage Used"));
}

std::optional<qint64> fieldOf(const DriveData &drive, qsizetype index, Field field)
{
    // value() gives a default where this list is shorter than attributeNames, instead of reading
    // past its end.
    if (field == Field::Value)
        return drive.values.value(index);
    const std::optional<quint64> raw = hexToDecimal(drive.rawValues.value(index));
    if (!raw)
        return std::nullopt;
    // Drives may pack other data into the upper bytes of the power-on hours. A raw 0x1000003E8 is
    // 4294968296 as a whole, but its low 32 bits are 1000.
    const quint64 number = field == Field::LowRaw32 ? (*raw & 0xFFFFFFFFu) : *raw;
    // Capped before the cast: a raw value with all 64 bits set becomes the highest qint64, not -1.
    return static_cast<qint64>(std::min<quint64>(number, static_cast<quint64>(std::numeric_limits<qint64>::max())));
}

std::optional<qint64> counterOf(const DriveData &drive, const CounterSource &source)
{
    for (qsizetype i = 0; i < drive.attributeNames.size(); ++i) {
        const bool hit
            = source.id != 0 ? drive.ids.value(i) == source.id : drive.attributeNames.at(i) == QStringView(source.name);
        // The first attribute that matches decides, even when its raw text cannot be read; only a
        // later row of the table can still supply the counter then.
        if (hit)
            return fieldOf(drive, i, source.field);
    }
    return std::nullopt;
}

std::optional<int> temperatureOf(const QString &text)
{
    bool ok = false;
    const int degrees = text.toInt(&ok);
    // A text that is not a whole number, an empty one included, gives no temperature instead of 0
    // degrees.
    return ok ? std::optional<int>(degrees) : std::nullopt;
}

} // namespace

QStringList criticalIssueLines(const QString &issues)
{
    QStringList lines;
    for (const QString &line : issues.split(u'\n', Qt::SkipEmptyParts)) {
        // The star must be the very first character, as the test comes before the trimming; it
        // stays in the kept line.
        if (line.startsWith(u'*'))
            lines.append(line.trimmed());
    }
    return lines;
}

DriveIdentity identityOfDrive(const DriveData &drive, const DriveSummary &summary)
{
    return { drive.serialNumber, summary.model, summary.size, summary.disk };
}

Reading readingOfDrive(
    const DriveData &drive, const DriveEvaluation &evaluation, const DriveSummary &summary, qint64 time)
{
    Reading reading;
    reading.drive = identityOfDrive(drive, summary);
    reading.time = time;
    reading.health = evaluation.health.health;
    reading.type = evaluation.health.type;
    reading.temperature = temperatureOf(evaluation.temperature);
    reading.criticalIssues = criticalIssueLines(evaluation.health.issues);
    reading.verdict = verdictKeyword(drive.verdict);
    const bool nvme = isNvme(drive);
    for (const CounterSource &source : kSources) {
        // Rows of the other drive kind are passed over, and a counter already found is not
        // overwritten by a later row.
        if (source.nvme != nvme || reading.counter(source.counter))
            continue;
        reading.setCounter(source.counter, counterOf(drive, source));
    }
    return reading;
}

} // namespace history
