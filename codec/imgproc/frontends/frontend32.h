// Front ends of 4-byte packed pixels: TImgProcFrontend32, the packed
// front-end template (packed_frontend.h) for this pixel size, over the plane
// count N (1: luma only, 3: three full-size planes, 4: with alpha in plane 3)
// and a Decorr4 policy (byte positions and algorithm).
//
// The caller's image is one plane of rows of 4 x width bytes, its pointer and
// pitch multiples of 4. The work planes lie in the engine's work buffer, all
// with one pitch P, laid out so that in every row the pixel at which a plane
// row reaches a 16-byte boundary also starts on a 16-byte boundary in the
// image row paired with it (the last row in memory first under vertical
// flip). Each row is then converted as a scalar head up to that pixel, whole
// 16-pixel groups by the class's row kernel, and a scalar tail. Without
// alpha, the fourth byte is ignored when compressing and written as 255 when
// decompressing.
#pragma once

#include <cstdint>

#include "engine/predict/img_proc_backend.h"
#include "imgproc/colour/decorrelation.h"
#include "imgproc/frontends/packed_frontend.h"
#include "imgproc/kernels/packed32_kernels.h"

namespace packed32 {

// The work-plane pitch for image rows of `pitch` bytes (at least 4w): the
// least P >= w with 4P = pitch (mod 64), so w <= P <= w + 15 and whole 64-byte
// steps of row padding do not widen the planes; under flip it grows by
// (-2P) mod 16 to the least value with 4P = -pitch (mod 64). Computed in 64
// bits.
int64_t PlanePitch(int32_t pitch, int32_t width, bool flip);

// Lays out the work planes for an image whose rows (bottom-up under flip) are
// paired with the plane rows, with the phase k = ((-A) mod 16) / 4 of the
// image row A paired with plane row 0. The layout of the first planes does
// not depend on `planeCount`; planes from planeCount on stay null. Leaves
// `planes` untouched when the pitch is not a multiple of 4. Needs at most
// planeCount * (P * height + 1792) bytes of buffer.
void SetupPlanes(const PlaneRef& image, int32_t width, int32_t height, uint8_t* workBuffer,
                 PlaneRef planes[4], bool flip, int32_t planeCount);

using PackedToPlanesFn = void (*)(const uint8_t* packed, int32_t count, uint8_t* plane0,
                                  uint8_t* plane1, uint8_t* plane2, uint8_t* plane3);
using PlanesToPackedFn = void (*)(uint8_t* packed, int32_t count, const uint8_t* plane0,
                                  const uint8_t* plane1, const uint8_t* plane2,
                                  const uint8_t* plane3);

// The row drivers (packed::DriveRows).
inline constexpr auto PackedToPlanesRows =
    &packed::PackedToPlanesRows<4, uint8_t*, uint8_t*, uint8_t*, uint8_t*>;
inline constexpr auto PlanesToPackedRows =
    &packed::PlanesToPackedRows<4, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*>;

// The family of TPackedFrontend (packed_frontend.h).
struct Family {
    static constexpr int kPixelBytes = 4;
    static constexpr int kLayoutPlanes = 4;
    using LayoutBackend = Backend8_4444;
    static constexpr auto SetupPlanes = &packed32::SetupPlanes;
    template <int N, typename Policy>
    static constexpr packed::KernelSet<PackedToPlanesFn, PlanesToPackedFn> kKernels = {
        &PackedToPlanesPixels<N, Policy>,    &PackedToPlanesKernel<N, Policy>,
        &PackedToPlanesReference<N, Policy>, &PlanesToPackedPixels<N, Policy>,
        &PlanesToPackedKernel<N, Policy>,    &PlanesToPackedReference<N, Policy>};
};

}  // namespace packed32

template <int N, typename Policy>
using TImgProcFrontend32 = TPackedFrontend<packed32::Family, N, Policy>;

