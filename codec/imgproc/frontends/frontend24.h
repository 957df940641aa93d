// Front ends of 3-byte packed pixels (pixel formats RGB, BGR and V308):
// TImgProcFrontend24, the packed front-end template (packed_frontend.h) for
// this pixel size, over the plane count N (1: luma only, 3: three full-size
// planes) and a Decorr3 policy. Its twenty instances serve the routes to and
// from COMP_RGB, COMP_YUV444 and COMP_YUV400, and with a chroma converter
// COMP_YUV422 and COMP_YUV420.
//
// The caller's image is one plane of rows of 3 x width bytes, its pointer and
// pitch multiples of 4. The work planes lie in the engine's work buffer, all
// with one pitch P, laid out so that in every row the pixel at which a plane
// row reaches a 16-byte boundary also starts on a 16-byte boundary in the
// image row paired with it (the last row in memory first under vertical
// flip). Each row is then converted as a scalar head up to that pixel, whole
// 16-pixel groups by the class's row kernel, and a scalar tail.
#pragma once

#include <cstdint>

#include "engine/predict/img_proc_backend.h"
#include "imgproc/colour/decorrelation.h"
#include "imgproc/frontends/packed_frontend.h"
#include "imgproc/kernels/packed24_kernels.h"

namespace packed24 {

// The work-plane pitch for image rows of `pitch` bytes: the pitch reduced
// modulo 48 into 3w .. 3w + 47, then raised by 0, 16 or 32 to a multiple of
// 3 and divided by 3, so that 3P = pitch (mod 16) and w <= P <= w + 26; under
// flip it grows until 3P = -pitch (mod 16). Computed in 64 bits.
int64_t PlanePitch(int32_t pitch, int32_t width, bool flip);

// Lays out `planeCount` work planes of pitch PlanePitch and `height` rows for
// an image whose rows (bottom-up under flip) are paired with the plane rows:
// plane i starts 256 * i bytes past a 1024-byte boundary, less the phase k
// (0..15) at which the paired image row reaches a 16-byte boundary. Planes
// from planeCount on stay null. Leaves `planes` untouched when the pitch is
// not a multiple of 4. Needs at most planeCount * (P * height + 1280) bytes
// of buffer.
void SetupPlanes(const PlaneRef& image, int32_t width, int32_t height, uint8_t* workBuffer,
                 PlaneRef planes[4], bool flip, int32_t planeCount);

using packed::RowSplit;
using packed::SplitRow;

using PackedToPlanesFn = void (*)(const uint8_t* packed, int32_t count, uint8_t* plane0,
                                  uint8_t* plane1, uint8_t* plane2);
using PlanesToPackedFn = void (*)(uint8_t* packed, int32_t count, const uint8_t* plane0,
                                  const uint8_t* plane1, const uint8_t* plane2);

// The row drivers: for each row, `pixels` converts the head and the tail
// (count in pixels) and `kernel` the body (count in bytes; called also when
// the body is empty). Null planes stay null.
inline constexpr auto PackedToPlanesRows =
    &packed::PackedToPlanesRows<3, uint8_t*, uint8_t*, uint8_t*>;
inline constexpr auto PlanesToPackedRows =
    &packed::PlanesToPackedRows<3, const uint8_t*, const uint8_t*, const uint8_t*>;

// The family of TPackedFrontend (packed_frontend.h).
struct Family {
    static constexpr int kPixelBytes = 3;
    static constexpr int kLayoutPlanes = 3;
    using LayoutBackend = Backend8_444;
    static constexpr auto SetupPlanes = &packed24::SetupPlanes;
    template <int N, typename Policy>
    static constexpr packed::KernelSet<PackedToPlanesFn, PlanesToPackedFn> kKernels = {
        &PackedToPlanesPixels<N, Policy>,    &PackedToPlanesKernel<N, Policy>,
        &PackedToPlanesReference<N, Policy>, &PlanesToPackedPixels<N, Policy>,
        &PlanesToPackedKernel<N, Policy>,    &PlanesToPackedReference<N, Policy>};
};

}  // namespace packed24

template <int N, typename Policy>
using TImgProcFrontend24 = TPackedFrontend<packed24::Family, N, Policy>;

// The twenty classes, by the pixel format they read and write.
using FrontendRGB24 = TImgProcFrontend24<3, Decorr3<0u, 1u, 2u, DecorrAlgoRGB>>;
using FrontendBGR24 = TImgProcFrontend24<3, Decorr3<2u, 1u, 0u, DecorrAlgoRGB>>;
using FrontendV308 = TImgProcFrontend24<3, Decorr3<1u, 2u, 0u, DecorrAlgoYUV>>;
using FrontendV308Luma = TImgProcFrontend24<1, Decorr3<1u, 2u, 0u, DecorrAlgoYUV>>;
template <typename M>
using FrontendRGB24ToYUV = TImgProcFrontend24<3, Decorr3<0u, 1u, 2u, DecorrAlgoRGBToYUV<M>>>;
template <typename M>
using FrontendBGR24ToYUV = TImgProcFrontend24<3, Decorr3<2u, 1u, 0u, DecorrAlgoRGBToYUV<M>>>;
template <typename M>
using FrontendRGB24ToLuma = TImgProcFrontend24<1, Decorr3<0u, 1u, 2u, DecorrAlgoRGBToYUV<M>>>;
template <typename M>
using FrontendBGR24ToLuma = TImgProcFrontend24<1, Decorr3<2u, 1u, 0u, DecorrAlgoRGBToYUV<M>>>;
