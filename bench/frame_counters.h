// The counters of the whole-frame benchmarks, in the vocabulary of
// tervolin_bench: MB/s is 10^6 bytes of uncompressed frame per second (not
// Google Benchmark's binary bytes_per_second), Mpx/s 10^6 pixels per second,
// ratio uncompressed / compressed. Each runs at one thread and at every
// processor the process may use.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/threading/worker_pool.h"

namespace frame_counters {

inline void Set(benchmark::State& state, int64_t rawBytes, int64_t compressedBytes,
                int64_t pixels) {
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(rawBytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.counters["frames/s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio"] = static_cast<double>(rawBytes) / static_cast<double>(compressedBytes);
}

inline void ThreadCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1);
    if (WorkerPool::ProcessorCount() > 1) b->Arg(WorkerPool::ProcessorCount());
}

}  // namespace frame_counters
