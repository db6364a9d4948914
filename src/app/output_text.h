#pragma once

#include <QString>

namespace cli {

// Text read from a drive (a model name, a serial number) is whatever its firmware or a
// hostile device says. Shown on a terminal, ESC, BEL or CR in it would be run as control
// sequences: each control character becomes U+FFFD. Line breaks of our own are added after.
QString terminalText(const QString &text);

// A CSV cell that a spreadsheet would read as a formula (beginning with =, +, -, @, a tab or
// CR) and is no plain number gets a leading ' so that it is shown as text; then it is quoted when it holds a
// separator, a quote or a line break.
QString spreadsheetCell(const QString &text);

} // namespace cli
