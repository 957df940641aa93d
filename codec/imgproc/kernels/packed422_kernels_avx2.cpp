// AVX2 packed 4:2:2 kernels, one group of 32 pixels per step.
//
// Split: the packed bytes as 16-bit words give the luma bytes by masking (YUY2)
// or shifting (UYVY) and the chroma bytes the other way; narrowing with
// unsigned saturation is exact because every word is below 256. The chroma
// bytes, U V U V ..., are split once more the same way.
// Join: U and V are interleaved into pairs, then with the Y bytes.
// Unpacking and packing work within 128-bit lanes; a 64-bit permute puts the
// lanes back in order.
#include <immintrin.h>

#include <cstdint>

#include "imgproc/kernels/packed422_kernels.h"

namespace packed422 {
namespace {

__m256i Load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Bytes 0, 2, 4, ... (even) or 1, 3, 5, ... (odd) of two 32-byte vectors, in
// order.
template <bool odd>
__m256i Bytes(__m256i first, __m256i second) {
    const auto pick = [](__m256i v) {
        return odd ? _mm256_srli_epi16(v, 8) : _mm256_and_si256(v, _mm256_set1_epi16(0x00FF));
    };
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(pick(first), pick(second)), 0xD8);
}

}  // namespace

template <bool isUYVY, bool lumaOnly>
void Yuy2ToPlanesAvx2(const uint8_t* packed, int32_t byteCount, uint8_t* y, uint8_t* u,
                      uint8_t* v) {
    for (int32_t group = Groups(byteCount); group > 0; --group) {
        const __m256i first = Load(packed);
        const __m256i second = Load(packed + 32);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y), Bytes<isUYVY>(first, second));
        if (!lumaOnly) {
            const __m256i chroma = Bytes<!isUYVY>(first, second);  // U V U V ...
            const __m256i planes = Bytes<false>(chroma, _mm256_srli_epi16(chroma, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(u), _mm256_castsi256_si128(planes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(v), _mm256_extracti128_si256(planes, 1));
            u += 16;
            v += 16;
        }
        packed += kGroupBytes;
        y += 32;
    }
}

template <bool isUYVY, bool lumaOnly>
void PlanesToYuy2Avx2(uint8_t* packed, int32_t byteCount, const uint8_t* y, const uint8_t* u,
                      const uint8_t* v) {
    // The front end's rows are 64-byte aligned here; any other address gets
    // ordinary stores.
    const bool stream = reinterpret_cast<uintptr_t>(packed) % 32 == 0;
    const auto store = [stream](uint8_t* p, __m256i bytes) {
        if (stream) {
            _mm256_stream_si256(reinterpret_cast<__m256i*>(p), bytes);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), bytes);
        }
    };
    for (int32_t group = Groups(byteCount); group > 0; --group) {
        const __m256i luma = Load(y);
        __m256i chroma = _mm256_set1_epi8(static_cast<char>(kNeutralChroma));
        if (!lumaOnly) {
            const __m128i us = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
            const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
            // Lane 0: the pairs of pixels 0..15, lane 1: of pixels 16..31,
            // like the lanes of `luma`.
            chroma = _mm256_set_m128i(_mm_unpackhi_epi8(us, vs), _mm_unpacklo_epi8(us, vs));
            u += 16;
            v += 16;
        }
        const __m256i low =
            isUYVY ? _mm256_unpacklo_epi8(chroma, luma) : _mm256_unpacklo_epi8(luma, chroma);
        const __m256i high =
            isUYVY ? _mm256_unpackhi_epi8(chroma, luma) : _mm256_unpackhi_epi8(luma, chroma);
        store(packed, _mm256_permute2x128_si256(low, high, 0x20));
        store(packed + 32, _mm256_permute2x128_si256(low, high, 0x31));
        packed += kGroupBytes;
        y += 32;
    }
}

#define TERVOLIN_PACKED422_INSTANCES(isUYVY, lumaOnly)                                            \
    template void Yuy2ToPlanesAvx2<isUYVY, lumaOnly>(const uint8_t*, int32_t, uint8_t*, uint8_t*, \
                                                     uint8_t*);                                   \
    template void PlanesToYuy2Avx2<isUYVY, lumaOnly>(uint8_t*, int32_t, const uint8_t*,           \
                                                     const uint8_t*, const uint8_t*);
TERVOLIN_PACKED422_INSTANCES(false, false)
TERVOLIN_PACKED422_INSTANCES(false, true)
TERVOLIN_PACKED422_INSTANCES(true, false)
TERVOLIN_PACKED422_INSTANCES(true, true)
#undef TERVOLIN_PACKED422_INSTANCES

}  // namespace packed422
