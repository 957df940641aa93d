// Cost of building an engine (what tervolin_open pays) and of rebuilding its
// route table (what every begin and configuration change pays). Both are
// checked against the table they should produce.
#include <benchmark/benchmark.h>

#include "engine/tervolin_engine.h"

namespace {

void BM_ConstructEngine(benchmark::State& state) {
    const size_t routes = Tervolin(true, true).routes.size();
    for (auto _ : state) {
        Tervolin engine(true, true);
        benchmark::DoNotOptimize(&engine);
        if (engine.routes.size() != routes) state.SkipWithError("route table differs");
    }
}
BENCHMARK(BM_ConstructEngine)->Unit(benchmark::kMicrosecond);

void BM_RebuildRoutes(benchmark::State& state) {
    Tervolin engine(true, true);
    const size_t routes = engine.routes.size();
    int32_t colorSpace = 1;
    for (auto _ : state) {
        engine.RebuildRoutes(colorSpace, false);
        colorSpace = 3 - colorSpace;
        if (engine.routes.size() != routes) state.SkipWithError("route table differs");
    }
    state.counters["routes"] = static_cast<double>(routes);
}
BENCHMARK(BM_RebuildRoutes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
