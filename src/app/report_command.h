#pragma once

#include "app/cli.h"

class QTextStream;

namespace cli {

// The report command's work, inside the report module: writes the chosen report to
// `report.output`. 0 when the file was written, else 1 after one line on `err`.
int writeReport(const Report &report, QTextStream &err);

} // namespace cli
