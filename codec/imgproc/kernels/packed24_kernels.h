// Row kernels of the 3-byte packed front ends: one row's packed pixels to N
// planes (compression) and back (decompression), for a plane count N (1 or
// 3) and a Decorr3 policy (byte positions and algorithm).
//
// Kernels take the packed pointer, a byte count and one pointer per plane
// (planes 1 and 2 are neither read, written nor advanced when N is 1, so they
// may be null). They convert byteCount / 48 groups of 16 pixels; a count
// below 48, negative included, touches nothing, and the bytes of a count
// that is not a multiple of 48 beyond the last whole group are left alone.
// Every group's pixels get exactly the arithmetic of the policy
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

namespace packed24 {

constexpr int32_t kGroupPixels = 16;
constexpr int32_t kGroupBytes = 3 * kGroupPixels;

// Whole groups in a byte count; 0 for counts below one group.
constexpr int32_t GroupCount(int32_t byteCount) {
    return byteCount > 0 ? byteCount / kGroupBytes : 0;
}

// ---- Scalar --------------------------------------------------------------

// `pixels` pixels one by one (the front ends' heads and tails).
template <int N, typename Policy>
void PackedToPlanesPixels(const uint8_t* packed, int32_t pixels, uint8_t* plane0, uint8_t* plane1,
                          uint8_t* plane2) {
    for (int32_t j = 0; j < pixels; ++j) {
        uint8_t samples[3];
        Policy::template ToPlanes<N>(packed + 3 * j, samples);
        plane0[j] = samples[0];
        if constexpr (N == 3) {
            plane1[j] = samples[1];
            plane2[j] = samples[2];
        }
    }
}

template <int N, typename Policy>
void PlanesToPackedPixels(uint8_t* packed, int32_t pixels, const uint8_t* plane0,
                          const uint8_t* plane1, const uint8_t* plane2) {
    for (int32_t j = 0; j < pixels; ++j) {
        uint8_t samples[3] = {plane0[j]};
        if constexpr (N == 3) {
            samples[1] = plane1[j];
            samples[2] = plane2[j];
        }
        Policy::template FromPlanes<N>(samples, packed + 3 * j);
    }
}

// The scalar references of the kernels.
template <int N, typename Policy>
void PackedToPlanesReference(const uint8_t* packed, int32_t byteCount, uint8_t* plane0,
                             uint8_t* plane1, uint8_t* plane2) {
    PackedToPlanesPixels<N, Policy>(packed, GroupCount(byteCount) * kGroupPixels, plane0, plane1,
                                    plane2);
}

template <int N, typename Policy>
void PlanesToPackedReference(uint8_t* packed, int32_t byteCount, const uint8_t* plane0,
                             const uint8_t* plane1, const uint8_t* plane2) {
    PlanesToPackedPixels<N, Policy>(packed, GroupCount(byteCount) * kGroupPixels, plane0, plane1,
                                    plane2);
}

// ---- AVX2 ----------------------------------------------------------------

namespace avx2 {

// A byte shuffle for both 128-bit lanes (vpshufb works per lane); -128
// yields a zero byte.
struct LaneShuffle {
    int8_t bytes[32];
};

// Gathers component byte `offset` of a group's 16 pixels from 16-byte block
// `block` of the group's 48 bytes into pixel order.
constexpr LaneShuffle GatherShuffle(unsigned offset, int block) {
    LaneShuffle s{};
    for (int j = 0; j < 16; ++j) {
        const int source = 3 * j + static_cast<int>(offset);
        const int8_t index = static_cast<int8_t>(source / 16 == block ? source % 16 : -128);
        s.bytes[j] = index;
        s.bytes[j + 16] = index;
    }
    return s;
}

// Scatters the 16 samples of the component at byte `offset` to their bytes
// in 16-byte block `block` of the group.
constexpr LaneShuffle ScatterShuffle(unsigned offset, int block) {
    LaneShuffle s{};
    for (int t = 0; t < 16; ++t) {
        const int position = 16 * block + t;
        const int8_t index =
            static_cast<int8_t>(position % 3 == static_cast<int>(offset) ? position / 3 : -128);
        s.bytes[t] = index;
        s.bytes[t + 16] = index;
    }
    return s;
}

// Gathers, for pixels 4q .. 4q + 3 of a group, the components at byte
// `first` and byte `second` of each pixel into 32-bit lanes as the 16-bit
// pair (first, second), from 16-byte block `block`; a `second` of 3 leaves
// the pair's second word 0.
constexpr LaneShuffle PairShuffle(unsigned first, unsigned second, int quad, int block) {
    LaneShuffle s{};
    for (int t = 0; t < 16; ++t) {
        const int pixel = 4 * quad + t / 4;
        const int word = t % 4;
        const unsigned offset = word == 0 ? first : word == 2 ? second : 3;
        const int source = 3 * pixel + static_cast<int>(offset);
        const int8_t index =
            static_cast<int8_t>(offset < 3 && source / 16 == block ? source % 16 : -128);
        s.bytes[t] = index;
        s.bytes[t + 16] = index;
    }
    return s;
}

// A table of shuffles: [component or quad][block].
template <int Rows>
struct ShuffleTable {
    LaneShuffle at[Rows][3];
};

// One shuffle per component (by its byte offset) and block.
constexpr ShuffleTable<3> ComponentTable(LaneShuffle (*shuffle)(unsigned offset, int block),
                                         const unsigned (&offsets)[3]) {
    ShuffleTable<3> table{};
    for (int k = 0; k < 3; ++k)
        for (int b = 0; b < 3; ++b)
            table.at[k][b] = shuffle(offsets[k], b);
    return table;
}

constexpr ShuffleTable<4> PairTable(unsigned first, unsigned second) {
    ShuffleTable<4> table{};
    for (int q = 0; q < 4; ++q)
        for (int b = 0; b < 3; ++b)
            table.at[q][b] = PairShuffle(first, second, q, b);
    return table;
}

template <typename Policy>
struct Shuffles {
    static constexpr ShuffleTable<3> kGather = ComponentTable(GatherShuffle, Policy::kOffset);
    static constexpr ShuffleTable<3> kScatter = ComponentTable(ScatterShuffle, Policy::kOffset);
    // (R, G) pairs, and B alone (its pair is completed to (B, 1) by the
    // caller).
    static constexpr ShuffleTable<4> kFirstPairs =
        PairTable(Policy::kOffset[0], Policy::kOffset[1]);
    static constexpr ShuffleTable<4> kThirdAlone = PairTable(Policy::kOffset[2], 3);
};

inline __m256i Shuffle(__m256i v, const LaneShuffle& s) {
    return _mm256_shuffle_epi8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.bytes)));
}

