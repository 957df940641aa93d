/*
 * Computes the work-plane pitch for 4-byte packed pixels and hands it, with a byte-to-pixel
 * divider, to the shared packed plane-layout routine.
 */
#include "imgproc/frontends/frontend32.h"

namespace packed32 {
namespace {

int64_t QuarterOf(int64_t bytes) {
    return bytes / 4;
}

}  // namespace

int64_t PlanePitch(int32_t pitch, int32_t width, bool flip) {
    const int64_t steps = (int64_t{pitch} - 4 * int64_t{width}) / 64;  // truncated
    // With width 100 and pitch 528, steps is 2 and P = (528 - 128) / 4 = 100; under flip, (-200) &
    // 15 = 8 gives 108.
    int64_t planePitch = (pitch - 64 * steps) / 4;
    if (flip) planePitch += (-2 * planePitch) & 15;
    return planePitch;
}

void SetupPlanes(const PlaneRef& image, int32_t width, int32_t height, uint8_t* workBuffer,
                 PlaneRef planes[4], bool flip, int32_t planeCount) {
    packed::SetupPlanes(image, height, flip, "RGB32", PlanePitch(image.pitch, width, flip),
                        &QuarterOf, workBuffer, planeCount, planes);
}

}  // namespace packed32
