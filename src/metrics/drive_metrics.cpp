/*
 * Turns the collected drive figures into Prometheus text, one metric family after another. Each
 * family gets a FamilyWriter, which appends straight to the shared output string; drives read now
 * are written first, then the carried samples of the same family. Since nothing is buffered, one
 * family must be finished before the next one writes its first sample. Figures that are empty
 * produce no sample, and a family without samples leaves no trace in the output.
 */
#include "drive_metrics.h"

#include "exposition_text.h"

#include <initializer_list>
#include <set>
#include <utility>

namespace metrics {
namespace {

using Labels = std::vector<std::pair<std::string, std::string>>;

// Writes the samples of one family and remembers which label sets it has written. Constructing it
// outputs nothing; the header lines wait for the first sample. It keeps references to the output
// and the carried samples, so both must outlive it.
class FamilyWriter {
public:
    FamilyWriter(std::string &out, const char *name, const char *help, const std::vector<Sample> &carried)
        : m_out(out)
        , m_name(name)
        , m_help(help)
        , m_carried(carried)
    {
    }

    // The carried samples of this family, after the drives read now.
    void carry()
    {
        // Runs after the current drives so that, where the labels are the same, the fresh sample
        // is the one kept. Carried label values were unescaped when parsed, and sample() escapes
        // them once more, so they come out as they went in.
        for (const Sample &carried : m_carried) {
            if (carried.family == m_name)
                sample(carried.labels, carried.value);
        }
    }