// Components 0..2 of a lane's 16 pixels from the group's three blocks.
template <typename Policy>
void GatherComponents(const __m256i blocks[3], __m256i c[3]) {
    using S = Shuffles<Policy>;
    for (int k = 0; k < 3; ++k) {
        c[k] = _mm256_or_si256(_mm256_or_si256(Shuffle(blocks[0], S::kGather.at[k][0]),
                                               Shuffle(blocks[1], S::kGather.at[k][1])),
                               Shuffle(blocks[2], S::kGather.at[k][2]));
    }
}

// Per quad of pixels, the pair shuffles of `masks` applied to the blocks the
// quad's 12 bytes come from: quad 0 lies in block 0, quad 1 in blocks 0 and
// 1, quad 2 in blocks 1 and 2, quad 3 in block 2, whatever the byte order.
inline void GatherQuads(const __m256i blocks[3], const ShuffleTable<4>& masks, __m256i quads[4]) {
    quads[0] = Shuffle(blocks[0], masks.at[0][0]);
    quads[1] =
        _mm256_or_si256(Shuffle(blocks[0], masks.at[1][0]), Shuffle(blocks[1], masks.at[1][1]));
    quads[2] =
        _mm256_or_si256(Shuffle(blocks[1], masks.at[2][1]), Shuffle(blocks[2], masks.at[2][2]));
    quads[3] = Shuffle(blocks[2], masks.at[3][2]);
}

