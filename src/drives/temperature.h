#pragma once

#include "attribute_map.h"

#include <QString>
#include <QStringList>

// The names a drive may report its temperature under, in the order they are looked up:
// a later one found wins over an earlier one.
const QStringList &temperatureNames();

// The drive's temperature in whole degrees as text, "" when none of the names is present.
// The raw-based names read the low 16 bits of the raw value; "Composite Temperature"
// (NVMe) is in kelvin in the value column.
QString calculateTemp(const AttributeMap &attributes);
