#include "imgproc/frontends/frontend32.h"

#include <immintrin.h>

namespace packed32 {

int64_t PlanePitch(int32_t pitch, int32_t width, bool flip) {
    const int64_t steps = (int64_t{pitch} - 4 * int64_t{width}) / 64;  // truncated
    int64_t planePitch = (pitch - 64 * steps) / 4;
    if (flip) planePitch += (-2 * planePitch) & 15;
    return planePitch;
}

void SetupPlanes(const PlaneRef& image, int32_t width, int32_t height, uint8_t* workBuffer,
                 PlaneRef planes[4], bool flip, int32_t planeCount) {
    if (image.pitch % 4 != 0) {
        DebugLog("ERROR: RGB32 rows are not 4 byte aligned (rowPitch: %d)", image.pitch);
        return;
    }
    const int64_t phase =
        static_cast<int64_t>((0 - packed::PairedFirstRow(image, height, flip)) & 15) / 4;
    packed::LayOutPlanes(workBuffer, PlanePitch(image.pitch, width, flip), height, phase,
                         planeCount, planes);
}

void PackedToPlanesRows(const PlaneRef& image, int32_t width, int32_t rows,
                        const PlaneRef planes[4], PackedToPlanesFn pixels,
                        PackedToPlanesFn kernel) {
    packed::DriveRows<4, 4, const uint8_t, uint8_t>(image, width, rows, planes, pixels, kernel);
}

void PlanesToPackedRows(const PlaneRef& image, int32_t width, int32_t rows,
                        const PlaneRef planes[4], PlanesToPackedFn pixels,
                        PlanesToPackedFn kernel) {
    packed::DriveRows<4, 4, uint8_t, const uint8_t>(image, width, rows, planes, pixels, kernel);
    _mm_sfence();
}

}  // namespace packed32
