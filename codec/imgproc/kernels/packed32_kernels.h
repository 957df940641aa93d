// Row kernels of the 4-byte packed front ends: one row's packed pixels to N
// planes (compression) and back (decompression), for a plane count N and a
// Decorr4 policy (byte positions and algorithm). With N = 4 the fourth
// component (alpha) is plane 3; with fewer planes the fourth byte is not read
// when compressing and is written as 255 when decompressing.
//
// Kernels take the packed pointer, a byte count and four plane pointers;
// planes from N on are neither read, written nor advanced, so they may be
// null. They convert byteCount / 64 groups of 16 pixels; a count below 64,
// negative included, touches nothing, and the bytes of a count that is not a
// multiple of 64 beyond the last whole group are left alone. Every group's
// pixels get exactly the arithmetic of the policy
// (imgproc/colour/decorrelation.h), so a row's bytes do not depend on which
// pixels a kernel converts and which the scalar loop does.
//
// The AVX2 kernels take two groups (32 pixels) per step and a last single
// group when the count is odd. They are correct at any address; the front
// ends lay rows out so that packed and plane rows are 16-byte aligned where
// the kernel starts, which only makes them faster. Decompression writes the
// packed row with non-temporal stores when it is 16-byte aligned (the library
// does not read the frame again) and with ordinary stores otherwise; the
// caller issues the store fence once its rows are done.
//
// Each AVX2 kernel has a scalar reference of the same signature, kept
// compiled so that tests can compare the two byte for byte.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "imgproc/colour/decorrelation.h"
#include "imgproc/kernels/packed24_kernels.h"

namespace packed32 {

constexpr int32_t kGroupPixels = 16;
constexpr int32_t kGroupBytes = 4 * kGroupPixels;

// Whole groups in a byte count; 0 for counts below one group.
constexpr int32_t GroupCount(int32_t byteCount) {
    return byteCount > 0 ? byteCount / kGroupBytes : 0;
}

// ---- Scalar --------------------------------------------------------------

// `pixels` pixels one by one (the front ends' heads and tails).
template <int N, typename Policy>
void PackedToPlanesPixels(const uint8_t* packed, int32_t pixels, uint8_t* plane0, uint8_t* plane1,
                          uint8_t* plane2, uint8_t* plane3) {
    uint8_t* const planes[4] = {plane0, plane1, plane2, plane3};
    for (int32_t j = 0; j < pixels; ++j) {
        uint8_t samples[4];
        Policy::template ToPlanes<N>(packed + 4 * j, samples);
        for (int32_t k = 0; k < N; ++k)
            planes[k][j] = samples[k];
    }
}

template <int N, typename Policy>
void PlanesToPackedPixels(uint8_t* packed, int32_t pixels, const uint8_t* plane0,
                          const uint8_t* plane1, const uint8_t* plane2, const uint8_t* plane3) {
    const uint8_t* const planes[4] = {plane0, plane1, plane2, plane3};
    for (int32_t j = 0; j < pixels; ++j) {
        uint8_t samples[4] = {};
        for (int32_t k = 0; k < N; ++k)
            samples[k] = planes[k][j];
        Policy::template FromPlanes<N>(samples, packed + 4 * j);
    }
}

// The scalar references of the kernels.
template <int N, typename Policy>
void PackedToPlanesReference(const uint8_t* packed, int32_t byteCount, uint8_t* plane0,
                             uint8_t* plane1, uint8_t* plane2, uint8_t* plane3) {
    PackedToPlanesPixels<N, Policy>(packed, GroupCount(byteCount) * kGroupPixels, plane0, plane1,
                                    plane2, plane3);
}

template <int N, typename Policy>
void PlanesToPackedReference(uint8_t* packed, int32_t byteCount, const uint8_t* plane0,
                             const uint8_t* plane1, const uint8_t* plane2, const uint8_t* plane3) {
    PlanesToPackedPixels<N, Policy>(packed, GroupCount(byteCount) * kGroupPixels, plane0, plane1,
                                    plane2, plane3);
}

// ---- AVX2 ----------------------------------------------------------------

namespace avx2 {

// The algorithms' vector arithmetic on 16 pixels per 128-bit lane is the one
// of the 3-byte kernels; only the way bytes reach and leave it differs.
using packed24::avx2::LaneShuffle;
using packed24::avx2::LoadPlane;
using packed24::avx2::StoreBlock;
using packed24::avx2::StorePlane;
using packed24::avx2::Vector;

// Regroups the four pixels of each 128-bit lane so that 32-bit element k
// holds component k (byte Policy::kOffset[k]) of the four pixels in order.
template <typename Policy>
constexpr LaneShuffle ComponentShuffle() {
    LaneShuffle s{};
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 4; ++j) {
            const auto index = static_cast<int8_t>(4 * j + static_cast<int>(Policy::kOffset[k]));
            s.bytes[4 * k + j] = index;
            s.bytes[16 + 4 * k + j] = index;
        }
    }
    return s;
}

