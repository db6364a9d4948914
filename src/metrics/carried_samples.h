#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace metrics {

struct Sample {
    std::string family;
    std::vector<std::pair<std::string, std::string>> labels; // values unescaped
    double value = 0;
};

// The samples of a text in the exposition format, in order; comment lines and lines that do
// not read as a sample are skipped.
std::vector<Sample> parseExposition(std::string_view text);

// A drive left asleep keeps the series of its last reading: its drive samples of `previous`
// (the textfile of the collection before), found by the `device` label, unless a drive of that
// name was read now. Its zovrek_drive_active sample says 0.
std::vector<Sample> sleepingDriveSamples(
    std::string_view previous, const std::set<std::string> &asleep, const std::set<std::string> &readNow);

} // namespace metrics
