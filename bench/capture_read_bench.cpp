// Reading the nine fixture drives through the capture source, the way the program refreshes
// its drive list: the list, then every drive's attributes, each record freed after use.
#include "cdata_array.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

void captureRead(benchmark::State &state)
{
    setenv("ZOVREK_SMART_CAPTURE", ZOVREK_FIXTURES "/smartctl", 1);
    for (auto _ : state) {
        CDataArray *drives = initializeDrives();
        int32_t count = drives->count;
        freeInitializeCDataArray(drives);
        int64_t attributes = 0;
        for (int32_t i = 0; i < count; ++i) {
            CDataArray *array = sendDynamicCDataArray(i);
            attributes += array->count;
            freeDynamicCDataArray(array);
        }
        benchmark::DoNotOptimize(attributes);
        if (count != 9)
            state.SkipWithError("the capture folder did not give nine drives");
    }
}
BENCHMARK(captureRead)->Unit(benchmark::kMillisecond);

} // namespace