// 16 bytes at p into lane 0 and, for a pair of groups, 16 bytes at p + 48
// (the second group) into lane 1; a single group fills lane 1 with a copy.
template <bool kPair>
__m256i LoadGroupBlock(const uint8_t* p) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (kPair) {
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kGroupBytes));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
    } else {
        return _mm256_broadcastsi128_si256(first);
    }
}

// 16 plane samples per group: 32 consecutive samples for a pair.
template <bool kPair>
__m256i LoadPlane(const uint8_t* p) {
    if constexpr (kPair) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    } else {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
}

template <bool kPair>
void StorePlane(uint8_t* p, __m256i v) {
    if constexpr (kPair) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    }
}

template <bool kStream>
void StoreBlock(uint8_t* p, __m128i v) {
    if constexpr (kStream) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
}

// A 32-bit lane holding the 16-bit pair (low, high), for multiply-adds.
inline __m256i WordPair(int32_t low, int32_t high) {
    return _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(high) << 16) |
                                                  (static_cast<uint32_t>(low) & 0xFFFFu)));
}

// Words of each lane's pixels 0-7 (WidenLow) or 8-15 (WidenHigh),
// zero-extended from bytes.
inline __m256i WidenLow(__m256i bytes) {
    return _mm256_unpacklo_epi8(bytes, _mm256_setzero_si256());
}
inline __m256i WidenHigh(__m256i bytes) {
    return _mm256_unpackhi_epi8(bytes, _mm256_setzero_si256());
}

// The 16-bit values a and b of a lane's 16 pixels, as (a, b) pairs in four
// vectors of four pixels each: pixels 0-3, 4-7, 8-11, 12-15.
struct Pairs {
    __m256i quad[4];
};
inline Pairs Interleave(__m256i aLow, __m256i aHigh, __m256i bLow, __m256i bHigh) {
    return {{_mm256_unpacklo_epi16(aLow, bLow), _mm256_unpackhi_epi16(aLow, bLow),
             _mm256_unpacklo_epi16(aHigh, bHigh), _mm256_unpackhi_epi16(aHigh, bHigh)}};
}

// Per pixel: (x.a * fa + x.b * fb) + (y.a * ga + y.b * gb), or with one
// pair of factors x.a * fa + x.b * fb + 4096, shifted right arithmetically by
// 13 and narrowed with signed saturation to words of the lane's 16 pixels in
// order (low 8, high 8).
struct Words {
    __m256i low, high;
};
inline Words ShiftAndNarrow(__m256i sums[4]) {
    for (int q = 0; q < 4; ++q)
        sums[q] = _mm256_srai_epi32(sums[q], colour::kFractionBits);
    return {_mm256_packs_epi32(sums[0], sums[1]), _mm256_packs_epi32(sums[2], sums[3])};
}
inline Words Descale(const Pairs& x, __m256i xFactors, const Pairs& y, __m256i yFactors) {
    __m256i sums[4];
    for (int q = 0; q < 4; ++q) {
        sums[q] = _mm256_add_epi32(_mm256_madd_epi16(x.quad[q], xFactors),
                                   _mm256_madd_epi16(y.quad[q], yFactors));
    }
    return ShiftAndNarrow(sums);
}
inline Words Descale(const Pairs& x, __m256i xFactors) {
    const __m256i rounding = _mm256_set1_epi32(colour::kRounding);
    __m256i sums[4];
    for (int q = 0; q < 4; ++q)
        sums[q] = _mm256_add_epi32(_mm256_madd_epi16(x.quad[q], xFactors), rounding);
    return ShiftAndNarrow(sums);
}

