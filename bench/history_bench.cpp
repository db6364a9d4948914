// History.db: the write of one reading of nine drives (one transaction), the graph's query
// over five years of a drive's readings, and the file size of a year of ten-minute ticks.
#include "history/history_store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using history::Counter;
using history::HistoryStore;
using history::Reading;

constexpr qint64 kTick = 10LL * 60 * 1000;
constexpr qint64 kStart = 1609459200000; // 2021-01-01 UTC

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "history-bench";
    static char *argv[] = { name, nullptr };
    static QCoreApplication *app
        = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

QList<Reading> nineDrives(qint64 time, qint64 tick)
{
    QList<Reading> readings;
    for (int i = 0; i < 9; ++i) {
        Reading r;
        r.drive = { QStringLiteral("SERIAL%1").arg(i), QStringLiteral("Model %1").arg(i), QStringLiteral("2.0 TB"),
            QString::number(i) };
        r.time = time;
        r.health = 97.5;
        r.type = i < 4 ? QStringLiteral("HDD") : QStringLiteral("Nvme SSD");
        r.temperature = 30 + static_cast<int>(tick % 7);
        r.verdict = QStringLiteral("passed");
        r.setCounter(Counter::Reallocated, 8);
        r.setCounter(Counter::Pending, 0);
        r.setCounter(Counter::Uncorrectable, 0);
        r.setCounter(Counter::PowerOnHours, 20000 + tick / 6);
        r.setCounter(Counter::UnsafeShutdowns, 12);
        readings.append(r);
    }
    return readings;
}

void BM_WriteNineDrives(benchmark::State &state)
{
    application();
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("History.db")));
    qint64 tick = 0;
    for (int i = 0; i < 1000; ++i, ++tick)
        store.record(nineDrives(kStart + tick * kTick, tick), {});
    for (auto _ : state) {
        store.record(nineDrives(kStart + tick * kTick, tick), {});
        ++tick;
    }
}
BENCHMARK(BM_WriteNineDrives)->Unit(benchmark::kMillisecond);

// A year of ten-minute ticks for nine drives, thinned as the program thins; the file size is
// reported as a counter (bytes, database and write-ahead log together after a checkpoint).
void BM_YearOfTicksFileSize(benchmark::State &state)
{
    application();
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("History.db"));
        qint64 bytes = 0;
        {
            HistoryStore store(path);
            const qint64 ticks = 365LL * 24 * 6;
            for (qint64 tick = 0; tick < ticks; ++tick)
                store.record(nineDrives(kStart + tick * kTick, tick), {});
        }
        bytes = QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
        state.counters["bytes"] = static_cast<double>(bytes);
    }
}
BENCHMARK(BM_YearOfTicksFileSize)->Unit(benchmark::kSecond)->Iterations(1);

// The graph of one drive over everything: five years, each day of the first years thinned to one
// reading, the last 90 days whole; 400 points grouped in SQL.
void BM_GraphFiveYears(benchmark::State &state)
{
    application();
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("History.db")));
    const qint64 days = 5 * 365;
    qint64 tick = 0;
    for (qint64 day = 0; day < days - 90; ++day, ++tick)
        store.record(nineDrives(kStart + day * 144 * kTick, tick), {});
    for (qint64 t = (days - 90) * 144; t < days * 144; ++t, ++tick)
        store.record(nineDrives(kStart + t * kTick, tick), {});
    const QString key = nineDrives(0, 0).first().drive.key();
    const auto span = store.timeSpan(key);
    for (auto _ : state) {
        const auto points = store.graph(key, span->first, span->second, 400);
        benchmark::DoNotOptimize(points.size());
    }
}
BENCHMARK(BM_GraphFiveYears)->Unit(benchmark::kMillisecond);

} // namespace
