#include "records/data_log.h"
#include "records/data_logger.h"
#include "records/json_file.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

using records::Json;

namespace {

Json driveFields(int disk, double health)
{
    return { { "dOLC", "2026-12-13 23:54:56.123456" }, { "driveName", "Samsung SSD 970 EVO Plus 1TB" },
        { "diskNumber", std::to_string(disk) }, { "driveHealth", health }, { "driveRemainingCapacity", 42 } };
}

// Ten entries merged into a log of 1,000 drives: five replace a drive whose health
// dropped, five add new drives, so every round reads, merges and writes the whole file.
void mergeTenIntoAThousand(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/Datalog.json");
    Json stored = Json::object();
    for (int disk = 0; disk < 1000; ++disk)
        stored["driveNumber" + std::to_string(disk)] = driveFields(disk, 100.0);
    const QByteArray original = records::jsonText(stored);

    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(original);
        }
        records::DataLogger::clearMessages();
        for (int i = 0; i < 10; ++i) {
            const int disk = i < 5 ? i * 200 : 1000 + i;
            records::DataLogger::log({ { "driveNumber" + std::to_string(disk), driveFields(disk, 87.5) } });
        }
        state.ResumeTiming();

        benchmark::DoNotOptimize(records::mergeDataLog(path));
    }
}

// The same merge without the file: parse, merge and serialise only, to tell the JSON
// work apart from the disk's share (QSaveFile syncs the new file before renaming it).
void mergeTenIntoAThousandInMemory(benchmark::State &state)
{
    Json stored = Json::object();
    for (int disk = 0; disk < 1000; ++disk)
        stored["driveNumber" + std::to_string(disk)] = driveFields(disk, 100.0);
    const std::string original = records::jsonText(stored).toStdString();
    std::vector<Json> entries;
    for (int i = 0; i < 10; ++i) {
        const int disk = i < 5 ? i * 200 : 1000 + i;
        entries.push_back({ { "driveNumber" + std::to_string(disk), driveFields(disk, 87.5) } });
    }

    for (auto _ : state) {
        Json merged = records::parseJson(original);
        records::mergeEntries(merged, entries);
        benchmark::DoNotOptimize(records::jsonText(merged));
    }
}

} // namespace

BENCHMARK(mergeTenIntoAThousand)->Unit(benchmark::kMillisecond);
BENCHMARK(mergeTenIntoAThousandInMemory)->Unit(benchmark::kMillisecond);