// Words to bytes with unsigned saturation, after adding `offset`.
inline __m256i NarrowWithOffset(Words w, int16_t offset) {
    const __m256i o = _mm256_set1_epi16(offset);
    return _mm256_packus_epi16(_mm256_add_epi16(w.low, o), _mm256_add_epi16(w.high, o));
}

// The vector form of each algorithm, 16 pixels per lane: Decorrelate from
// the three 16-byte blocks of a group to the planes p[0..N-1], Undecorrelate
// from the planes to the components c[0..2]. Every algorithm also
// decorrelates from components already gathered (DecorrelateComponents), as
// the 4-byte kernels gather them.
template <typename Algorithm>
struct Vector;

template <>
struct Vector<DecorrAlgoRGB> {
    template <int N, typename Policy>
    static void Decorrelate(const __m256i blocks[3], __m256i p[3]) {
        __m256i c[3];
        GatherComponents<Policy>(blocks, c);
        DecorrelateComponents<N>(c, p);
    }
    template <int N>
    static void DecorrelateComponents(const __m256i c[3], __m256i p[3]) {
        p[0] = _mm256_sub_epi8(c[2], c[1]);
        p[1] = c[1];
        p[2] = _mm256_sub_epi8(c[0], c[1]);
    }
    template <int N>
    static void Undecorrelate(const __m256i p[3], __m256i c[3]) {
        c[0] = _mm256_add_epi8(p[2], p[1]);
        c[1] = p[1];
        c[2] = _mm256_add_epi8(p[0], p[1]);
    }
};

template <>
struct Vector<DecorrAlgoYUV> {
    template <int N, typename Policy>
    static void Decorrelate(const __m256i blocks[3], __m256i p[3]) {
        GatherComponents<Policy>(blocks, p);
    }
    template <int N>
    static void DecorrelateComponents(const __m256i c[3], __m256i p[3]) {
        for (int k = 0; k < N; ++k)
            p[k] = c[k];
    }
    template <int N>
    static void Undecorrelate(const __m256i p[3], __m256i c[3]) {
        c[0] = p[0];
        if constexpr (N == 3) {
            c[1] = p[1];
            c[2] = p[2];
        } else {
            c[1] = c[2] = _mm256_set1_epi8(static_cast<char>(colour::kChromaOffset));
        }
    }
};

// The matrix sums as 16 x 16 -> 32-bit multiply-adds of component pairs
// (inlined into the steps: called out of line, their vectors would pass
// through memory):
// (R, G) x (cR, cG) + (B, 1) x (cB, 4096) when compressing, the pairs
// gathered straight from the packed bytes, and with Y, Cb,
// Cr centred the pairs (Y, Cr), (Y, Cb) and (Cr, 1) when decompressing. No
// partial sum overflows, so the sums are those of the scalar code, and the
// saturating narrowing never changes a compressed value and is exactly the
// clamp of a decompressed one.
template <typename M>
struct Vector<DecorrAlgoRGBToYUV<M>> {
    static constexpr const ColorMatrixCoefficients& kM = M::kCoefficients;

    template <int N, typename Policy>
    __attribute__((always_inline)) static void Decorrelate(const __m256i blocks[3], __m256i p[3]) {
        using S = Shuffles<Policy>;
        Pairs rg, b1;
        GatherQuads(blocks, S::kFirstPairs, rg.quad);
        GatherQuads(blocks, S::kThirdAlone, b1.quad);
        const __m256i one = _mm256_set1_epi32(1 << 16);
        for (__m256i& quad : b1.quad)
            quad = _mm256_or_si256(quad, one);
        p[0] = Row(rg, b1, kM.y, kM.lumaOffset);
        if constexpr (N == 3) {
            p[1] = Row(rg, b1, kM.cb, colour::kChromaOffset);
            p[2] = Row(rg, b1, kM.cr, colour::kChromaOffset);
        }
    }

