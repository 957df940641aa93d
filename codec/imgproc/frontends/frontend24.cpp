#include "imgproc/frontends/frontend24.h"

#include <immintrin.h>

namespace packed24 {
namespace {

// The first of 0, 16 and 32 that makes value + it a multiple of 3, added,
// and the sum divided by 3: the x in 0 .. value/3 + 10 with 3x = value
// (mod 16), for value >= 0.
int64_t ThirdModulo16(int64_t value) {
    return (value + 16 * ((3 - value % 3) % 3)) / 3;
}

// Rounds up to a multiple of 1024.
uintptr_t RoundUp1024(uintptr_t address) {
    return (address + 1023) & ~uintptr_t{1023};
}

}  // namespace

int64_t PlanePitch(int32_t pitch, int32_t width, bool flip) {
    const int64_t reduced = pitch - 48 * ((int64_t{pitch} - 3 * int64_t{width}) / 48);
    int64_t planePitch = ThirdModulo16(reduced);
    if (flip) planePitch += (-2 * planePitch) & 15;
    return planePitch;
}

void SetupPlanes(const PlaneRef& image, int32_t width, int32_t height, uint8_t* workBuffer,
                 PlaneRef planes[4], bool flip, int32_t planeCount) {
    if (image.pitch % 4 != 0) {
        DebugLog("ERROR: RGB24 rows are not 4 byte aligned (rowPitch: %d)", image.pitch);
        return;
    }
    const int64_t pitch = PlanePitch(image.pitch, width, flip);
    // The image row paired with plane row 0.
    const uintptr_t reference =
        reinterpret_cast<uintptr_t>(image.data) +
        static_cast<uintptr_t>(flip ? int64_t{image.pitch} * (height - 1) : 0);
    const int64_t phase = ThirdModulo16(static_cast<int64_t>((0 - reference) & 15));
    const uintptr_t planeBytes = static_cast<uintptr_t>(pitch * height);
    const uintptr_t base = reinterpret_cast<uintptr_t>(workBuffer);
    uintptr_t next = base;
    for (int32_t i = 0; i < 4; ++i) {
        if (i >= planeCount) {
            planes[i] = PlaneRef{};
            continue;
        }
        const uintptr_t start = RoundUp1024(next + phase) - phase + 256 * i;
        planes[i] = PlaneRef{workBuffer + (start - base), static_cast<int32_t>(pitch)};
        next = start + planeBytes;
    }
}

RowSplit SplitRow(const uint8_t* plane0Row, int32_t width) {
    const int32_t toBoundary =
        static_cast<int32_t>((0 - reinterpret_cast<uintptr_t>(plane0Row)) & 15);
    int32_t head = toBoundary < width ? toBoundary : width;
    const int32_t body = (width - head) / kGroupPixels * kGroupPixels;
    if (body == 0) head = width;
    return {head, body, width - head - body};
}

namespace {

// Row r of a plane, or null for an absent plane.
template <typename Byte>
Byte* RowOf(const PlaneRef& plane, int32_t r) {
    return plane.data ? plane.Row(r) : nullptr;
}
template <typename Byte>
Byte* Advance(Byte* p, int32_t pixels) {
    return p ? p + pixels : nullptr;
}

// Calls convert(row, offset in pixels, count, unit) for the head, body and
// tail of every row, where unit is 1 for pixel counts and 3 for byte counts.
template <typename Byte, typename PlaneByte, typename Fn>
void DriveRows(const PlaneRef& image, int32_t width, int32_t rows, const PlaneRef planes[4],
               Fn pixels, Fn kernel) {
    for (int32_t r = 0; r < rows; ++r) {
        Byte* packed = image.Row(r);
        PlaneByte* row[3] = {RowOf<PlaneByte>(planes[0], r), RowOf<PlaneByte>(planes[1], r),
                             RowOf<PlaneByte>(planes[2], r)};
        const RowSplit split = SplitRow(row[0], width);
        const auto run = [&](Fn fn, int32_t first, int32_t count) {
            fn(packed + 3 * first, count, row[0] + first, Advance(row[1], first),
               Advance(row[2], first));
        };
        run(pixels, 0, split.head);
        run(kernel, split.head, 3 * split.body);
        run(pixels, split.head + split.body, split.tail);
    }
}

}  // namespace

void PackedToPlanesRows(const PlaneRef& image, int32_t width, int32_t rows,
                        const PlaneRef planes[4], PackedToPlanesFn pixels,
                        PackedToPlanesFn kernel) {
    DriveRows<const uint8_t, uint8_t>(image, width, rows, planes, pixels, kernel);
}

void PlanesToPackedRows(const PlaneRef& image, int32_t width, int32_t rows,
                        const PlaneRef planes[4], PlanesToPackedFn pixels,
                        PlanesToPackedFn kernel) {
    DriveRows<uint8_t, const uint8_t>(image, width, rows, planes, pixels, kernel);
    _mm_sfence();
}

}  // namespace packed24
