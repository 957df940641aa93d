// Row kernels of the packed 4:2:2 front ends: pixel pairs of four bytes
// split into a Y plane and U and V planes of half the width, and joined back.
//
//   YUY2 (isUYVY false):  Y0 U Y1 V        UYVY (isUYVY true):  U Y0 V Y1
//
// Pair k (packed bytes 4k .. 4k + 3) holds Y samples 2k and 2k + 1 and U and
// V sample k. Nothing is computed: bytes only move. The luma-only classes
// (lumaOnly true) split the Y samples alone and never touch the U and V
// planes (whose pointers may be null); joining writes 128 as both chroma
// bytes and never reads U or V.
//
// The kernels take whole groups of 32 pixels (64 packed bytes, 32 Y bytes,
// 16 bytes each of U and V): byteCount / 64 groups, so a count below 64
// (or negative) touches nothing. They work at any address: the front end
// passes a 64-byte-aligned packed pointer and planes aligned to match, and
// the AVX2 join then writes the frame with streaming stores, which the
// caller orders with a store fence before the frame is handed back.
#pragma once

#include <cstdint>

namespace packed422 {

// Byte offsets of the samples within a pair.
template <bool isUYVY>
struct PairLayout {
    static constexpr int kY0 = isUYVY ? 1 : 0;
    static constexpr int kU = isUYVY ? 0 : 1;
    static constexpr int kY1 = isUYVY ? 3 : 2;
    static constexpr int kV = isUYVY ? 2 : 3;
};

constexpr uint8_t kNeutralChroma = 128;
constexpr int32_t kGroupBytes = 64;

inline int32_t Groups(int32_t byteCount) {
    return byteCount > 0 ? byteCount / kGroupBytes : 0;
}

// The scalar rule, pair by pair: the front ends' heads and tails and the
// kernels' references.
template <bool isUYVY, bool lumaOnly>
void SplitPairs(const uint8_t* packed, int32_t pairs, uint8_t* y, uint8_t* u, uint8_t* v) {
    using L = PairLayout<isUYVY>;
    for (int32_t k = 0; k < pairs; ++k, packed += 4) {
        y[2 * k] = packed[L::kY0];
        y[2 * k + 1] = packed[L::kY1];
        if (!lumaOnly) {
            u[k] = packed[L::kU];
            v[k] = packed[L::kV];
        }
    }
}

template <bool isUYVY, bool lumaOnly>
void JoinPairs(uint8_t* packed, int32_t pairs, const uint8_t* y, const uint8_t* u,
               const uint8_t* v) {
    using L = PairLayout<isUYVY>;
    for (int32_t k = 0; k < pairs; ++k, packed += 4) {
        packed[L::kY0] = y[2 * k];
        packed[L::kY1] = y[2 * k + 1];
        packed[L::kU] = lumaOnly ? kNeutralChroma : u[k];
        packed[L::kV] = lumaOnly ? kNeutralChroma : v[k];
    }
}

template <bool isUYVY, bool lumaOnly>
void Yuy2ToPlanesScalar(const uint8_t* packed, int32_t byteCount, uint8_t* y, uint8_t* u,
                        uint8_t* v) {
    SplitPairs<isUYVY, lumaOnly>(packed, Groups(byteCount) * kGroupBytes / 4, y, u, v);
}

template <bool isUYVY, bool lumaOnly>
void PlanesToYuy2Scalar(uint8_t* packed, int32_t byteCount, const uint8_t* y, const uint8_t* u,
                        const uint8_t* v) {
    JoinPairs<isUYVY, lumaOnly>(packed, Groups(byteCount) * kGroupBytes / 4, y, u, v);
}

// AVX2, instantiated for the four classes.
template <bool isUYVY, bool lumaOnly>
void Yuy2ToPlanesAvx2(const uint8_t* packed, int32_t byteCount, uint8_t* y, uint8_t* u, uint8_t* v);
template <bool isUYVY, bool lumaOnly>
void PlanesToYuy2Avx2(uint8_t* packed, int32_t byteCount, const uint8_t* y, const uint8_t* u,
                      const uint8_t* v);

}  // namespace packed422