    // From R, G and B already gathered, 16 pixels per lane (the 4-byte
    // kernels).
    template <int N>
    __attribute__((always_inline)) static void DecorrelateComponents(const __m256i c[3],
                                                                     __m256i p[3]) {
        const __m256i one = _mm256_set1_epi16(1);
        const Pairs rg =
            Interleave(WidenLow(c[0]), WidenHigh(c[0]), WidenLow(c[1]), WidenHigh(c[1]));
        const Pairs b1 = Interleave(WidenLow(c[2]), WidenHigh(c[2]), one, one);
        p[0] = Row(rg, b1, kM.y, kM.lumaOffset);
        if constexpr (N == 3) {
            p[1] = Row(rg, b1, kM.cb, colour::kChromaOffset);
            p[2] = Row(rg, b1, kM.cr, colour::kChromaOffset);
        }
    }

    template <int N>
    __attribute__((always_inline)) static void Undecorrelate(const __m256i p[3], __m256i c[3]) {
        const __m256i lumaOffset = _mm256_set1_epi16(kM.lumaOffset);
        const __m256i one = _mm256_set1_epi16(1);
        const __m256i yLow = _mm256_sub_epi16(WidenLow(p[0]), lumaOffset);
        const __m256i yHigh = _mm256_sub_epi16(WidenHigh(p[0]), lumaOffset);
        if constexpr (N == 1) {
            if constexpr (kM.lumaOffset == 0 && kM.lumaScale == 1 << colour::kFractionBits) {
                c[0] = c[1] = c[2] = p[0];  // the grey of a full-range Y is Y
            } else {
                const __m256i zero = _mm256_setzero_si256();
                const Pairs y0 = Interleave(yLow, yHigh, zero, zero);
                const __m256i grey = NarrowWithOffset(Descale(y0, WordPair(kM.lumaScale, 0)), 0);
                c[0] = c[1] = c[2] = grey;
            }
        } else {
            const __m256i chroma = _mm256_set1_epi16(colour::kChromaOffset);
            const __m256i cbLow = _mm256_sub_epi16(WidenLow(p[1]), chroma);
            const __m256i cbHigh = _mm256_sub_epi16(WidenHigh(p[1]), chroma);
            const __m256i crLow = _mm256_sub_epi16(WidenLow(p[2]), chroma);
            const __m256i crHigh = _mm256_sub_epi16(WidenHigh(p[2]), chroma);
            const Pairs yCr = Interleave(yLow, yHigh, crLow, crHigh);
            const Pairs yCb = Interleave(yLow, yHigh, cbLow, cbHigh);
            const Pairs cr1 = Interleave(crLow, crHigh, one, one);
            c[0] = NarrowWithOffset(Descale(yCr, WordPair(kM.lumaScale, kM.rCr)), 0);
            c[1] = NarrowWithOffset(Descale(yCb, WordPair(kM.lumaScale, kM.gCb), cr1,
                                            WordPair(kM.gCr, colour::kRounding)),
                                    0);
            c[2] = NarrowWithOffset(Descale(yCb, WordPair(kM.lumaScale, kM.bCb)), 0);
        }
    }

private:
    __attribute__((always_inline)) static __m256i Row(const Pairs& rg, const Pairs& b1,
                                                      const int16_t row[3], int16_t offset) {
        return NarrowWithOffset(
            Descale(rg, WordPair(row[0], row[1]), b1, WordPair(row[2], colour::kRounding)), offset);
    }
};

