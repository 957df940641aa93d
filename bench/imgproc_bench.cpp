// The row kernels of the front ends and converters on a warm slice of a
// 1080p frame (28 rows of 1920 pixels), scalar reference against AVX2.
// Before timing, each benchmark checks that the AVX2 result equals the
// scalar one.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "imgproc/kernels/chroma_kernels.h"
#include "imgproc/kernels/packed422_kernels.h"
#include "support/packed_kernel_tables.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kRows = 28;

// ---- Packed 4:2:2 and chroma converter kernels ---------------------------
// Bytes per second count the packed bytes for the 4:2:2 kernels and the
// bytes of the larger side (the full-resolution chroma plane) for the
// converter kernels.

// Rows of `width` bytes, a pitch of the width rounded up to 64, the first row
// 64-byte aligned, as the front ends lay out their rows. Two of one shape
// start with the same bytes, wherever their buffers lie.
struct Rows {
    Rows(int32_t width, int32_t rows) : pitch((width + 63) / 64 * 64), bytes(pitch * rows + 64) {
        data = bytes.data() + (64 - reinterpret_cast<uintptr_t>(bytes.data()) % 64) % 64;
        std::mt19937 random(static_cast<uint32_t>(width + rows));
        for (int32_t i = 0; i < pitch * rows; ++i)
            data[i] = static_cast<uint8_t>(random());
    }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    // The rows of another buffer of the same shape.
    void CopyFrom(const Rows& other) { std::memcpy(data, other.data, bytes.size() - 64); }
    int32_t pitch;
    std::vector<uint8_t> bytes;
    uint8_t* data;
};

bool SameRows(const Rows& a, const Rows& b) {
    return a.bytes.size() == b.bytes.size() &&
           std::memcmp(a.data, b.data, a.bytes.size() - 64) == 0;
}

void SetBytes(benchmark::State& state, int64_t bytesPerCall) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytesPerCall);
}

// The two kernels of one packed 4:2:2 class and their references.
struct Packed422Class {
    bool lumaOnly;
    void (*split[2])(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*);  // scalar, AVX2
    void (*join[2])(uint8_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*);
};

template <bool isUYVY, bool lumaOnly>
constexpr Packed422Class Packed422() {
    return {lumaOnly,
            {packed422::Yuy2ToPlanesScalar<isUYVY, lumaOnly>,
             packed422::Yuy2ToPlanesAvx2<isUYVY, lumaOnly>},
            {packed422::PlanesToYuy2Scalar<isUYVY, lumaOnly>,
             packed422::PlanesToYuy2Avx2<isUYVY, lumaOnly>}};
}

// The packed rows and planes of the slice, one row of 1920 pixels per call.
struct Packed422Slice {
    explicit Packed422Slice(bool luma)
        : lumaOnly(luma),
          packed(2 * kWidth, kRows),
          y(kWidth, kRows),
          u(kWidth / 2, kRows),
          v(kWidth / 2, kRows) {}
    template <typename Kernel>
    void Run(Kernel kernel) {
        for (int32_t r = 0; r < kRows; ++r) {
            kernel(packed.data + r * packed.pitch, 2 * kWidth, y.data + r * y.pitch,
                   lumaOnly ? nullptr : u.data + r * u.pitch,
                   lumaOnly ? nullptr : v.data + r * v.pitch);
        }
    }
    bool lumaOnly;
    Rows packed, y, u, v;
};

void BM_Yuy2ToPlanes(benchmark::State& state, Packed422Class c, int vector) {
    Packed422Slice slice(c.lumaOnly), reference(c.lumaOnly);
    reference.packed.CopyFrom(slice.packed);
    reference.Run(c.split[0]);
    slice.Run(c.split[vector]);
    if (!SameRows(slice.y, reference.y) || !SameRows(slice.u, reference.u))
        return state.SkipWithError("planes differ from scalar");
    for (auto _ : state) {
        slice.Run(c.split[vector]);
        benchmark::ClobberMemory();
    }
    SetBytes(state, 2 * kWidth * kRows);
}

void BM_PlanesToYuy2(benchmark::State& state, Packed422Class c, int vector) {
    Packed422Slice slice(c.lumaOnly), reference(c.lumaOnly);
    reference.y.CopyFrom(slice.y);
    reference.u.CopyFrom(slice.u);
    reference.v.CopyFrom(slice.v);
    reference.Run(c.join[0]);
    slice.Run(c.join[vector]);
    if (!SameRows(slice.packed, reference.packed))
        return state.SkipWithError("packed bytes differ");
    for (auto _ : state) {
        slice.Run(c.join[vector]);
        benchmark::ClobberMemory();
    }
    SetBytes(state, 2 * kWidth * kRows);
}

