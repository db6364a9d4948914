#pragma once

#include "attribute_map.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

// A rule needed the low 16 bits of a raw value that is not hexadecimal.
class HealthEvaluationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HealthResult {
    double health = 100.0; // 1 to 100
    QString issues; // the summary text shown in the issues dialog
    QString type; // "HDD", "Sata SSD", "Nvme SSD", "SSD" or "Unknown"
};

// The attribute names the health rules look up, in lookup order. Two names repeat and
// "231" fetches the attribute with that id, judged by the name the drive gives it.
const QStringList &evaluatedNames();

// Deducts from 100 rule by rule over the map, in map order. Pure: the result depends on this
// drive alone. The type is `ownType`, what the drive's own report says it is; when that is
// empty, the type-telling attributes of this drive decide (the last one wins), else "Unknown".
HealthResult calculateHealth(const AttributeMap &attributes, const QString &ownType = {});

// The health as the per-drive lists and the data log write it: the shortest decimal that
// reads back as the same double, with at least one digit after the point ("100.0").
QString healthText(double health);