template <typename Policy>
struct Shuffles {
    static constexpr LaneShuffle kComponents = ComponentShuffle<Policy>();
};

// Eight pixels at p as four 64-bit elements: components 0, 1, 2 and 3 of the
// eight pixels in order.
template <typename Policy>
__m256i LoadComponents(const uint8_t* p) {
    const __m256i shuffle =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Shuffles<Policy>::kComponents.bytes));
    const __m256i grouped =
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), shuffle);
    return _mm256_permutevar8x32_epi32(grouped, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// One step: one group, or a pair of groups (lane 0 the first, lane 1 the
// second). A single group reads its 64 bytes twice, into both lanes. Inlined
// into the loops, so that their constants stay in registers.
template <int N, typename Policy, bool kPair>
__attribute__((always_inline)) inline void PackedToPlanesStep(const uint8_t* packed,
                                                              uint8_t* plane0, uint8_t* plane1,
                                                              uint8_t* plane2, uint8_t* plane3) {
    const __m256i w0 = LoadComponents<Policy>(packed);
    const __m256i w1 = LoadComponents<Policy>(packed + 32);
    const __m256i w2 = kPair ? LoadComponents<Policy>(packed + 64) : w0;
    const __m256i w3 = kPair ? LoadComponents<Policy>(packed + 96) : w1;
    // Components 0 and 2 (even) and 1 and 3 (odd) of 16 pixels per vector.
    const __m256i even01 = _mm256_unpacklo_epi64(w0, w1);
    const __m256i odd01 = _mm256_unpackhi_epi64(w0, w1);
    const __m256i even23 = _mm256_unpacklo_epi64(w2, w3);
    const __m256i odd23 = _mm256_unpackhi_epi64(w2, w3);
    const __m256i c[4] = {_mm256_permute2x128_si256(even01, even23, 0x20),
                          _mm256_permute2x128_si256(odd01, odd23, 0x20),
                          _mm256_permute2x128_si256(even01, even23, 0x31),
                          _mm256_permute2x128_si256(odd01, odd23, 0x31)};
    constexpr int kColourPlanes = N < 3 ? N : 3;
    __m256i p[3];
    Vector<typename Policy::Algorithm>::template DecorrelateComponents<kColourPlanes>(c, p);
    StorePlane<kPair>(plane0, p[0]);
    if constexpr (N >= 3) {
        StorePlane<kPair>(plane1, p[1]);
        StorePlane<kPair>(plane2, p[2]);
    }
    if constexpr (N == 4) StorePlane<kPair>(plane3, c[3]);
}

template <int N, typename Policy, bool kPair, bool kStream>
__attribute__((always_inline)) inline void PlanesToPackedStep(uint8_t* packed,
                                                              const uint8_t* plane0,
                                                              const uint8_t* plane1,
                                                              const uint8_t* plane2,
                                                              const uint8_t* plane3) {
    constexpr int kColourPlanes = N < 3 ? N : 3;
    __m256i p[3] = {LoadPlane<kPair>(plane0)};
    if constexpr (N >= 3) {
        p[1] = LoadPlane<kPair>(plane1);
        p[2] = LoadPlane<kPair>(plane2);
    }
    __m256i c[4];
    Vector<typename Policy::Algorithm>::template Undecorrelate<kColourPlanes>(p, c);
    c[3] = N == 4 ? LoadPlane<kPair>(plane3) : _mm256_set1_epi8(-1);
    // The components in byte order.
    __m256i b[4];
    for (int k = 0; k < 4; ++k)
        b[Policy::kOffset[k]] = c[k];
    const __m256i low01 = _mm256_unpacklo_epi8(b[0], b[1]);
    const __m256i high01 = _mm256_unpackhi_epi8(b[0], b[1]);
    const __m256i low23 = _mm256_unpacklo_epi8(b[2], b[3]);
    const __m256i high23 = _mm256_unpackhi_epi8(b[2], b[3]);
    // Pixels 0-3, 4-7, 8-11 and 12-15 of each lane's group.
    const __m256i quads[4] = {
        _mm256_unpacklo_epi16(low01, low23), _mm256_unpackhi_epi16(low01, low23),
        _mm256_unpacklo_epi16(high01, high23), _mm256_unpackhi_epi16(high01, high23)};
    for (int q = 0; q < 4; ++q) {
        StoreBlock<kStream>(packed + 16 * q, _mm256_castsi256_si128(quads[q]));
        if constexpr (kPair) {
            StoreBlock<kStream>(packed + kGroupBytes + 16 * q,
                                _mm256_extracti128_si256(quads[q], 1));
        }
    }
}

// Advances the plane pointers the class uses by `pixels`.
template <int N, typename Byte>
void AdvancePlanes(Byte*& plane0, Byte*& plane1, Byte*& plane2, Byte*& plane3, int32_t pixels) {
    plane0 += pixels;
    if constexpr (N >= 3) {
        plane1 += pixels;
        plane2 += pixels;
    }
    if constexpr (N == 4) plane3 += pixels;
}

template <int N, typename Policy, bool kStream>
void PlanesToPackedGroups(uint8_t* packed, int32_t groups, const uint8_t* plane0,
                          const uint8_t* plane1, const uint8_t* plane2, const uint8_t* plane3) {
    for (; groups >= 2; groups -= 2) {
        PlanesToPackedStep<N, Policy, true, kStream>(packed, plane0, plane1, plane2, plane3);
        packed += 2 * kGroupBytes;
        AdvancePlanes<N>(plane0, plane1, plane2, plane3, 2 * kGroupPixels);
    }
    if (groups > 0) {
        PlanesToPackedStep<N, Policy, false, kStream>(packed, plane0, plane1, plane2, plane3);
    }
}

}  // namespace avx2