// The thirteen lossless classes, by the pixel format they read and write.
using FrontendRGBX = TImgProcFrontend32<3, Decorr4<0u, 1u, 2u, 3u, DecorrAlgoRGB>>;
using FrontendXRGB = TImgProcFrontend32<3, Decorr4<1u, 2u, 3u, 0u, DecorrAlgoRGB>>;
using FrontendBGRX = TImgProcFrontend32<3, Decorr4<2u, 1u, 0u, 3u, DecorrAlgoRGB>>;
using FrontendXBGR = TImgProcFrontend32<3, Decorr4<3u, 2u, 1u, 0u, DecorrAlgoRGB>>;
using FrontendRGBA = TImgProcFrontend32<4, Decorr4<0u, 1u, 2u, 3u, DecorrAlgoRGB>>;
using FrontendARGB = TImgProcFrontend32<4, Decorr4<1u, 2u, 3u, 0u, DecorrAlgoRGB>>;
using FrontendBGRA = TImgProcFrontend32<4, Decorr4<2u, 1u, 0u, 3u, DecorrAlgoRGB>>;
using FrontendABGR = TImgProcFrontend32<4, Decorr4<3u, 2u, 1u, 0u, DecorrAlgoRGB>>;
using FrontendV408X = TImgProcFrontend32<3, Decorr4<1u, 0u, 2u, 3u, DecorrAlgoYUV>>;
using FrontendVUYX = TImgProcFrontend32<3, Decorr4<2u, 1u, 0u, 3u, DecorrAlgoYUV>>;
using FrontendV408A = TImgProcFrontend32<4, Decorr4<1u, 0u, 2u, 3u, DecorrAlgoYUV>>;
using FrontendAYUV = TImgProcFrontend32<4, Decorr4<1u, 2u, 3u, 0u, DecorrAlgoYUV>>;
using FrontendVUYA = TImgProcFrontend32<4, Decorr4<2u, 1u, 0u, 3u, DecorrAlgoYUV>>;

// The forty-eight classes that convert between RGB and YUV, one per byte
// order, plane count (luma only, three planes, or with alpha in plane 3) and
// colour matrix, and the two that keep only the Y of packed YUV.
template <int N, unsigned I0, unsigned I1, unsigned I2, unsigned I3, typename M>
using TFrontend32Matrix = TImgProcFrontend32<N, Decorr4<I0, I1, I2, I3, DecorrAlgoRGBToYUV<M>>>;
template <typename M>
using FrontendRGBXToYUV = TFrontend32Matrix<3, 0u, 1u, 2u, 3u, M>;
template <typename M>
using FrontendXRGBToYUV = TFrontend32Matrix<3, 1u, 2u, 3u, 0u, M>;
template <typename M>
using FrontendBGRXToYUV = TFrontend32Matrix<3, 2u, 1u, 0u, 3u, M>;
template <typename M>
using FrontendXBGRToYUV = TFrontend32Matrix<3, 3u, 2u, 1u, 0u, M>;
template <typename M>
using FrontendRGBXToLuma = TFrontend32Matrix<1, 0u, 1u, 2u, 3u, M>;
template <typename M>
using FrontendXRGBToLuma = TFrontend32Matrix<1, 1u, 2u, 3u, 0u, M>;
template <typename M>
using FrontendBGRXToLuma = TFrontend32Matrix<1, 2u, 1u, 0u, 3u, M>;
template <typename M>
using FrontendXBGRToLuma = TFrontend32Matrix<1, 3u, 2u, 1u, 0u, M>;
template <typename M>
using FrontendRGBAToYUVA = TFrontend32Matrix<4, 0u, 1u, 2u, 3u, M>;
template <typename M>
using FrontendARGBToYUVA = TFrontend32Matrix<4, 1u, 2u, 3u, 0u, M>;
template <typename M>
using FrontendBGRAToYUVA = TFrontend32Matrix<4, 2u, 1u, 0u, 3u, M>;
template <typename M>
using FrontendABGRToYUVA = TFrontend32Matrix<4, 3u, 2u, 1u, 0u, M>;
using FrontendV408XLuma = TImgProcFrontend32<1, Decorr4<1u, 0u, 2u, 3u, DecorrAlgoYUV>>;
using FrontendVUYXLuma = TImgProcFrontend32<1, Decorr4<2u, 1u, 0u, 3u, DecorrAlgoYUV>>;
