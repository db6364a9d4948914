// Reads one `smartctl --json -x` output into a drive reading. Pure: text in, reading out.
#ifndef ZOVREK_SMARTCTL_PARSER_H
#define ZOVREK_SMARTCTL_PARSER_H

#include "drive_reading.h"

#include <optional>
#include <string>
#include <string_view>

namespace zovrek::native {

struct ParsedDrive {
    std::optional<DriveReading> drive;
    std::string problem; // why there is no drive; empty when there is one
};

// `processExitStatus` is smartctl's own exit status when the caller ran it; without it the
// status recorded in the output is used.
ParsedDrive parseSmartctlOutput(std::string_view text, std::optional<int> processExitStatus = std::nullopt);

// smartctl run with `-n standby` left the disk asleep and read nothing.
bool reportsStandby(std::string_view text);

// Upper-case hexadecimal without leading zeros, "0" for zero.
std::string hexText(uint64_t value);

} // namespace zovrek::native

#endif