// One step: one group, or a pair of groups (lane 0 the first, lane 1 the
// second).
template <int N, typename Policy, bool kPair>
void PackedToPlanesStep(const uint8_t* packed, uint8_t* plane0, uint8_t* plane1, uint8_t* plane2) {
    const __m256i blocks[3] = {LoadGroupBlock<kPair>(packed), LoadGroupBlock<kPair>(packed + 16),
                               LoadGroupBlock<kPair>(packed + 32)};
    __m256i p[3];
    Vector<typename Policy::Algorithm>::template Decorrelate<N, Policy>(blocks, p);
    StorePlane<kPair>(plane0, p[0]);
    if constexpr (N == 3) {
        StorePlane<kPair>(plane1, p[1]);
        StorePlane<kPair>(plane2, p[2]);
    }
}

template <int N, typename Policy, bool kPair, bool kStream>
void PlanesToPackedStep(uint8_t* packed, const uint8_t* plane0, const uint8_t* plane1,
                        const uint8_t* plane2) {
    using S = Shuffles<Policy>;
    __m256i p[3] = {LoadPlane<kPair>(plane0)};
    if constexpr (N == 3) {
        p[1] = LoadPlane<kPair>(plane1);
        p[2] = LoadPlane<kPair>(plane2);
    }
    __m256i c[3];
    Vector<typename Policy::Algorithm>::template Undecorrelate<N>(p, c);
    for (int b = 0; b < 3; ++b) {
        const __m256i block = _mm256_or_si256(_mm256_or_si256(Shuffle(c[0], S::kScatter.at[0][b]),
                                                              Shuffle(c[1], S::kScatter.at[1][b])),
                                              Shuffle(c[2], S::kScatter.at[2][b]));
        StoreBlock<kStream>(packed + 16 * b, _mm256_castsi256_si128(block));
        if constexpr (kPair) {
            StoreBlock<kStream>(packed + kGroupBytes + 16 * b, _mm256_extracti128_si256(block, 1));
        }
    }
}

template <int N, typename Policy, bool kStream>
void PlanesToPackedGroups(uint8_t* packed, int32_t groups, const uint8_t* plane0,
                          const uint8_t* plane1, const uint8_t* plane2) {
    for (; groups >= 2; groups -= 2) {
        PlanesToPackedStep<N, Policy, true, kStream>(packed, plane0, plane1, plane2);
        packed += 2 * kGroupBytes;
        plane0 += 2 * kGroupPixels;
        if constexpr (N == 3) {
            plane1 += 2 * kGroupPixels;
            plane2 += 2 * kGroupPixels;
        }
    }
    if (groups > 0) PlanesToPackedStep<N, Policy, false, kStream>(packed, plane0, plane1, plane2);
}

}  // namespace avx2

template <int N, typename Policy>
void PackedToPlanesKernel(const uint8_t* packed, int32_t byteCount, uint8_t* plane0,
                          uint8_t* plane1, uint8_t* plane2) {
    int32_t groups = GroupCount(byteCount);
    for (; groups >= 2; groups -= 2) {
        avx2::PackedToPlanesStep<N, Policy, true>(packed, plane0, plane1, plane2);
        packed += 2 * kGroupBytes;
        plane0 += 2 * kGroupPixels;
        if constexpr (N == 3) {
            plane1 += 2 * kGroupPixels;
            plane2 += 2 * kGroupPixels;
        }
    }
    if (groups > 0) avx2::PackedToPlanesStep<N, Policy, false>(packed, plane0, plane1, plane2);
}

template <int N, typename Policy>
void PlanesToPackedKernel(uint8_t* packed, int32_t byteCount, const uint8_t* plane0,
                          const uint8_t* plane1, const uint8_t* plane2) {
    const int32_t groups = GroupCount(byteCount);
    if (reinterpret_cast<uintptr_t>(packed) % 16 == 0) {
        avx2::PlanesToPackedGroups<N, Policy, true>(packed, groups, plane0, plane1, plane2);
    } else {
        avx2::PlanesToPackedGroups<N, Policy, false>(packed, groups, plane0, plane1, plane2);
    }
}

}  // namespace packed24
