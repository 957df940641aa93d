// Row kernels of the chroma converters: halving and doubling 8-bit chroma
// planes horizontally and vertically.
//
// Rows are addressed as data + row * pitch; pitches may be any value (the
// converters double them to walk one field of an interlaced frame). Columns
// and rows outside a plane are replaced by the nearest edge column or row
// (the index is clamped, not the value):
//
//   DownHorizontal  d[y][k] = (s[y][2k-1] + 2 s[y][2k] + s[y][2k+1] + 2) >> 2
//   DownVertical    d[y][x] = (s[2y-1][x] + 2 s[2y][x] + s[2y+1][x] + 2) >> 2
//   Down420Filter   the vertical taps, their 8-bit result then through the
//                   horizontal taps (two roundings, not one division by 16)
//   DecimateHoriz.  d[y][k] = s[y][2k]
//   UpHorizontal    d[y][2k] = s[y][k],
//                   d[y][2k+1] = clamp((9 (s[k] + s[k+1]) - s[k-1] - s[k+2] + 8) >> 4)
//   UpVertical      in place: row 2i+1 from the even rows 2i-2 .. 2i+4 with the
//                   same taps
//
// The halving kernels write width / 2 samples per row: the chroma plane of a
// frame whose width is even, as every route requires. No kernel reads or
// writes a byte outside the rows and columns its formula names, so bands of
// one pass may run on different threads while other bands' rows change.
//
// Each kernel has a scalar reference, kept compiled so that the tests can
// compare the AVX2 version with it byte for byte. The AVX2 versions use
// unaligned accesses and work at any address and pitch.
#pragma once

#include <cstdint>

namespace chroma8 {

// The halving and horizontal doubling kernels: `rows` rows of the band that
// starts at picture row `first`, `width` samples of the wider side.
//   DownHorizontal, DecimateHorizontal: source and destination rows
//     first .. first + rows - 1; `width` source samples per row.
//   DownVertical, Down420Filter: destination rows first / 2 ..
//     (first + rows) / 2 - 1 from source rows 2y - 1 .. 2y + 1 (row -1 read
//     as row 0); `width` source samples per row.
//   UpHorizontal: rows first .. first + rows - 1; `width` source samples per
//     row, 2 * width destination samples.
using RowsKernel = void (*)(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                            int32_t width, int32_t first, int32_t rows);

// The vertical doubling, in place: the even rows 2i of `plane` hold the
// `sourceRows` rows to interpolate between; for i = first .. first + rows - 1
// it writes row 2i + 1 (rows beyond the last source row read as the last).
using UpVerticalKernel = void (*)(uint8_t* plane, int32_t pitch, int32_t width, int32_t sourceRows,
                                  int32_t first, int32_t rows);

void DownHorizontalScalar(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                          int32_t width, int32_t first, int32_t rows);
void DownVerticalScalar(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                        int32_t width, int32_t first, int32_t rows);
void Down420FilterScalar(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                         int32_t width, int32_t first, int32_t rows);
void DecimateHorizontalScalar(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                              int32_t width, int32_t first, int32_t rows);
void UpHorizontalScalar(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                        int32_t width, int32_t first, int32_t rows);
void UpVerticalScalar(uint8_t* plane, int32_t pitch, int32_t width, int32_t sourceRows,
                      int32_t first, int32_t rows);

void DownHorizontalAvx2(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                        int32_t width, int32_t first, int32_t rows);
void DownVerticalAvx2(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                      int32_t width, int32_t first, int32_t rows);
void Down420FilterAvx2(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                       int32_t width, int32_t first, int32_t rows);
void DecimateHorizontalAvx2(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                            int32_t width, int32_t first, int32_t rows);
void UpHorizontalAvx2(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                      int32_t width, int32_t first, int32_t rows);
void UpVerticalAvx2(uint8_t* plane, int32_t pitch, int32_t width, int32_t sourceRows, int32_t first,
                    int32_t rows);

// ---- Per-sample rules, shared by the references and the vector kernels'
// scalar heads and tails ----

inline uint8_t Taps121(int32_t a, int32_t b, int32_t c) {
    return static_cast<uint8_t>((a + 2 * b + c + 2) >> 2);
}

inline uint8_t TapsUp(int32_t before, int32_t a, int32_t b, int32_t after) {
    const int32_t v = (9 * (a + b) - before - after + 8) >> 4;
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

template <typename Byte>
Byte* Row(Byte* data, int32_t pitch, int32_t y) {
    return data + static_cast<intptr_t>(y) * pitch;
}

inline int32_t ClampIndex(int32_t i, int32_t count) {
    return i < 0 ? 0 : i >= count ? count - 1 : i;
}

// Sample k of the horizontal [1 2 1] halving of `row` (width samples).
inline uint8_t DownHorizontalSample(const uint8_t* row, int32_t width, int32_t k) {
    return Taps121(row[ClampIndex(2 * k - 1, width)], row[2 * k],
                   row[ClampIndex(2 * k + 1, width)]);
}

// Output 2k + 1 of the horizontal doubling of `row` (width source samples).
inline uint8_t UpHorizontalOddSample(const uint8_t* row, int32_t width, int32_t k) {
    return TapsUp(row[ClampIndex(k - 1, width)], row[k], row[ClampIndex(k + 1, width)],
                  row[ClampIndex(k + 2, width)]);
}

}  // namespace chroma8
