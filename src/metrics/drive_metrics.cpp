#include "drive_metrics.h"

#include "exposition_text.h"

#include <set>
#include <utility>

namespace metrics {
namespace {

using Labels = std::vector<std::pair<const char *, std::string>>;

class FamilyWriter {
public:
    FamilyWriter(std::string &out, const char *name, const char *help)
        : m_out(out)
        , m_name(name)
        , m_help(help)
    {
    }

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
                line += escapeLabelValue(labels[i].second);
                line += '"';
            }
            line += '}';
        }
        if (!m_seen.insert(line).second)
            return;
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
    std::set<std::string> m_seen;
};

Labels driveLabels(const DriveMetrics &drive)
{
    return { { "disk", drive.disk }, { "serial", drive.serial } };
}

Labels attributeLabels(const DriveMetrics &drive, const AttributeMetrics &attribute)
{
    Labels labels = driveLabels(drive);
    labels.emplace_back("id", std::to_string(attribute.id));
    labels.emplace_back("name", attribute.name);
    return labels;
}

} // namespace

// Family by family, so that each family's samples stand together as the format requires.
std::string exposition(const std::vector<DriveMetrics> &drives, const CollectMetrics &collect)
{
    std::string out;

    FamilyWriter info(
        out, "zovrek_drive_info", "Drive identity: model, serial number, drive type and size (always 1).");
    for (const DriveMetrics &d : drives) {
        Labels labels = driveLabels(d);
        labels.emplace_back("model", d.model);
        labels.emplace_back("type", d.type);
        labels.emplace_back("size", d.size);
        info.sample(labels, 1);
    }

    FamilyWriter health(out, "zovrek_drive_health_percent", "Health figure of the drive, 1 to 100.");
    for (const DriveMetrics &d : drives) {
        if (d.healthPercent)
            health.sample(driveLabels(d), *d.healthPercent);
    }

    FamilyWriter temperature(out, "zovrek_drive_temperature_celsius", "Temperature the drive reports.");
    for (const DriveMetrics &d : drives) {
        if (d.temperatureCelsius)
            temperature.sample(driveLabels(d), *d.temperatureCelsius);
    }

    FamilyWriter failed(out, "zovrek_drive_smart_failed",
        "The drive's own S.M.A.R.T. verdict: 1 when it reports itself failing, 0 when it passes.");
    for (const DriveMetrics &d : drives) {
        if (d.smartFailed)
            failed.sample(driveLabels(d), *d.smartFailed ? 1 : 0);
    }

    FamilyWriter selfTestPassed(out, "zovrek_drive_self_test_last_passed",
        "Whether the drive's last self-test passed: 1 passed, 0 failed or aborted.");
    for (const DriveMetrics &d : drives) {
        if (d.selfTestPassed)
            selfTestPassed.sample(driveLabels(d), *d.selfTestPassed ? 1 : 0);
    }
    FamilyWriter selfTestTime(out, "zovrek_drive_self_test_last_timestamp_seconds",
        "When the drive's last self-test was seen finished, in seconds since the epoch.");
    for (const DriveMetrics &d : drives) {
        if (d.selfTestTimestampSeconds)
            selfTestTime.sample(driveLabels(d), *d.selfTestTimestampSeconds);
    }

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
    for (const Column &column : columns) {
        FamilyWriter family(out, column.name, column.help);
        for (const DriveMetrics &d : drives) {
            for (const AttributeMetrics &attribute : d.attributes) {
                if (const std::optional<double> value = column.read(attribute))
                    family.sample(attributeLabels(d, attribute), *value);
            }
        }
    }

    FamilyWriter success(out, "zovrek_collect_success", "1 when this collection read the drives, 0 when it failed.");
    success.sample({}, collect.success ? 1 : 0);
    FamilyWriter timestamp(out, "zovrek_collect_timestamp_seconds", "Unix time of this collection.");
    timestamp.sample({}, collect.timestampSeconds);
    return out;
}

} // namespace metrics
