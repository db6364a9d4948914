/*
 * Turns a captured smartctl JSON file into a DriveData for report tests. The description is put
 * together first, then the attribute lists are filled from the ATA table or, without one, from the
 * NVMe health log; with neither they stay empty. A file that can't be opened or parsed throws.
 */
#pragma once

#include "drives/drive_data.h"

#include <QFile>
#include <QString>
#include <nlohmann/json.hpp>
#include <stdexcept>

// A drive record made from a captured `smartctl --json -x` output, the way the drive
// library reports one: ATA attributes as they are, NVMe health-log counters as one
// attribute each. Only what the reports print is filled.
inline DriveData driveFromSmartctl(const QString &fileName, int disk)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + fileName.toStdString());
    const nlohmann::json json = nlohmann::json::parse(file.readAll().toStdString());
    // Twelve upper-case hex digits, padded with zeros: 300 becomes 00000000012C.
    const auto hex = [](unsigned long long raw) {
        return QString::number(raw, 16).toUpper().rightJustified(12, QLatin1Char('0'));
    };

    DriveData drive;
    const QString model = QString::fromStdString(json.value("model_name", std::string("Unknown")));
    const unsigned long long bytes = json.contains("user_capacity") ? json["user_capacity"].value("bytes", 0ULL) : 0ULL;
    const QString gigabytes = QString::number(bytes / 1000000000ULL);
    // The four-string arg fills %2 to %5 in one pass, so a percent sign in the model name isn't
    // taken for a placeholder. Disk 0 with 500107862016 bytes and no model gives 0:Unknown:500
    // GB:C:[125/500 GB].
    drive.description = QStringLiteral("%1:%2:%3 GB:%4:[%5/%3 GB]")
                            .arg(disk)
                            .arg(model, gigabytes, QString(QChar(u'C' + disk)), QString::number(bytes / 4000000000ULL));
    if (json.contains("ata_smart_attributes")) {
        for (const auto &attribute : json["ata_smart_attributes"]["table"]) {
            // The six lists are read by common index, so every attribute appends to each.
            drive.attributeNames << QString::fromStdString(attribute["name"].get<std::string>());
            drive.ids << attribute["id"].get<int>();
            drive.values << attribute["value"].get<int>();
            drive.worstValues << attribute["worst"].get<int>();
            drive.thresholds << attribute["thresh"].get<int>();
            drive.rawValues << hex(attribute["raw"]["value"].get<unsigned long long>());
        }
    } else if (json.contains("nvme_smart_health_information_log")) {
        int id = 1;
        // The library's default object type is sorted by key, so ids follow the alphabet. Skipped
        // entries use up no id.
        for (const auto &[name, value] : json["nvme_smart_health_information_log"].items()) {
            if (!value.is_number_unsigned())
                continue;
            const auto number = value.get<unsigned long long>();
            drive.attributeNames << QString::fromStdString(name);
            drive.ids << id++;
            // Capped at 255; the raw value keeps the full number.
            drive.values << static_cast<int>(std::min<unsigned long long>(number, 255));
            drive.worstValues << static_cast<int>(std::min<unsigned long long>(number, 255));
            drive.thresholds << 0;
            drive.rawValues << hex(number);
        }
    }
    return drive;
}