    // Builds the name and labels first, without the value, because that text is also the key by
    // which duplicates are found.
    void sample(const Labels &labels, double value)
    {
        std::string line = m_name;
        if (!labels.empty()) {
            line += '{';
            for (size_t i = 0; i < labels.size(); ++i) {
                if (i > 0)
                    line += ',';
                line += labels[i].first;
                line += "=\"";
                // Escaping also repairs bad UTF-8, so two serials that differ only in broken bytes
                // can end up as the same text. Comparing the finished text catches that as a
                // duplicate too.
                line += escapeLabelValue(labels[i].second);
                line += '"';
            }
            line += '}';
        }
        // The first sample wins, even if the later one has another value. The comparison is
        // textual: the same labels in another order would count as a new series, so label order
        // has to stay fixed.
        if (!m_seen.insert(line).second)
            return;
        // Repeats have already returned, so the set has size 1 exactly once, at the first sample;
        // the HELP and TYPE lines are thus written once.
        if (m_seen.size() == 1) {
            m_out += "# HELP " + m_name + ' ' + m_help + '\n';
            m_out += "# TYPE " + m_name + " gauge\n";
        }
        m_out += line + ' ' + sampleValue(value) + '\n';
    }

private:
    std::string &m_out;
    std::string m_name;
    std::string m_help;
    const std::vector<Sample> &m_carried;
    std::set<std::string> m_seen;
};

// The labels common to all drive samples, in a fixed order. sleepingDriveSamples() finds a drive
// by `device`, so a drive written without that label cannot be carried over to the next
// collection.
Labels driveLabels(const DriveMetrics &drive)
{
    Labels labels { { "disk", drive.disk }, { "serial", drive.serial } };
    // An empty label is no label to Prometheus: a drive whose name is not known goes without.
    if (!drive.device.empty())
        labels.emplace_back("device", drive.device);
    return labels;
}

// One row of the family table: name, help text and a function that fetches the value. A plain
// function pointer suffices because the lambdas in the table capture nothing.
struct Figure {
    const char *name;
    const char *help;
    std::optional<double> (*read)(const DriveMetrics &);
};

void writeFigures(std::string &out, const std::vector<DriveMetrics> &drives, const std::vector<Sample> &carried,
    std::initializer_list<Figure> figures)
{
    // Families form the outer loop and drives the inner one; the other way round would scatter a
    // family's samples over the text.
    for (const Figure &figure : figures) {
        FamilyWriter family(out, figure.name, figure.help, carried);
        for (const DriveMetrics &d : drives) {
            if (const std::optional<double> value = figure.read(d))
                family.sample(driveLabels(d), *value);
        }
        family.carry();
    }
}

// Id and name together tell attributes of one drive apart, so two entries with the same id but
// different names both stay.
Labels attributeLabels(const DriveMetrics &drive, const AttributeMetrics &attribute)
{
    Labels labels = driveLabels(drive);
    labels.emplace_back("id", std::to_string(attribute.id));
    labels.emplace_back("name", attribute.name);
    return labels;
}

} // namespace

// Family by family, so that each family's samples stand together as the format requires.
std::string exposition(
    const std::vector<DriveMetrics> &drives, const CollectMetrics &collect, const std::vector<Sample> &carried)
{
    std::string out;

    FamilyWriter info(out, "zovrek_drive_info",
        "Drive identity: model, serial number, drive type, size and firmware (always 1).", carried);
    for (const DriveMetrics &d : drives) {
        Labels labels = driveLabels(d);
        labels.emplace_back("model", d.model);
        labels.emplace_back("type", d.type);
        labels.emplace_back("size", d.size);
        // An empty firmware label would equal a missing one to Prometheus, so it is left out.
        if (!d.firmware.empty())
            labels.emplace_back("firmware", d.firmware);
        info.sample(labels, 1);
    }
    // Has to come before the next writer's first sample, or the carried info lines would land
    // inside another family.
    info.carry();

    using Value = std::optional<double>;
    // Adding a family takes just one more row. A lambda that returns a plain number needs the
    // explicit `-> Value`, since its type would otherwise not fit the function pointer in Figure.
    writeFigures(out, drives, carried,
        {
            { "zovrek_drive_active",
                "1 when the drive was read in this collection, 0 when it slept and its last reading is shown.",
                [](const DriveMetrics &d) -> Value { return d.active ? 1 : 0; } },
            { "zovrek_drive_health_percent", "Health figure of the drive, 1 to 100.",
                [](const DriveMetrics &d) { return d.healthPercent; } },
            { "zovrek_drive_health_ratio", "Health figure of the drive as a ratio, 0.01 to 1.",
                [](const DriveMetrics &d) -> Value {
                    // 85 percent becomes 0.85. The optional is tested first so that a drive
                    // without a health figure gets no sample instead of a 0.
                    if (d.healthPercent)
                        return *d.healthPercent / 100;
                    return std::nullopt;
                } },
            { "zovrek_drive_temperature_celsius", "Temperature the drive reports.",
                [](const DriveMetrics &d) { return d.temperatureCelsius; } },
            { "zovrek_drive_temperature_limit_celsius",
                "Temperature above which the drive raises an alert (the limit of its type).",
                [](const DriveMetrics &d) { return d.temperatureLimitCelsius; } },
            { "zovrek_drive_smart_failed",
                "The drive's own S.M.A.R.T. verdict: 1 when it reports itself failing, 0 when it passes.",
                [](const DriveMetrics &d) -> Value {
                    // Two questions in turn: whether there is a verdict at all, then what it says.
                    // Testing only the optional would report a drive that passes as failing.
                    if (d.smartFailed)
                        return *d.smartFailed ? 1 : 0;
                    return std::nullopt;
                } },
            { "zovrek_drive_capacity_bytes", "Capacity of the drive.",
                [](const DriveMetrics &d) { return d.capacityBytes; } },
            { "zovrek_drive_power_on_seconds", "Time the drive has been powered on over its life.",
                [](const DriveMetrics &d) { return d.powerOnSeconds; } },
            { "zovrek_drive_reallocated_sectors", "Sectors the drive has replaced with spare ones.",
                [](const DriveMetrics &d) { return d.reallocatedSectors; } },
            { "zovrek_drive_pending_sectors", "Unstable sectors waiting to be replaced or read again.",
                [](const DriveMetrics &d) { return d.pendingSectors; } },
            { "zovrek_drive_uncorrectable_errors", "Errors the drive could not correct.",
                [](const DriveMetrics &d) { return d.uncorrectableErrors; } },
            { "zovrek_drive_media_errors", "Media and data integrity errors an NVMe drive reports.",
                [](const DriveMetrics &d) { return d.mediaErrors; } },
            { "zovrek_drive_life_used_ratio", "Part of the drive's rated life used, 0 to 1 (solid-state drives).",
                [](const DriveMetrics &d) { return d.lifeUsedRatio; } },
            { "zovrek_drive_self_test_last_passed",
                "Whether the drive's last self-test passed: 1 passed, 0 failed or aborted.",
                [](const DriveMetrics &d) -> Value {
                    // `false` inside the optional is a failed or aborted test and gives 0; an
                    // empty optional means no test is known and gives no sample.
                    if (d.selfTestPassed)
                        return *d.selfTestPassed ? 1 : 0;
                    return std::nullopt;
                } },
            { "zovrek_drive_self_test_last_timestamp_seconds",
                "When the drive's last self-test was seen finished, in seconds since the epoch.",
                [](const DriveMetrics &d) { return d.selfTestTimestampSeconds; } },
        });

    // The counterpart of Figure for values read per attribute instead of per drive.
    struct Column {
        const char *name;
        const char *help;
        std::optional<double> (*read)(const AttributeMetrics &);
    };
    const Column columns[] = {
        { "zovrek_drive_attribute_value", "Normalized value of a S.M.A.R.T. attribute.",
            [](const AttributeMetrics &a) -> std::optional<double> { return a.value; } },
        { "zovrek_drive_attribute_worst", "Worst normalized value of a S.M.A.R.T. attribute the drive recorded.",
            [](const AttributeMetrics &a) -> std::optional<double> { return a.worst; } },
        { "zovrek_drive_attribute_threshold", "Failure threshold of a S.M.A.R.T. attribute's normalized value.",
            [](const AttributeMetrics &a) -> std::optional<double> { return a.threshold; } },
        { "zovrek_drive_attribute_raw", "Raw value of a S.M.A.R.T. attribute.",
            [](const AttributeMetrics &a) { return a.raw; } },
    };
    // An attribute whose raw text is not a number is missing from the raw family only; its value,
    // worst and threshold are still written.
    for (const Column &column : columns) {
        FamilyWriter family(out, column.name, column.help, carried);
        for (const DriveMetrics &d : drives) {
            // NVMe entries have no ATA ids, so they are left to the family below.
            if (d.nvme)
                continue;
            for (const AttributeMetrics &attribute : d.attributes) {
                if (const std::optional<double> value = column.read(attribute))
                    family.sample(attributeLabels(d, attribute), *value);
            }
        }
        family.carry();
    }

    FamilyWriter nvme(
        out, "zovrek_drive_nvme_health_value", "Entry of an NVMe drive's SMART/health log, by name.", carried);
    for (const DriveMetrics &d : drives) {
        if (!d.nvme)
            continue;
        for (const AttributeMetrics &attribute : d.attributes) {
            // Only the raw figure is exported for an NVMe entry; one without a number is skipped.
            if (!attribute.raw)
                continue;
            Labels labels = driveLabels(d);
            // The name alone identifies the entry within the drive, so a second entry of the same
            // name would be dropped as a duplicate.
            labels.emplace_back("name", attribute.name);
            nvme.sample(labels, *attribute.raw);
        }
    }
    nvme.carry();

    // The two collection families describe this run, not a drive. They are written even when there
    // are no drives, and carry() is not called, so an older run's state cannot get in.
    FamilyWriter success(
        out, "zovrek_collect_success", "1 when this collection read the drives, 0 when it failed.", carried);
    success.sample({}, collect.success ? 1 : 0);
    FamilyWriter timestamp(out, "zovrek_collect_timestamp_seconds", "Unix time of this collection.", carried);
    timestamp.sample({}, collect.timestampSeconds);
    return out;
}

} // namespace metrics