#define TERVOLIN_PACKED422_BENCHMARKS(name, isUYVY, lumaOnly)                            \
    BENCHMARK_CAPTURE(BM_Yuy2ToPlanes, name##_scalar, Packed422<isUYVY, lumaOnly>(), 0); \
    BENCHMARK_CAPTURE(BM_Yuy2ToPlanes, name##_avx2, Packed422<isUYVY, lumaOnly>(), 1);   \
    BENCHMARK_CAPTURE(BM_PlanesToYuy2, name##_scalar, Packed422<isUYVY, lumaOnly>(), 0); \
    BENCHMARK_CAPTURE(BM_PlanesToYuy2, name##_avx2, Packed422<isUYVY, lumaOnly>(), 1);
TERVOLIN_PACKED422_BENCHMARKS(yuy2, false, false)
TERVOLIN_PACKED422_BENCHMARKS(uyvy, true, false)
TERVOLIN_PACKED422_BENCHMARKS(yuy2_luma, false, true)
TERVOLIN_PACKED422_BENCHMARKS(uyvy_luma, true, true)
#undef TERVOLIN_PACKED422_BENCHMARKS

// A converter kernel over the slice of one chroma plane. `sourceWidth` and
// the rows of each side follow the kernel's shape; `width` is what the
// kernel takes.
struct ChromaShape {
    int32_t width;              // the kernel's width argument
    int32_t srcBytes, srcRows;  // source rows of the slice
    int32_t dstBytes, dstRows;  // destination rows of the slice
    int64_t largerSide;         // bytes counted per call
};

constexpr ChromaShape kHalveColumns = {kWidth, kWidth, kRows, kWidth / 2, kRows, kWidth* kRows};
constexpr ChromaShape kHalveRows = {kWidth / 2, kWidth / 2, kRows,
                                    kWidth / 2, kRows / 2,  kWidth / 2 * kRows};
constexpr ChromaShape kHalveBoth = {kWidth, kWidth, kRows, kWidth / 2, kRows / 2, kWidth* kRows};
constexpr ChromaShape kDoubleColumns = {kWidth / 2, kWidth / 2, kRows,
                                        kWidth,     kRows,      kWidth* kRows};

void BM_ChromaRows(benchmark::State& state, chroma8::RowsKernel kernel, chroma8::RowsKernel scalar,
                   ChromaShape shape) {
    const Rows src(shape.srcBytes, shape.srcRows);
    Rows dst(shape.dstBytes, shape.dstRows), expected(shape.dstBytes, shape.dstRows);
    scalar(src.data, expected.data, src.pitch, expected.pitch, shape.width, 0, kRows);
    kernel(src.data, dst.data, src.pitch, dst.pitch, shape.width, 0, kRows);
    if (!SameRows(dst, expected)) return state.SkipWithError("result differs from scalar");
    for (auto _ : state) {
        kernel(src.data, dst.data, src.pitch, dst.pitch, shape.width, 0, kRows);
        benchmark::ClobberMemory();
    }
    SetBytes(state, shape.largerSide);
}

// Fills the 14 odd rows of a 4:2:2 chroma slice (960 samples) from its 14
// even rows.
void BM_ChromaUpVertical(benchmark::State& state, chroma8::UpVerticalKernel kernel) {
    Rows plane(kWidth / 2, kRows), expected(kWidth / 2, kRows);
    expected.CopyFrom(plane);
    chroma8::UpVerticalScalar(expected.data, expected.pitch, kWidth / 2, kRows / 2, 0, kRows / 2);
    kernel(plane.data, plane.pitch, kWidth / 2, kRows / 2, 0, kRows / 2);
    if (!SameRows(plane, expected)) return state.SkipWithError("result differs from scalar");
    for (auto _ : state) {
        kernel(plane.data, plane.pitch, kWidth / 2, kRows / 2, 0, kRows / 2);
        benchmark::ClobberMemory();
    }
    SetBytes(state, kWidth / 2 * kRows);
}

#define TERVOLIN_CHROMA_BENCHMARKS(name, shape)                                                   \
    BENCHMARK_CAPTURE(BM_ChromaRows, name##_scalar, chroma8::name##Scalar, chroma8::name##Scalar, \
                      shape);                                                                     \
    BENCHMARK_CAPTURE(BM_ChromaRows, name##_avx2, chroma8::name##Avx2, chroma8::name##Scalar,     \
                      shape);
TERVOLIN_CHROMA_BENCHMARKS(DownHorizontal, kHalveColumns)
TERVOLIN_CHROMA_BENCHMARKS(DecimateHorizontal, kHalveColumns)
TERVOLIN_CHROMA_BENCHMARKS(DownVertical, kHalveRows)
TERVOLIN_CHROMA_BENCHMARKS(Down420Filter, kHalveBoth)
TERVOLIN_CHROMA_BENCHMARKS(UpHorizontal, kDoubleColumns)
#undef TERVOLIN_CHROMA_BENCHMARKS
BENCHMARK_CAPTURE(BM_ChromaUpVertical, scalar, chroma8::UpVerticalScalar);
BENCHMARK_CAPTURE(BM_ChromaUpVertical, avx2, chroma8::UpVerticalAvx2);

// ---- Packed 3- and 4-byte pixels -----------------------------------------
// Every kernel of the tables in its AVX2 form and as its scalar reference;
// bytes per second count the packed bytes.

// A packed slice and its planes; only the kernel's planes are handed out.
template <typename Kernels>
struct PackedSlice {
    static constexpr int32_t kRowBytes = Kernels::kPixelBytes * kWidth;
    explicit PackedSlice(int32_t planeCount) : planes(planeCount) {}
    uint8_t* Plane(int32_t p, int32_t y) const {
        return p < planes ? plane[p].data + y * plane[p].pitch : nullptr;
    }
    template <typename Fn>
    void Run(Fn fn) const {
        for (int32_t y = 0; y < kRows; ++y) {
            uint8_t* row = packed.data + y * packed.pitch;
            if constexpr (Kernels::kPlaneArgs == 3) {
                fn(row, kRowBytes, Plane(0, y), Plane(1, y), Plane(2, y));
            } else {
                fn(row, kRowBytes, Plane(0, y), Plane(1, y), Plane(2, y), Plane(3, y));
            }
        }
    }
    bool SameAs(const PackedSlice& other) const {
        if (!SameRows(packed, other.packed)) return false;
        for (int32_t p = 0; p < planes; ++p)
            if (!SameRows(plane[p], other.plane[p])) return false;
        return true;
    }
    int32_t planes;
    Rows packed{kRowBytes, kRows};
    Rows plane[4] = {{kWidth, kRows}, {kWidth, kRows}, {kWidth, kRows}, {kWidth, kRows}};
};

template <typename Kernels, typename Fn>
void BM_Packed(benchmark::State& state, const Kernels* k, Fn fn, Fn reference) {
    PackedSlice<Kernels> expected(k->planes), slice(k->planes);
    expected.Run(reference);
    slice.Run(fn);
    _mm_sfence();
    if (!slice.SameAs(expected)) return state.SkipWithError("result differs from scalar");
    for (auto _ : state) {
        slice.Run(fn);
        benchmark::ClobberMemory();
    }
    _mm_sfence();
    SetBytes(state, PackedSlice<Kernels>::kRowBytes * kRows);
}

// Four benchmarks per class: encode and decode, AVX2 and scalar.
template <typename Table>
void RegisterPacked(const char* family, const Table& table) {
    for (const auto& k : table) {
        using Kernels = std::decay_t<decltype(k)>;
        using ToPlanes = decltype(k.encode);
        using ToPacked = decltype(k.decode);
        const std::string name = std::string(family) + "/" + k.name;
        benchmark::RegisterBenchmark((name + "/encode/avx2").c_str(), BM_Packed<Kernels, ToPlanes>,
                                     &k, k.encode, k.encodeReference);
        benchmark::RegisterBenchmark((name + "/encode/scalar").c_str(),
                                     BM_Packed<Kernels, ToPlanes>, &k, k.encodeReference,
                                     k.encodeReference);
        benchmark::RegisterBenchmark((name + "/decode/avx2").c_str(), BM_Packed<Kernels, ToPacked>,
                                     &k, k.decode, k.decodeReference);
        benchmark::RegisterBenchmark((name + "/decode/scalar").c_str(),
                                     BM_Packed<Kernels, ToPacked>, &k, k.decodeReference,
                                     k.decodeReference);
    }
}

const bool kPackedRegistered = [] {
    RegisterPacked("Packed24", kernel_test::kPacked24Kernels);
    RegisterPacked("Packed32", kernel_test::kPacked32Kernels);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
