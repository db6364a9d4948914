#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Windows: the firmware product-key query, run directly (no command shell).
QString productKeyQueryProgram();
QStringList productKeyQueryArguments();

// Linux: the firmware's MSDM ACPI table, where the product key is the 29 ASCII bytes at
// offset 56. Answered in the query's output shape: the heading "OA3xOriginalProductKey",
// a line break, then the key and a line break, or nothing after the heading when the
// table is missing, unreadable or too short.
QString firmwareProductKeyOutput(const QString &tablePath);

// The table's path; tests point it at a fake table (empty restores).
QString msdmTablePath();
void setMsdmTablePathForTesting(const QString &path);

} // namespace platform
