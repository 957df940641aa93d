// Cost of one WorkerPool::Run: an empty item, and 39 small items (the slice
// count of a 1080-row frame), at 1, 2 and 8 threads.
#include "engine/threading/worker_pool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

namespace {

void BM_EmptyRun(benchmark::State& state) {
    WorkerPool pool;
    pool.SetThreadCount(static_cast<int>(state.range(0)));
    auto body = [](int, int) {};
    for (auto _ : state) {
        auto work = threading::MakeWork(0, body);
        pool.Run(&work);
    }
}
BENCHMARK(BM_EmptyRun)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SmallItems(benchmark::State& state) {
    WorkerPool pool;
    pool.SetThreadCount(static_cast<int>(state.range(0)));
    uint64_t sink[39] = {};
    auto body = [&](int index, int) {
        // About a microsecond of arithmetic per index.
        uint64_t x = static_cast<uint64_t>(index) + 1;
        for (int i = 0; i < 300; ++i)
            x = x * 6364136223846793005ull + 1442695040888963407ull;
        sink[index] = x;
    };
    for (auto _ : state) {
        auto work = threading::MakeWork(39, body);
        pool.Run(&work);
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_SmallItems)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
