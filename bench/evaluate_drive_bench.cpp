// Evaluating one drive as the main page does on every drawing: the attribute lookup for
// the health rules, the health evaluation and the temperature.
#include "drives/drive_evaluation.h"

#include <benchmark/benchmark.h>

namespace {

// A SATA SSD with the attribute set of a Samsung 860-class drive, padded with the
// vendor counters such drives report.
DriveData sataSsd()
{
    // The id stands between value and worst, and all four numbers are ints, so a swapped pair
    // would still compile. Raw values are hexadecimal text: 4A38 is 19000 power-on hours, and the
    // airflow row's 21 is 33, which matches its value of 67 as 100 - 33.
    const struct {
        const char *name;
        int value, id, worst, threshold;
        const char *raw;
    } columns[] = {
        { "Read Error Rate", 100, 1, 100, 6, "0" },
        { "Throughput Performance", 100, 2, 100, 0, "0" },
        { "Reallocated Sectors Count", 100, 5, 100, 10, "0" },
        { "Power-On Hours", 96, 9, 96, 0, "4A38" },
        { "Power Cycle Count", 99, 12, 99, 0, "3C1" },
        { "Unknown Attribute 170", 100, 170, 100, 10, "0" },
        { "Program Fail Count", 100, 171, 100, 0, "0" },
        { "Erase Fail Count", 100, 172, 100, 0, "0" },
        { "Wear Leveling Count", 97, 177, 97, 0, "3A" },
        { "Used Reserved Block Count (Chip)", 100, 178, 100, 10, "0" },
        { "Used Reserved Block Count (Total)", 100, 179, 100, 10, "0" },
        { "Unused Reserved Block Count (Total)", 100, 180, 100, 10, "6A0" },
        { "Program Fail Count (Total)", 100, 181, 100, 10, "0" },
        { "Erase Fail Count (Total)", 100, 182, 100, 10, "0" },
        { "Runtime Bad Block (Total)", 100, 183, 100, 10, "0" },
        { "End-to-End Error", 100, 184, 100, 97, "0" },
        { "Uncorrectable Error Count", 100, 187, 100, 0, "0" },
        { "Command Timeout", 100, 188, 100, 0, "0" },
        { "Airflow Temperature", 67, 190, 52, 0, "21" },
        { "Power-Off Retract Count", 100, 192, 100, 0, "2F" },
        { "Load Cycle Count", 100, 193, 100, 0, "0" },
        { "Hardware ECC Recovered", 200, 195, 200, 0, "0" },
        { "Reallocation Event Count", 100, 196, 100, 0, "0" },
        { "Current Pending Sector Count", 100, 197, 100, 0, "0" },
        { "Uncorrectable Sector Count", 100, 198, 100, 0, "0" },
        { "CRC Error Count", 100, 199, 100, 0, "0" },
        { "Available Reserved Space", 100, 232, 100, 10, "0" },
        { "POR Recovery Count", 99, 235, 99, 0, "1D" },
        { "Total LBAs Written", 99, 241, 99, 0, "2A5F3C81D0" },
        { "Total LBAs Read", 99, 242, 99, 0, "1B2C3D4E5F" },
    };
    DriveData drive;
    // One string packs five fields parted by colons: 0, the model, 500 GB, / and the bracketed
    // 212/457 GB.
    drive.description = QStringLiteral("0:Samsung SSD 860 EVO 500GB:500 GB:/:[212/457 GB]");
    // The six lists are parallel: one index means the same attribute in each, so every pass must
    // append to all of them. Index 3, for example, gives id 9, value 96 and raw 4A38.
    for (const auto &c : columns) {
        drive.attributeNames.append(QString::fromLatin1(c.name));
        drive.values.append(c.value);
        drive.ids.append(c.id);
        drive.worstValues.append(c.worst);
        drive.thresholds.append(c.threshold);
        // Raw values stay text here; 2A5F3C81D0 would not fit a 32-bit int.
        drive.rawValues.append(QString::fromLatin1(c.raw));
    }
    return drive;
}

void BM_EvaluateSataSsd(benchmark::State &state)
{
    // Built once outside the loop, so filling the lists is not timed and each round evaluates the
    // same unchanged drive.
    const DriveData drive = sataSsd();
    for (auto _ : state) {
        DriveEvaluation evaluation = evaluateDrive(drive);
        // Without this the compiler could drop the evaluation, as nothing else reads its result.
        benchmark::DoNotOptimize(evaluation);
    }
}
BENCHMARK(BM_EvaluateSataSsd);

} // namespace
