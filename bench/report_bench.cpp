#include "../tests/reports/smartctl_drive.h"
#include "reports/computer_report.h"
#include "reports/drive_report.h"
#include "reports/page_format.h"
#include "state/api.h"

#include <QDir>
#include <benchmark/benchmark.h>

namespace {

CustomData fixtureDrives()
{
    CustomData data;
    const QDir folder(QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
    for (const QString &name : folder.entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name))
        data.drives << driveFromSmartctl(folder.filePath(name), data.drives.size());
    return data;
}

const reports::AssetLoader assets = reports::assetsFrom({ QStringLiteral(ZOVREK_FIXTURES "/../..") });

// The drive report of the nine captured drives, fonts read from the assets each time as
// the report page does.
void smartReportOfNineDrives(benchmark::State &state)
{
    const CustomData data = fixtureDrives();
    for (auto _ : state) {
        const QByteArray pdf = reports::generateDocument(reports::PageFormat::a4(), data, assets);
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["drives"] = static_cast<double>(data.drives.size());
}
BENCHMARK(smartReportOfNineDrives)->Unit(benchmark::kMillisecond);

// The computer report with fixed facts: the logo and the fonts read, the page laid out.
void computerReport(benchmark::State &state)
{
    Api api;
    api.userEmail = QStringLiteral("ann@example.com");
    api.driveLetters = { QStringLiteral("C") };
    api.driveNames = { QStringLiteral("Samsung SSD 860 EVO 500GB") };
    const reports::ComputerFactsSource facts = [] {
        return reports::ComputerFacts { QStringLiteral("DESK-7"), QStringLiteral("Windows 10"), QStringLiteral("22H2"),
            17, QStringLiteral("Intel(R) Core(TM) i5-8400"), QStringLiteral("2808"), { QStringLiteral("S123") } };
    };
    for (auto _ : state) {
        const QByteArray pdf = reports::generateSmart(reports::PageFormat::letter(), CustomData {}, facts, api, assets);
        benchmark::DoNotOptimize(pdf.data());
    }
}
BENCHMARK(computerReport)->Unit(benchmark::kMillisecond);

} // namespace
