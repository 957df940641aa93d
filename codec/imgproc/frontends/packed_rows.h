// What the packed front ends (3- and 4-byte pixels) share: the placement of
// their work planes in the engine's work buffer and the driver that splits
// every row between the scalar per-pixel code and a row kernel.
//
// The work planes of one frame share one pitch and one phase: each starts
// `phase` bytes before a 1024-byte boundary, plus 256 bytes per plane index,
// where the phase is the number of pixels after which the image row paired
// with plane row 0 reaches a 16-byte boundary. With a plane pitch chosen for
// the image pitch (per family), every plane row then reaches a 16-byte
// boundary at the pixel where its paired image row does, so each row can be
// converted as a scalar head up to that pixel, whole 16-pixel groups by the
// row kernel, and a scalar tail.
#pragma once

#include <cstdint>

#include "engine/predict/plane_ref.h"

namespace packed {

// Pixels of one row-kernel group.
constexpr int32_t kGroupPixels = 16;

// The address of the image row paired with plane row 0: the first row, or
// under vertical flip the last one in memory. The offset is formed in 64
// bits; the result is only used modulo 16.
uint64_t PairedFirstRow(const PlaneRef& image, int32_t height, bool flip);

// Lays out the first `planeCount` of four planes of `height` rows of `pitch`
// bytes in `workBuffer`: plane i starts at the first address that is
// `phase` bytes short of a 1024-byte boundary and lies at or after the end of
// plane i - 1 (the buffer for plane 0), plus 256 * i. Addresses are formed as
// 64-bit integers, and planes from `planeCount` on are left null with pitch
// 0, so no pointer outside the buffer is ever formed. Needs at most
// planeCount * (pitch * height + 1024 + 768) bytes of buffer.
void LayOutPlanes(uint8_t* workBuffer, int64_t pitch, int32_t height, int64_t phase,
                  int32_t planeCount, PlaneRef planes[4]);

// The work-plane layout shared by the packed families. When the caller's
// pitch is not a multiple of 4, logs that `family`'s rows are not 4 byte
// aligned and leaves `planes` untouched. Otherwise lays out `planeCount`
// planes of `planePitch` bytes (LayOutPlanes) with the phase
// `pixelsToBoundary(b)`, b being the bytes (0..15) from the image row paired
// with plane row 0 to its next 16-byte boundary.
void SetupPlanes(const PlaneRef& image, int32_t height, bool flip, const char* family,
                 int64_t planePitch, int64_t (*pixelsToBoundary)(int64_t bytes),
                 uint8_t* workBuffer, int32_t planeCount, PlaneRef planes[4]);

// How a row is split: `head` pixels up to the first 16-byte boundary of the
// plane-0 row (capped at the width), `body` pixels of whole groups for the
// kernel, `tail` pixels after them. A row with no whole group after its head
// is all head.
struct RowSplit {
    int32_t head;
    int32_t body;
    int32_t tail;
};
RowSplit SplitRow(const uint8_t* plane0Row, int32_t width);

// The row driver: for each of `rows` rows, `pixels` converts the head and the
// tail (count in pixels) and `kernel` the body (count in bytes, called also
// when the body is empty), each given the packed row and the rows of the
// first kPlaneArgs planes at the same pixel. The split follows plane 0's row;
// an absent (null) plane stays null and is never advanced.
template <int kPixelBytes, int kPlaneArgs, typename Byte, typename PlaneByte, typename Fn>
void DriveRows(const PlaneRef& image, int32_t width, int32_t rows, const PlaneRef planes[4],
               Fn pixels, Fn kernel) {
    static_assert(kPlaneArgs == 3 || kPlaneArgs == 4, "three or four plane arguments");
    for (int32_t r = 0; r < rows; ++r) {
        Byte* pixelRow = image.Row(r);
        PlaneByte* row[4];
        for (int32_t i = 0; i < 4; ++i)
            row[i] = planes[i].data ? planes[i].Row(r) : nullptr;
        const RowSplit split = SplitRow(row[0], width);
        const auto run = [&](Fn fn, int32_t first, int32_t count) {
            const auto at = [&](int32_t i) { return row[i] ? row[i] + first : nullptr; };
            if constexpr (kPlaneArgs == 3) {
                fn(pixelRow + kPixelBytes * first, count, at(0), at(1), at(2));
            } else {
                fn(pixelRow + kPixelBytes * first, count, at(0), at(1), at(2), at(3));
            }
        };
        run(pixels, 0, split.head);
        run(kernel, split.head, kPixelBytes * split.body);
        run(pixels, split.head + split.body, split.tail);
    }
}

}  // namespace packed
