// The class template of the packed front ends (3- and 4-byte pixels): every
// slot but the pixel arithmetic is the same for both pixel sizes, so both
// families are instances of one template over a Family (the pixel size, its
// plane layout and its kernels), the plane count N and a decorrelation
// policy (byte positions and algorithm).
//
// A Family provides:
//   kPixelBytes                 bytes of a caller pixel;
//   LayoutBackend, kLayoutPlanes the back end of the caller's own layout and
//                               its plane count (3 or 4);
//   SetupPlanes(...)            the work-plane layout for the pixel size;
//   kKernels<N, Policy>         a packed::KernelSet: the scalar per-pixel
//                               loops, the row kernels and their references.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "engine/predict/img_proc_backend.h"
#include "imgproc/frontends/packed_rows.h"
#include "imgproc/img_proc_frontend.h"

namespace packed {

// The scalar loops, row kernels and kernel references of one class, by
// direction.
template <typename ToPlanesFn, typename ToPackedFn>
struct KernelSet {
    ToPlanesFn toPlanesPixels, toPlanesKernel, toPlanesReference;
    ToPackedFn toPackedPixels, toPackedKernel, toPackedReference;
};

// The row drivers of compression and decompression (DriveRows), with the
// plane-pointer count taken from the kernels' signature. Decompression ends
// with a store fence, so that the kernels' non-temporal stores are ordered
// before whatever the caller does next.
template <int kPixelBytes, typename... Planes>
void PackedToPlanesRows(const PlaneRef& image, int32_t width, int32_t rows,
                        const PlaneRef planes[4],
                        void (*pixels)(const uint8_t*, int32_t, Planes...),
                        void (*kernel)(const uint8_t*, int32_t, Planes...)) {
    DriveRows<kPixelBytes, sizeof...(Planes), const uint8_t, uint8_t>(image, width, rows, planes,
                                                                      pixels, kernel);
}

template <int kPixelBytes, typename... Planes>
void PlanesToPackedRows(const PlaneRef& image, int32_t width, int32_t rows,
                        const PlaneRef planes[4], void (*pixels)(uint8_t*, int32_t, Planes...),
                        void (*kernel)(uint8_t*, int32_t, Planes...)) {
    DriveRows<kPixelBytes, sizeof...(Planes), uint8_t, const uint8_t>(image, width, rows, planes,
                                                                      pixels, kernel);
    _mm_sfence();
}

}  // namespace packed

template <typename Family, int N, typename Policy>
class TPackedFrontend final : public ImgProcFrontend {
    static_assert(N == 1 || N == 3 || (N == 4 && Family::kPixelBytes == 4),
                  "one or three work planes, or four with a fourth byte");
    static_assert(Policy::kBytes == Family::kPixelBytes, "the policy's pixel size");

    static constexpr auto kKernels = Family::template kKernels<N, Policy>;

public:
    // The back end of the N planes; with three, the caller's own layout when
    // that is the three-plane one.
    TPackedFrontend()
        : ImgProcFrontend(N == 1   ? static_cast<const ImgProcBackend&>(backend400_)
                          : N == 4 ? static_cast<const ImgProcBackend&>(layoutBackend_)
                                   : ThreePlanes(backend444_, layoutBackend_),
                          layoutBackend_) {}

    int32_t NumImagePlanes() const override { return 1; }
    int32_t PitchGranularity(int32_t) const override { return 4; }
    int32_t PointerAlignment(int32_t) const override { return 4; }
    int32_t BytesPerGroup(int32_t) const override { return Family::kPixelBytes; }
    int32_t PixelsPerGroup(int32_t) const override { return 1; }
    int32_t PlaneWidth(int32_t, int32_t width) const override { return width; }
    int32_t PlaneHeight(int32_t, int32_t height) const override { return height; }
    bool SupportsFlip() const override { return true; }
    int32_t WorkBufferPlanes() const override { return N; }

    void SetupPlanes(const PlaneRef image[4], int32_t width, int32_t height, uint8_t* workBuffer,
                     PlaneRef planes[4], bool flip, bool /*compressing*/) const override {
        Family::SetupPlanes(image[0], width, height, workBuffer, planes, flip, N);
    }
    void ConvertToPlanes(const PlaneRef image[4], int32_t width, int32_t rows,
                         const PlaneRef planes[4]) const override {
        packed::PackedToPlanesRows<Family::kPixelBytes>(
            image[0], width, rows, planes, kKernels.toPlanesPixels, kKernels.toPlanesKernel);
    }
    void ConvertFromPlanes(const PlaneRef image[4], int32_t width, int32_t rows,
                           const PlaneRef planes[4]) const override {
        packed::PlanesToPackedRows<Family::kPixelBytes>(
            image[0], width, rows, planes, kKernels.toPackedPixels, kKernels.toPackedKernel);
    }

    // The class's row kernels and their scalar references.
    static constexpr auto PackedToPlanesKernel = kKernels.toPlanesKernel;
    static constexpr auto PlanesToPackedKernel = kKernels.toPackedKernel;
    static constexpr auto PackedToPlanesReference = kKernels.toPlanesReference;
    static constexpr auto PlanesToPackedReference = kKernels.toPackedReference;

private:
    struct NoBackend {};
    static const ImgProcBackend& ThreePlanes(const Backend8_444& own, const ImgProcBackend&) {
        return own;
    }
    static const ImgProcBackend& ThreePlanes(const NoBackend&, const ImgProcBackend& layout) {
        return layout;
    }

    // Held only when the caller's own layout is not the three-plane one.
    using ThreePlaneBackend =
        std::conditional_t<Family::kLayoutPlanes == 3, NoBackend, Backend8_444>;

    // In this order: the caller's own layout first.
    typename Family::LayoutBackend layoutBackend_;
    ThreePlaneBackend backend444_;
    Backend8_400 backend400_;
};
