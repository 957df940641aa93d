// The row kernels of the twenty 3-byte packed front-end classes with their
// scalar references, for the kernel tests and benchmarks.
#pragma once

#include "imgproc/frontends/frontend24.h"

namespace kernel_test {

// One line of a kernel table: a label for the class, how many planes it fills, whether it applies
// a colour matrix, and each direction's row kernel paired with the scalar reference it is compared
// against byte for byte.
struct Packed24Kernels {
    const char* name;
    // Planes the class fills. In the table below it is 3 for the entries that keep three
    // components and 1 for the luma-only entries.
    int32_t planes;
    bool converts;  // an RGB-to-YUV matrix: millions of random pixels
    // The packed-to-planes row kernel and its scalar reference. Both have the same function type,
    // so either can be called with the same buffers and the outputs compared.
    packed24::PackedToPlanesFn encode, encodeReference;
    // The planes-to-packed kernel and its reference, the reverse direction of encode.
    packed24::PlanesToPackedFn decode, decodeReference;
};

// Builds an entry from a front-end class's four static kernel members, so each table line names
// the class only once. Being constexpr, it lets kPacked24Kernels be a compile-time constant.
template <typename Frontend>
constexpr Packed24Kernels Kernels(const char* name, int32_t planes, bool converts) {
    // The braced list fills the fields in declaration order. Reordering the struct's members must
    // reorder it too, and since each kernel shares its type with its reference, a swap would still
    // compile.
    return {name,
            planes,
            converts,
            Frontend::PackedToPlanesKernel,
            Frontend::PackedToPlanesReference,
            Frontend::PlanesToPackedKernel,
            Frontend::PlanesToPackedReference};
}

// All twenty classes, each with its encode and decode kernel.
// clang-format off
inline constexpr Packed24Kernels kPacked24Kernels[] = {
    Kernels<FrontendRGB24>("RGB to B-G, G, R-G", 3, false),
    Kernels<FrontendBGR24>("BGR to B-G, G, R-G", 3, false),
    Kernels<FrontendV308>("V308 to YUV", 3, false),
    Kernels<FrontendV308Luma>("V308 to Y", 1, false),
    Kernels<FrontendRGB24ToYUV<Rec601_Full>>("RGB to YUV 601 full", 3, true),
    Kernels<FrontendRGB24ToYUV<Rec709_Full>>("RGB to YUV 709 full", 3, true),
    Kernels<FrontendRGB24ToYUV<Rec601_Limited>>("RGB to YUV 601 limited", 3, true),
    Kernels<FrontendRGB24ToYUV<Rec709_Limited>>("RGB to YUV 709 limited", 3, true),
    Kernels<FrontendBGR24ToYUV<Rec601_Full>>("BGR to YUV 601 full", 3, true),
    Kernels<FrontendBGR24ToYUV<Rec709_Full>>("BGR to YUV 709 full", 3, true),
    Kernels<FrontendBGR24ToYUV<Rec601_Limited>>("BGR to YUV 601 limited", 3, true),
    Kernels<FrontendBGR24ToYUV<Rec709_Limited>>("BGR to YUV 709 limited", 3, true),
    Kernels<FrontendRGB24ToLuma<Rec601_Full>>("RGB to Y 601 full", 1, true),
    Kernels<FrontendRGB24ToLuma<Rec709_Full>>("RGB to Y 709 full", 1, true),
    Kernels<FrontendRGB24ToLuma<Rec601_Limited>>("RGB to Y 601 limited", 1, true),
    Kernels<FrontendRGB24ToLuma<Rec709_Limited>>("RGB to Y 709 limited", 1, true),
    Kernels<FrontendBGR24ToLuma<Rec601_Full>>("BGR to Y 601 full", 1, true),
    Kernels<FrontendBGR24ToLuma<Rec709_Full>>("BGR to Y 709 full", 1, true),
    Kernels<FrontendBGR24ToLuma<Rec601_Limited>>("BGR to Y 601 limited", 1, true),
    Kernels<FrontendBGR24ToLuma<Rec709_Limited>>("BGR to Y 709 limited", 1, true),
};
// clang-format on

}  // namespace kernel_test
