// Scalar references of the chroma kernels: the formulas one sample at a time.
#include <cstdint>

#include "imgproc/kernels/chroma_kernels.h"

namespace chroma8 {
namespace {}  // namespace

// Scalar chroma resampling over a band of rows starting at `first`: halving a plane horizontally,
// vertically or both (the 4:2:0 filter) with 1-2-1 taps or plain decimation, and doubling it
// horizontally or vertically in place. Each function takes row pointers from Row and leaves
// per-sample arithmetic to the helpers of chroma_kernels.h.
void DownHorizontalScalar(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                          int32_t width, int32_t first, int32_t rows) {
    for (int32_t y = first; y < first + rows; ++y) {
        const uint8_t* in = Row(src, srcPitch, y);
        uint8_t* out = Row(dst, dstPitch, y);
        for (int32_t k = 0; k < width / 2; ++k)
            out[k] = DownHorizontalSample(in, width, k);
    }
}

void DownVerticalScalar(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                        int32_t width, int32_t first, int32_t rows) {
    // The band is in source rows, and output row y covers source rows 2y-1 to 2y+1; for first = 5
    // and rows = 4, output rows 2 and 3 are written (5 / 2 to 9 / 2). Output row 0 has no row
    // above, so it takes source row 0 twice.
    for (int32_t y = first / 2; y < (first + rows) / 2; ++y) {
        const uint8_t* above = Row(src, srcPitch, y > 0 ? 2 * y - 1 : 0);
        const uint8_t* middle = Row(src, srcPitch, 2 * y);
        const uint8_t* below = Row(src, srcPitch, 2 * y + 1);
        uint8_t* out = Row(dst, dstPitch, y);
        for (int32_t x = 0; x < width; ++x)
            out[x] = Taps121(above[x], middle[x], below[x]);
    }
}

void Down420FilterScalar(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                         int32_t width, int32_t first, int32_t rows) {
    for (int32_t y = first / 2; y < (first + rows) / 2; ++y) {
        const uint8_t* above = Row(src, srcPitch, y > 0 ? 2 * y - 1 : 0);
        const uint8_t* middle = Row(src, srcPitch, 2 * y);
        const uint8_t* below = Row(src, srcPitch, 2 * y + 1);
        const auto vertical = [&](int32_t x) {
            // Column indices go through ClampIndex, since at k = 0 the left tap is column -1.
            x = ClampIndex(x, width);
            return Taps121(above[x], middle[x], below[x]);
        };
        uint8_t* out = Row(dst, dstPitch, y);
        for (int32_t k = 0; k < width / 2; ++k)
            out[k] = Taps121(vertical(2 * k - 1), vertical(2 * k), vertical(2 * k + 1));
    }
}

void DecimateHorizontalScalar(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                              int32_t width, int32_t first, int32_t rows) {
    for (int32_t y = first; y < first + rows; ++y) {
        const uint8_t* in = Row(src, srcPitch, y);
        uint8_t* out = Row(dst, dstPitch, y);
        for (int32_t k = 0; k < width / 2; ++k)
            out[k] = in[2 * k];
    }
}

void UpHorizontalScalar(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                        int32_t width, int32_t first, int32_t rows) {
    for (int32_t y = first; y < first + rows; ++y) {
        const uint8_t* in = Row(src, srcPitch, y);
        uint8_t* out = Row(dst, dstPitch, y);
        // Here width is the source width: the output row gets 2 * width samples. Even samples are
        // copied and odd ones are interpolated.
        for (int32_t k = 0; k < width; ++k) {
            out[2 * k] = in[k];
            out[2 * k + 1] = UpHorizontalOddSample(in, width, k);
        }
    }
}

void UpVerticalScalar(uint8_t* plane, int32_t pitch, int32_t width, int32_t sourceRows,
                      int32_t first, int32_t rows) {
    // The plane is its own source: source row i lies at plane row 2i, with its index passed
    // through ClampIndex against sourceRows.
    const auto even = [&](int32_t i) { return Row(plane, pitch, 2 * ClampIndex(i, sourceRows)); };
    for (int32_t i = first; i < first + rows; ++i) {
        const uint8_t* before = even(i - 1);
        const uint8_t* a = even(i);
        const uint8_t* b = even(i + 1);
        const uint8_t* after = even(i + 2);
        // Only odd rows are written, so the even rows that later iterations read stay unchanged.
        uint8_t* out = Row(plane, pitch, 2 * i + 1);
        for (int32_t x = 0; x < width; ++x)
            out[x] = TapsUp(before[x], a[x], b[x], after[x]);
    }
}

}  // namespace chroma8
