#pragma once

#include <optional>
#include <string>
#include <vector>

// What one collection knows about the drives, and its Prometheus exposition. Texts are the
// bytes as read (UTF-8 as far as the drive's firmware kept to it); the writer repairs them.
namespace metrics {

struct AttributeMetrics {
    int id = 0;
    std::string name;
    int value = 0;
    int worst = 0;
    int threshold = 0;
    std::optional<double> raw; // nullopt when the raw text is not a number
};

struct DriveMetrics {
    std::string disk;
    std::string serial;
    std::string model;
    std::string type;
    std::string size;
    std::optional<double> healthPercent; // nullopt: no S.M.A.R.T. data, no health figure
    std::optional<double> temperatureCelsius;
    std::optional<bool> smartFailed; // the drive's own verdict; nullopt when it gave none
    // The last self-test the history kept: whether it passed, and when it was seen finished.
    std::optional<bool> selfTestPassed;
    std::optional<double> selfTestTimestampSeconds;
    std::vector<AttributeMetrics> attributes;
};

struct CollectMetrics {
    bool success = false;
    double timestampSeconds = 0;
};

// The text exposition format 0.0.4: every family that has samples, each with its HELP and
// TYPE lines. Every drive sample carries `disk` and `serial` labels; a sample whose labels
// repeat an earlier one of its family is left out, since a scraper rejects the whole
// exposition for one duplicate.
std::string exposition(const std::vector<DriveMetrics> &drives, const CollectMetrics &collect);

} // namespace metrics
