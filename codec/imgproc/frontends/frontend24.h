// Front ends of 3-byte packed pixels (pixel formats RGB, BGR and V308): one
// class template over the plane count N (1: luma only, 3: three full-size
// planes) and a Decorr3 policy, whose twenty instances serve the routes to and
// from COMP_RGB, COMP_YUV444 and COMP_YUV400.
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
#include "imgproc/frontends/packed_rows.h"
#include "imgproc/img_proc_frontend.h"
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
// the body is empty). Null planes stay null. Decompression ends with a store
// fence, so that the kernels' non-temporal stores are ordered before whatever
// the caller does next.
void PackedToPlanesRows(const PlaneRef& image, int32_t width, int32_t rows,
                        const PlaneRef planes[4], PackedToPlanesFn pixels, PackedToPlanesFn kernel);
void PlanesToPackedRows(const PlaneRef& image, int32_t width, int32_t rows,
                        const PlaneRef planes[4], PlanesToPackedFn pixels, PlanesToPackedFn kernel);

}  // namespace packed24

template <int N, typename Policy>
class TImgProcFrontend24 final : public ImgProcFrontend {
    static_assert(N == 1 || N == 3, "one or three work planes");
    static_assert(Policy::kBytes == 3, "3-byte pixels");

public:
    TImgProcFrontend24()
        : ImgProcFrontend(N == 3 ? static_cast<const ImgProcBackend&>(backend444_) : backend400_,
                          backend444_) {}

    int32_t NumImagePlanes() const override { return 1; }
    int32_t PitchGranularity(int32_t) const override { return 4; }
    int32_t PointerAlignment(int32_t) const override { return 4; }
    int32_t BytesPerGroup(int32_t) const override { return 3; }
    int32_t PixelsPerGroup(int32_t) const override { return 1; }
    int32_t PlaneWidth(int32_t, int32_t width) const override { return width; }
    int32_t PlaneHeight(int32_t, int32_t height) const override { return height; }
    bool SupportsFlip() const override { return true; }
    int32_t WorkBufferPlanes() const override { return N; }

    void SetupPlanes(const PlaneRef image[4], int32_t width, int32_t height, uint8_t* workBuffer,
                     PlaneRef planes[4], bool flip, bool /*compressing*/) const override {
        packed24::SetupPlanes(image[0], width, height, workBuffer, planes, flip, N);
    }
    void ConvertToPlanes(const PlaneRef image[4], int32_t width, int32_t rows,
                         const PlaneRef planes[4]) const override {
        packed24::PackedToPlanesRows(image[0], width, rows, planes,
                                     &packed24::PackedToPlanesPixels<N, Policy>,
                                     PackedToPlanesKernel);
    }
    void ConvertFromPlanes(const PlaneRef image[4], int32_t width, int32_t rows,
                           const PlaneRef planes[4]) const override {
        packed24::PlanesToPackedRows(image[0], width, rows, planes,
                                     &packed24::PlanesToPackedPixels<N, Policy>,
                                     PlanesToPackedKernel);
    }

    // The class's row kernels (packed24_kernels.h) and their references.
    static constexpr packed24::PackedToPlanesFn PackedToPlanesKernel =
        &packed24::PackedToPlanesKernel<N, Policy>;
    static constexpr packed24::PlanesToPackedFn PlanesToPackedKernel =
        &packed24::PlanesToPackedKernel<N, Policy>;
    static constexpr packed24::PackedToPlanesFn PackedToPlanesReference =
        &packed24::PackedToPlanesReference<N, Policy>;
    static constexpr packed24::PlanesToPackedFn PlanesToPackedReference =
        &packed24::PlanesToPackedReference<N, Policy>;

private:
    Backend8_444 backend444_;
    Backend8_400 backend400_;
};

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
