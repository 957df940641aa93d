#include "imgproc/frontends/frontend24.h"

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
    packed::SetupPlanes(image, height, flip, "RGB24", PlanePitch(image.pitch, width, flip),
                        &ThirdModulo16, workBuffer, planeCount, planes);
}

}  // namespace packed24
