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
    const int64_t phase =
        ThirdModulo16(static_cast<int64_t>((0 - packed::PairedFirstRow(image, height, flip)) & 15));
    packed::LayOutPlanes(workBuffer, PlanePitch(image.pitch, width, flip), height, phase,
                         planeCount, planes);
}

void PackedToPlanesRows(const PlaneRef& image, int32_t width, int32_t rows,
                        const PlaneRef planes[4], PackedToPlanesFn pixels,
                        PackedToPlanesFn kernel) {
    packed::DriveRows<3, 3, const uint8_t, uint8_t>(image, width, rows, planes, pixels, kernel);
}

void PlanesToPackedRows(const PlaneRef& image, int32_t width, int32_t rows,
                        const PlaneRef planes[4], PlanesToPackedFn pixels,
                        PlanesToPackedFn kernel) {
    packed::DriveRows<3, 3, uint8_t, const uint8_t>(image, width, rows, planes, pixels, kernel);
    _mm_sfence();
}

}  // namespace packed24
