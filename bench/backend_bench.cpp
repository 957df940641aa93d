// The 8-bit back-end kernels on one slice block of a 1080p plane (1920
// samples, 28 rows), scalar reference against AVX2: prediction and
// reconstruction per predictor, scoring and sample counting. Bytes per
// second count the block's samples. Before timing, each benchmark checks
// that the AVX2 result equals the scalar one and that reconstruction gives
// the block back.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/entropy/sample_count.h"
#include "engine/predict/predict.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kRows = 28;
// Bytes in one block, 1920 × 28 = 53,760; SetBytes credits this amount per iteration.
constexpr size_t kBlockBytes = static_cast<size_t>(kWidth) * kRows;

// A 16-byte-aligned block, as the engine lays out its planes.
struct Block {
    // Allocates 16 spare bytes, so the aligned start, which is at most 15 bytes in, still has
    // kBlockBytes after it.
    Block() : storage(kBlockBytes + 16) {
        // Offset to the next 16-byte boundary: an address that is 5 mod 16 gives 11, and an
        // aligned one gives 0, because the outer % 16 turns 16 into 0.
        data = storage.data() + (16 - reinterpret_cast<uintptr_t>(storage.data()) % 16) % 16;
    }
    // Builds fresh aligned storage and copies only the block bytes; a member-wise copy would leave
    // data pointing into the other block's storage.
    Block(const Block& other) : Block() { std::memcpy(data, other.data, kBlockBytes); }
    // Rows lie back to back, so the second member is kWidth, matching the y * kWidth + x indexing
    // used to fill blocks.
    PlaneRef Plane() const { return {data, kWidth}; }
    std::vector<uint8_t> storage;
    uint8_t* data;
};

// Smooth gradients with a little noise: residuals near 0, like camera
// footage, with the occasional wrap.
Block NaturalBlock() {
    Block block;
    // Fixed seed: each call gives the same block, so every benchmark and every kernel sees
    // identical content.
    std::mt19937 random(1);
    for (int32_t y = 0; y < kRows; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // Sums pass 255 at the right and bottom, and the cast wraps them: x = 1919, y = 27
            // gives 274 + 81 + 0..4 = 355..359, stored as 99..103.
            block.data[y * kWidth + x] = static_cast<uint8_t>(x / 7 + y * 3 + random() % 5);
        }
    }
    return block;
}

bool Same(const Block& a, const Block& b) {
    return std::memcmp(a.data, b.data, kBlockBytes) == 0;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kBlockBytes));
}

using PredictKernel = void (*)(PlaneRef, PlaneRef, int32_t, int32_t, int32_t);
using UnpredictKernel = void (*)(PlaneRef, int32_t, int32_t, int32_t);

