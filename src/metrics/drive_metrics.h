#pragma once

#include "carried_samples.h"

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
    std::string device; // the kernel's name ("sda", "nvme0n1"); "" when not known
    std::string model;
    std::string type;
    std::string size;
    std::string firmware;
    std::optional<double> healthPercent; // nullopt: no S.M.A.R.T. data, no health figure
    std::optional<double> temperatureCelsius;
    std::optional<double> temperatureLimitCelsius; // above it the drive raises an alert
    std::optional<bool> smartFailed; // the drive's own verdict; nullopt when it gave none
    bool active = true; // read in this collection; false: its last reading, kept while it sleeps
    bool nvme = false; // the attributes are the NVMe health log: they have no ATA ids
    std::optional<double> capacityBytes;
    // Filled from the attributes by deriveCounters (drive_counters.h).
    std::optional<double> powerOnSeconds;
    std::optional<double> reallocatedSectors;
    std::optional<double> pendingSectors;
    std::optional<double> uncorrectableErrors;
    std::optional<double> mediaErrors;
    std::optional<double> lifeUsedRatio; // 0 new, 1 at the end of its rated life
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
// TYPE lines. Every drive sample carries `disk` and `serial` labels, and `device` where it is
// known; a sample whose labels repeat an earlier one of its family is left out, since a
// scraper rejects the whole exposition for one duplicate. NVMe health-log entries have a
// family of their own: their numbers are no ATA ids, and rules written for ATA ids must not
// match them.
// `carried`: samples of drives that were not read now (carried_samples.h), each written in its
// family after the drives read now.
std::string exposition(
    const std::vector<DriveMetrics> &drives, const CollectMetrics &collect, const std::vector<Sample> &carried = {});

} // namespace metrics
