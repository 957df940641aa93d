// The packed row kernels on a warm slice of a 1080p frame (28 rows of 1920
// pixels), laid out as the front ends lay out rows for them: packed and plane
// rows 16-byte aligned. Each kernel runs in its AVX2 form and as its scalar
// reference; bytes per second count the packed bytes. Before timing, each
// benchmark checks that the AVX2 result equals the reference's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/packed24_kernel_table.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kRows = 28;

// 16-byte aligned rows; moves keep them, copies are not needed.
struct Rows {
    explicit Rows(int32_t rowBytes)
        : pitch((rowBytes + 15) / 16 * 16), storage(pitch * kRows + 16) {
        data = storage.data() + (16 - reinterpret_cast<uintptr_t>(storage.data()) % 16) % 16;
    }
    Rows(Rows&&) = default;
    Rows(const Rows&) = delete;
    uint8_t* Row(int32_t y) const { return data + static_cast<size_t>(pitch) * y; }
    size_t pitch;
    std::vector<uint8_t> storage;
    uint8_t* data;
};

// A packed slice and its planes, from random pixels.
struct Slice {
    explicit Slice(int32_t planeCount) : packed(3 * kWidth) {
        for (int32_t p = 0; p < planeCount; ++p)
            planes.emplace_back(kWidth);
        std::mt19937 random(1);
        for (uint8_t& b : packed.storage)
            b = static_cast<uint8_t>(random());
        for (Rows& p : planes)
            for (uint8_t& b : p.storage)
                b = static_cast<uint8_t>(random());
    }
    uint8_t* Plane(size_t p, int32_t y) const {
        return p < planes.size() ? planes[p].Row(y) : nullptr;
    }
    template <typename Fn>
    void Run(Fn fn) const {
        for (int32_t y = 0; y < kRows; ++y)
            fn(packed.Row(y), 3 * kWidth, Plane(0, y), Plane(1, y), Plane(2, y));
    }
    bool SameAs(const Slice& other) const {
        if (packed.storage != other.packed.storage) return false;
        for (size_t p = 0; p < planes.size(); ++p)
            if (planes[p].storage != other.planes[p].storage) return false;
        return true;
    }
    Rows packed;
    std::vector<Rows> planes;
};

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 3 * kWidth * kRows);
}

template <typename Fn>
void BM_Packed24(benchmark::State& state, const kernel_test::Packed24Kernels* k, Fn fn,
                 Fn reference) {
    Slice expected(k->planes), slice(k->planes);
    expected.Run(reference);
    slice.Run(fn);
    _mm_sfence();
    if (!slice.SameAs(expected)) {
        state.SkipWithError("the kernel differs from its reference");
        return;
    }
    for (auto _ : state) {
        slice.Run(fn);
        benchmark::ClobberMemory();
    }
    _mm_sfence();
    SetBytes(state);
}

const bool kRegistered = [] {
    for (const kernel_test::Packed24Kernels& k : kernel_test::kPacked24Kernels) {
        const std::string name = std::string("Packed24/") + k.name;
        benchmark::RegisterBenchmark((name + "/encode/avx2").c_str(),
                                     BM_Packed24<packed24::PackedToPlanesFn>, &k, k.encode,
                                     k.encodeReference);
        benchmark::RegisterBenchmark((name + "/encode/scalar").c_str(),
                                     BM_Packed24<packed24::PackedToPlanesFn>, &k, k.encodeReference,
                                     k.encodeReference);
        benchmark::RegisterBenchmark((name + "/decode/avx2").c_str(),
                                     BM_Packed24<packed24::PlanesToPackedFn>, &k, k.decode,
                                     k.decodeReference);
        benchmark::RegisterBenchmark((name + "/decode/scalar").c_str(),
                                     BM_Packed24<packed24::PlanesToPackedFn>, &k, k.decodeReference,
                                     k.decodeReference);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