void BM_Predict(benchmark::State& state, PredictKernel kernel) {
    const int32_t predictor = static_cast<int32_t>(state.range(0));
    const Block source = NaturalBlock();
    Block residuals, expected;
    // The scalar kernel's output is the reference; for the scalar capture this compares the kernel
    // with itself.
    backend8::PredictScalar(source.Plane(), expected.Plane(), kWidth, kRows, predictor);
    kernel(source.Plane(), residuals.Plane(), kWidth, kRows, predictor);
    // A mismatch marks the benchmark as failed before any timing, so a wrong kernel never reports
    // a speed.
    if (!Same(residuals, expected)) return state.SkipWithError("residuals differ from scalar");
    for (auto _ : state) {
        kernel(source.Plane(), residuals.Plane(), kWidth, kRows, predictor);
        // Makes the residual stores count as observed, so the compiler cannot drop the repeated
        // call.
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

// Restores in place; the residuals are copied back outside the timed part.
void BM_Unpredict(benchmark::State& state, UnpredictKernel kernel) {
    const int32_t predictor = static_cast<int32_t>(state.range(0));
    const Block source = NaturalBlock();
    Block block;
    // The residuals go straight into block, which the kernel then restores in place and compares
    // with source.
    backend8::PredictScalar(source.Plane(), block.Plane(), kWidth, kRows, predictor);
    kernel(block.Plane(), kWidth, kRows, predictor);
    if (!Same(block, source)) return state.SkipWithError("restored block differs");
    // Verification left restored samples in block, so the residuals are computed again and kept in
    // a copy.
    backend8::PredictScalar(source.Plane(), block.Plane(), kWidth, kRows, predictor);
    const Block residuals(block);
    for (auto _ : state) {
        state.PauseTiming();
        // The kernel overwrites its input, so each iteration restarts from the residuals; this
        // copy stays outside the measured time.
        std::memcpy(block.data, residuals.data, kBlockBytes);
        state.ResumeTiming();
        kernel(block.Plane(), kWidth, kRows, predictor);
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

// Two blocks (two planes of a slice): restored one after the other, or side
// by side in one call.
void BM_UnpredictTwo(benchmark::State& state, bool paired) {
    const int32_t predictor = static_cast<int32_t>(state.range(0));
    const Block source = NaturalBlock();
    Block residuals;
    // Both blocks start from the same residuals, so each must restore to source.
    backend8::PredictScalar(source.Plane(), residuals.Plane(), kWidth, kRows, predictor);
    Block first(residuals), second(residuals);
    const auto restore = [&] {
        if (paired) {
            backend8::UnpredictPairAvx2(first.Plane(), second.Plane(), kWidth, kRows, predictor);
        } else {
            backend8::UnpredictAvx2(first.Plane(), kWidth, kRows, predictor);
            backend8::UnpredictAvx2(second.Plane(), kWidth, kRows, predictor);
        }
    };
    // Checks the chosen path once, before timing.
    restore();
    if (!Same(first, source) || !Same(second, source)) {
        return state.SkipWithError("restored block differs");
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(first.data, residuals.data, kBlockBytes);
        std::memcpy(second.data, residuals.data, kBlockBytes);
        state.ResumeTiming();
        restore();
        benchmark::ClobberMemory();
    }
    // Two blocks per iteration: 107,520 bytes credited each time.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 *
                            static_cast<int64_t>(kBlockBytes));
}

void BM_Scores(benchmark::State& state, PredictScores (*kernel)(PlaneRef, int32_t, int32_t)) {
    const Block source = NaturalBlock();
    const PredictScores expected = backend8::CalcPredictScoresScalar(source.Plane(), kWidth, kRows);
    const PredictScores scores = kernel(source.Plane(), kWidth, kRows);
    // The three scores are compared field by field.
    if (scores.left != expected.left || scores.gradient != expected.gradient ||
        scores.median != expected.median) {
        return state.SkipWithError("scores differ from scalar");
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(kernel(source.Plane(), kWidth, kRows));
    SetBytes(state);
}

void BM_Count(benchmark::State& state,
              void (*kernel)(const uint8_t*, uint64_t, uint64_t, uint64_t, uint64_t*)) {
    const Block source = NaturalBlock();
    Block residuals;
    // Counts median-predictor residuals rather than raw samples, so the histogram sits near 0 as
    // it does for smooth content.
    backend8::PredictScalar(source.Plane(), residuals.Plane(), kWidth, kRows, kPredictMedian);
    // One counter per byte value.
    std::vector<uint64_t> expected(256), counts(256);
    CountSampleValuesScalar(residuals.data, kWidth, kRows, kWidth, expected.data());
    kernel(residuals.data, kWidth, kRows, kWidth, counts.data());
    // Vector equality checks all 256 counters.
    if (counts != expected) return state.SkipWithError("counts differ from scalar");
    for (auto _ : state) {
        kernel(residuals.data, kWidth, kRows, kWidth, counts.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

// Predictor 1 left, 2 gradient, 3 median.
BENCHMARK_CAPTURE(BM_Predict, scalar, backend8::PredictScalar)
    ->DenseRange(1, 3)
    ->ArgName("predictor");
// DenseRange(1, 3) registers one run for each of predictors 1, 2 and 3.
BENCHMARK_CAPTURE(BM_Predict, avx2, backend8::PredictAvx2)->DenseRange(1, 3)->ArgName("predictor");
BENCHMARK_CAPTURE(BM_Unpredict, scalar, backend8::UnpredictScalar)
    ->DenseRange(1, 3)
    ->ArgName("predictor");
BENCHMARK_CAPTURE(BM_Unpredict, avx2, backend8::UnpredictAvx2)
    ->DenseRange(1, 3)
    ->ArgName("predictor");
BENCHMARK_CAPTURE(BM_UnpredictTwo, one_after_the_other, false)
    ->DenseRange(1, 3)
    ->ArgName("predictor");
BENCHMARK_CAPTURE(BM_UnpredictTwo, paired, true)->DenseRange(1, 3)->ArgName("predictor");
BENCHMARK_CAPTURE(BM_Scores, scalar, backend8::CalcPredictScoresScalar);
BENCHMARK_CAPTURE(BM_Scores, avx2, backend8::CalcPredictScoresAvx2);
BENCHMARK_CAPTURE(BM_Count, scalar, CountSampleValuesScalar);
BENCHMARK_CAPTURE(BM_Count, four_histograms, CountSampleValues);

}  // namespace

// Expands to main, which parses the benchmark flags and runs every registration above.
BENCHMARK_MAIN();
