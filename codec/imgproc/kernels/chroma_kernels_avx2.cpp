// AVX2 chroma kernels: 32 output samples per step (64 for the horizontal
// doubling), unaligned loads and stores. A step reads only samples inside the
// row; the columns whose taps would reach past either end of a row, and the
// columns left over after the last whole step, go through the scalar rules.
//
// The [1 2 1] / 4 taps are exact in 8 bits for vertical neighbours:
// with m = floor((a + c) / 2), (a + 2b + c + 2) >> 2 == (m + b + 1) >> 1,
// which is the rounding average of m and b. Horizontal neighbours are
// separated as the low and high bytes of 16-bit words. The doubling taps
// (9 (a + b) - c - d + 8) >> 4 need 16-bit words; narrowing with unsigned
// saturation clamps them to 0..255.
#include <immintrin.h>

#include "imgproc/kernels/chroma_kernels.h"

namespace chroma8 {
namespace {

__m256i Load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
void Store(uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Vertical [1 2 1] / 4 of three rows' bytes.
__m256i Taps121Bytes(__m256i above, __m256i middle, __m256i below) {
    const __m256i odd = _mm256_and_si256(_mm256_xor_si256(above, below), _mm256_set1_epi8(1));
    const __m256i floorAverage = _mm256_sub_epi8(_mm256_avg_epu8(above, below), odd);
    return _mm256_avg_epu8(floorAverage, middle);
}

// Horizontal [1 2 1] / 4 at every even position: `pairs` holds samples
// 2k, 2k + 1 as 16-bit words, `shifted` the same bytes one sample earlier
// (its low bytes are samples 2k - 1). Sixteen 16-bit results.
__m256i Taps121Words(__m256i pairs, __m256i shifted) {
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i even = _mm256_and_si256(pairs, lowBytes);
    const __m256i odd = _mm256_srli_epi16(pairs, 8);
    const __m256i before = _mm256_and_si256(shifted, lowBytes);
    const __m256i sum =
        _mm256_add_epi16(_mm256_add_epi16(before, odd),
                         _mm256_add_epi16(_mm256_slli_epi16(even, 1), _mm256_set1_epi16(2)));
    return _mm256_srli_epi16(sum, 2);
}

// Narrows two vectors of sixteen words in [0, 255] to 32 bytes in order.
__m256i Narrow(__m256i first, __m256i second) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

// clamp((9 (a + b) - before - after + 8) >> 4) for 32 bytes of each.
__m256i TapsUpBytes(__m256i before, __m256i a, __m256i b, __m256i after) {
    const __m256i zero = _mm256_setzero_si256();
    const auto half = [&](auto unpack) {
        const __m256i sum = _mm256_add_epi16(unpack(a, zero), unpack(b, zero));
        const __m256i nine = _mm256_add_epi16(_mm256_slli_epi16(sum, 3), sum);
        const __m256i outer = _mm256_add_epi16(unpack(before, zero), unpack(after, zero));
        const __m256i v = _mm256_sub_epi16(_mm256_add_epi16(nine, _mm256_set1_epi16(8)), outer);
        return _mm256_srai_epi16(v, 4);
    };
    // Unpacking and packing both work within 128-bit lanes: the bytes come
    // back in their order.
    const __m256i low = half([](__m256i x, __m256i z) { return _mm256_unpacklo_epi8(x, z); });
    const __m256i high = half([](__m256i x, __m256i z) { return _mm256_unpackhi_epi8(x, z); });
    return _mm256_packus_epi16(low, high);
}

}  // namespace

void DownHorizontalAvx2(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                        int32_t width, int32_t first, int32_t rows) {
    const int32_t outputs = width / 2;
    for (int32_t y = first; y < first + rows; ++y) {
        const uint8_t* in = Row(src, srcPitch, y);
        uint8_t* out = Row(dst, dstPitch, y);
        if (outputs <= 0) continue;
        out[0] = DownHorizontalSample(in, width, 0);  // column -1 is column 0
        int32_t k = 1;
        for (; k + 32 <= outputs; k += 32) {
            const uint8_t* s = in + 2 * k;
            const __m256i low = Taps121Words(Load(s), Load(s - 1));
            const __m256i high = Taps121Words(Load(s + 32), Load(s + 31));
            Store(out + k, Narrow(low, high));
        }
        for (; k < outputs; ++k)
            out[k] = DownHorizontalSample(in, width, k);
    }
}

void DecimateHorizontalAvx2(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                            int32_t width, int32_t first, int32_t rows) {
    const int32_t outputs = width / 2;
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    for (int32_t y = first; y < first + rows; ++y) {
        const uint8_t* in = Row(src, srcPitch, y);
        uint8_t* out = Row(dst, dstPitch, y);
        int32_t k = 0;
        for (; k + 32 <= outputs; k += 32) {
            const __m256i low = _mm256_and_si256(Load(in + 2 * k), lowBytes);
            const __m256i high = _mm256_and_si256(Load(in + 2 * k + 32), lowBytes);
            Store(out + k, Narrow(low, high));
        }
        for (; k < outputs; ++k)
            out[k] = in[2 * k];
    }
}

void DownVerticalAvx2(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                      int32_t width, int32_t first, int32_t rows) {
    for (int32_t y = first / 2; y < (first + rows) / 2; ++y) {
        const uint8_t* above = Row(src, srcPitch, y > 0 ? 2 * y - 1 : 0);
        const uint8_t* middle = Row(src, srcPitch, 2 * y);
        const uint8_t* below = Row(src, srcPitch, 2 * y + 1);
        uint8_t* out = Row(dst, dstPitch, y);
        int32_t x = 0;
        for (; x + 32 <= width; x += 32)
            Store(out + x, Taps121Bytes(Load(above + x), Load(middle + x), Load(below + x)));
        for (; x < width; ++x)
            out[x] = Taps121(above[x], middle[x], below[x]);
    }
}

void Down420FilterAvx2(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                       int32_t width, int32_t first, int32_t rows) {
    const int32_t outputs = width / 2;
    for (int32_t y = first / 2; y < (first + rows) / 2; ++y) {
        const uint8_t* above = Row(src, srcPitch, y > 0 ? 2 * y - 1 : 0);
        const uint8_t* middle = Row(src, srcPitch, 2 * y);
        const uint8_t* below = Row(src, srcPitch, 2 * y + 1);
        uint8_t* out = Row(dst, dstPitch, y);
        const auto vertical = [&](int32_t x) {
            return Taps121Bytes(Load(above + x), Load(middle + x), Load(below + x));
        };
        const auto verticalSample = [&](int32_t x) {
            x = ClampIndex(x, width);
            return Taps121(above[x], middle[x], below[x]);
        };
        const auto sample = [&](int32_t k) {
            return Taps121(verticalSample(2 * k - 1), verticalSample(2 * k),
                           verticalSample(2 * k + 1));
        };
        if (outputs <= 0) continue;
        out[0] = sample(0);
        int32_t k = 1;
        for (; k + 32 <= outputs; k += 32) {
            const int32_t x = 2 * k;
            const __m256i low = Taps121Words(vertical(x), vertical(x - 1));
            const __m256i high = Taps121Words(vertical(x + 32), vertical(x + 31));
            Store(out + k, Narrow(low, high));
        }
        for (; k < outputs; ++k)
            out[k] = sample(k);
    }
}

void UpHorizontalAvx2(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                      int32_t width, int32_t first, int32_t rows) {
    for (int32_t y = first; y < first + rows; ++y) {
        const uint8_t* in = Row(src, srcPitch, y);
        uint8_t* out = Row(dst, dstPitch, y);
        // A step over samples k .. k + 31 reads samples k - 1 .. k + 33: the
        // first sample and the last 33 go through the scalar rule, which
        // clamps the columns at the row's ends.
        if (width <= 0) continue;
        out[0] = in[0];
        out[1] = UpHorizontalOddSample(in, width, 0);
        int32_t k = 1;
        for (; k + 34 <= width; k += 32) {
            const __m256i samples = Load(in + k);
            const __m256i odd =
                TapsUpBytes(Load(in + k - 1), samples, Load(in + k + 1), Load(in + k + 2));
            const __m256i low = _mm256_unpacklo_epi8(samples, odd);
            const __m256i high = _mm256_unpackhi_epi8(samples, odd);
            Store(out + 2 * k, _mm256_permute2x128_si256(low, high, 0x20));
            Store(out + 2 * k + 32, _mm256_permute2x128_si256(low, high, 0x31));
        }
        for (; k < width; ++k) {
            out[2 * k] = in[k];
            out[2 * k + 1] = UpHorizontalOddSample(in, width, k);
        }
    }
}

void UpVerticalAvx2(uint8_t* plane, int32_t pitch, int32_t width, int32_t sourceRows, int32_t first,
                    int32_t rows) {
    const auto even = [&](int32_t i) { return Row(plane, pitch, 2 * ClampIndex(i, sourceRows)); };
    for (int32_t i = first; i < first + rows; ++i) {
        const uint8_t* before = even(i - 1);
        const uint8_t* a = even(i);
        const uint8_t* b = even(i + 1);
        const uint8_t* after = even(i + 2);
        uint8_t* out = Row(plane, pitch, 2 * i + 1);
        int32_t x = 0;
        for (; x + 32 <= width; x += 32) {
            Store(out + x,
                  TapsUpBytes(Load(before + x), Load(a + x), Load(b + x), Load(after + x)));
        }
        for (; x < width; ++x)
            out[x] = TapsUp(before[x], a[x], b[x], after[x]);
    }
}

}  // namespace chroma8