template <int N, typename Policy>
void PackedToPlanesKernel(const uint8_t* packed, int32_t byteCount, uint8_t* plane0,
                          uint8_t* plane1, uint8_t* plane2, uint8_t* plane3) {
    int32_t groups = GroupCount(byteCount);
    for (; groups >= 2; groups -= 2) {
        avx2::PackedToPlanesStep<N, Policy, true>(packed, plane0, plane1, plane2, plane3);
        packed += 2 * kGroupBytes;
        avx2::AdvancePlanes<N>(plane0, plane1, plane2, plane3, 2 * kGroupPixels);
    }
    if (groups > 0) {
        avx2::PackedToPlanesStep<N, Policy, false>(packed, plane0, plane1, plane2, plane3);
    }
}

template <int N, typename Policy>
void PlanesToPackedKernel(uint8_t* packed, int32_t byteCount, const uint8_t* plane0,
                          const uint8_t* plane1, const uint8_t* plane2, const uint8_t* plane3) {
    const int32_t groups = GroupCount(byteCount);
    if (reinterpret_cast<uintptr_t>(packed) % 16 == 0) {
        avx2::PlanesToPackedGroups<N, Policy, true>(packed, groups, plane0, plane1, plane2, plane3);
    } else {
        avx2::PlanesToPackedGroups<N, Policy, false>(packed, groups, plane0, plane1, plane2,
                                                     plane3);
    }
}

}  // namespace packed32
