// The row kernels of the packed front-end classes with their scalar
// references, for the kernel tests and benchmarks: one table per pixel size.
#pragma once

#include "imgproc/frontends/frontend24.h"
#include "imgproc/frontends/frontend32.h"

namespace kernel_test {

// One table row type for every pixel size. ToPlanesFn and ToPackedFn are the front ends' function
// pointer types, kPixelBytes_ the bytes of one packed pixel, and kPlaneArgs_ the plane pointers a
// kernel call takes. The two aliases below instantiate it for 3- and 4-byte pixels.
template <typename ToPlanesFn, typename ToPackedFn, int kPixelBytes_, int kPlaneArgs_>
struct PackedKernels {
    // Bytes per packed pixel: 3 for Packed24Kernels, 4 for Packed32Kernels.
    static constexpr int kPixelBytes = kPixelBytes_;
    // In both aliases this equals kPixelBytes, so a class that fills fewer planes still takes one
    // pointer per byte of a pixel. For example, a 4-byte luma-only class fills one plane yet takes
    // four pointers.
    static constexpr int kPlaneArgs = kPlaneArgs_;  // plane pointers a kernel takes
    // The packed bytes of sixteen pixels: 16 * 3 = 48 for Packed24Kernels, 16 * 4 = 64 for
    // Packed32Kernels.
    static constexpr int kGroupBytes = 16 * kPixelBytes;
    // A readable label for the entry, taken as given by Kernels.
    const char* name;
    // Planes the class fills. In kPacked32Kernels it is 3 for the X layouts, 4 for the layouts
    // that carry alpha, and 1 for the luma-only ones.
    int32_t planes;
    // In both tables it is true on exactly the entries whose class takes a Rec601 or Rec709
    // template argument, and false on the B-G, G, R-G and YUV layout entries.
    bool converts;  // an RGB-to-YUV matrix: millions of random pixels
    // The packed-to-planes kernel and its scalar reference, sharing one function type so a test
    // can run both on copies of one buffer and compare the results.
    ToPlanesFn encode, encodeReference;
    // The planes-to-packed kernel and its scalar reference, the reverse of encode, again sharing
    // one type.
    ToPackedFn decode, decodeReference;
};

using Packed24Kernels = PackedKernels<packed24::PackedToPlanesFn, packed24::PlanesToPackedFn, 3, 3>;
using Packed32Kernels = PackedKernels<packed32::PackedToPlanesFn, packed32::PlanesToPackedFn, 4, 4>;

// Table defaults to Packed24Kernels, so the 3-byte lines name only the class, while every 4-byte
// line passes Packed32Kernels explicitly. The class's static kernel members must fit the chosen
// table's function pointer types, or the braced list below does not compile. The function is
// constexpr so both arrays are compile-time constants.
template <typename Frontend, typename Table = Packed24Kernels>
constexpr Table Kernels(const char* name, int32_t planes, bool converts) {
    // The braced list fills the fields in declaration order: name, planes, converts, encode,
    // encodeReference, decode, decodeReference. The static constants take no slot, but reordering
    // the data members must reorder this list. A kernel and its reference share a type, so
    // swapping them would still compile.
    return {name,
            planes,
            converts,
            Frontend::PackedToPlanesKernel,
            Frontend::PackedToPlanesReference,
            Frontend::PlanesToPackedKernel,
            Frontend::PlanesToPackedReference};
}

// All twenty 3-byte classes, each with its encode and decode kernel.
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

// All sixty-three 4-byte classes: the thirteen lossless ones, then the
// colour matrices and the luma-only YUV layouts.
inline constexpr Packed32Kernels kPacked32Kernels[] = {
    Kernels<FrontendRGBX, Packed32Kernels>("RGBX to B-G, G, R-G", 3, false),
    Kernels<FrontendXRGB, Packed32Kernels>("XRGB to B-G, G, R-G", 3, false),
    Kernels<FrontendBGRX, Packed32Kernels>("BGRX to B-G, G, R-G", 3, false),
    Kernels<FrontendXBGR, Packed32Kernels>("XBGR to B-G, G, R-G", 3, false),
    Kernels<FrontendRGBA, Packed32Kernels>("RGBA to B-G, G, R-G, A", 4, false),
    Kernels<FrontendARGB, Packed32Kernels>("ARGB to B-G, G, R-G, A", 4, false),
    Kernels<FrontendBGRA, Packed32Kernels>("BGRA to B-G, G, R-G, A", 4, false),
    Kernels<FrontendABGR, Packed32Kernels>("ABGR to B-G, G, R-G, A", 4, false),
    Kernels<FrontendV408X, Packed32Kernels>("V408X to YUV", 3, false),
    Kernels<FrontendVUYX, Packed32Kernels>("VUYX to YUV", 3, false),
    Kernels<FrontendV408A, Packed32Kernels>("V408A to YUVA", 4, false),
    Kernels<FrontendAYUV, Packed32Kernels>("AYUV to YUVA", 4, false),
    Kernels<FrontendVUYA, Packed32Kernels>("VUYA to YUVA", 4, false),
    Kernels<FrontendRGBXToYUV<Rec601_Full>, Packed32Kernels>("RGBX to YUV 601 full", 3, true),
    Kernels<FrontendRGBXToYUV<Rec709_Full>, Packed32Kernels>("RGBX to YUV 709 full", 3, true),
    Kernels<FrontendRGBXToYUV<Rec601_Limited>, Packed32Kernels>("RGBX to YUV 601 limited", 3, true),
    Kernels<FrontendRGBXToYUV<Rec709_Limited>, Packed32Kernels>("RGBX to YUV 709 limited", 3, true),
    Kernels<FrontendRGBXToLuma<Rec601_Full>, Packed32Kernels>("RGBX to Y 601 full", 1, true),
    Kernels<FrontendRGBXToLuma<Rec709_Full>, Packed32Kernels>("RGBX to Y 709 full", 1, true),
    Kernels<FrontendRGBXToLuma<Rec601_Limited>, Packed32Kernels>("RGBX to Y 601 limited", 1, true),
    Kernels<FrontendRGBXToLuma<Rec709_Limited>, Packed32Kernels>("RGBX to Y 709 limited", 1, true),
    Kernels<FrontendXRGBToYUV<Rec601_Full>, Packed32Kernels>("XRGB to YUV 601 full", 3, true),
    Kernels<FrontendXRGBToYUV<Rec709_Full>, Packed32Kernels>("XRGB to YUV 709 full", 3, true),
    Kernels<FrontendXRGBToYUV<Rec601_Limited>, Packed32Kernels>("XRGB to YUV 601 limited", 3, true),
    Kernels<FrontendXRGBToYUV<Rec709_Limited>, Packed32Kernels>("XRGB to YUV 709 limited", 3, true),
    Kernels<FrontendXRGBToLuma<Rec601_Full>, Packed32Kernels>("XRGB to Y 601 full", 1, true),
    Kernels<FrontendXRGBToLuma<Rec709_Full>, Packed32Kernels>("XRGB to Y 709 full", 1, true),
    Kernels<FrontendXRGBToLuma<Rec601_Limited>, Packed32Kernels>("XRGB to Y 601 limited", 1, true),
    Kernels<FrontendXRGBToLuma<Rec709_Limited>, Packed32Kernels>("XRGB to Y 709 limited", 1, true),
    Kernels<FrontendBGRXToYUV<Rec601_Full>, Packed32Kernels>("BGRX to YUV 601 full", 3, true),
    Kernels<FrontendBGRXToYUV<Rec709_Full>, Packed32Kernels>("BGRX to YUV 709 full", 3, true),
    Kernels<FrontendBGRXToYUV<Rec601_Limited>, Packed32Kernels>("BGRX to YUV 601 limited", 3, true),
    Kernels<FrontendBGRXToYUV<Rec709_Limited>, Packed32Kernels>("BGRX to YUV 709 limited", 3, true),
    Kernels<FrontendBGRXToLuma<Rec601_Full>, Packed32Kernels>("BGRX to Y 601 full", 1, true),
    Kernels<FrontendBGRXToLuma<Rec709_Full>, Packed32Kernels>("BGRX to Y 709 full", 1, true),
    Kernels<FrontendBGRXToLuma<Rec601_Limited>, Packed32Kernels>("BGRX to Y 601 limited", 1, true),
    Kernels<FrontendBGRXToLuma<Rec709_Limited>, Packed32Kernels>("BGRX to Y 709 limited", 1, true),
    Kernels<FrontendXBGRToYUV<Rec601_Full>, Packed32Kernels>("XBGR to YUV 601 full", 3, true),
    Kernels<FrontendXBGRToYUV<Rec709_Full>, Packed32Kernels>("XBGR to YUV 709 full", 3, true),
    Kernels<FrontendXBGRToYUV<Rec601_Limited>, Packed32Kernels>("XBGR to YUV 601 limited", 3, true),
    Kernels<FrontendXBGRToYUV<Rec709_Limited>, Packed32Kernels>("XBGR to YUV 709 limited", 3, true),
    Kernels<FrontendXBGRToLuma<Rec601_Full>, Packed32Kernels>("XBGR to Y 601 full", 1, true),
    Kernels<FrontendXBGRToLuma<Rec709_Full>, Packed32Kernels>("XBGR to Y 709 full", 1, true),
    Kernels<FrontendXBGRToLuma<Rec601_Limited>, Packed32Kernels>("XBGR to Y 601 limited", 1, true),
    Kernels<FrontendXBGRToLuma<Rec709_Limited>, Packed32Kernels>("XBGR to Y 709 limited", 1, true),
    Kernels<FrontendRGBAToYUVA<Rec601_Full>, Packed32Kernels>("RGBA to YUVA 601 full", 4, true),
    Kernels<FrontendRGBAToYUVA<Rec709_Full>, Packed32Kernels>("RGBA to YUVA 709 full", 4, true),
    Kernels<FrontendRGBAToYUVA<Rec601_Limited>, Packed32Kernels>("RGBA to YUVA 601 limited", 4, true),
    Kernels<FrontendRGBAToYUVA<Rec709_Limited>, Packed32Kernels>("RGBA to YUVA 709 limited", 4, true),
    Kernels<FrontendARGBToYUVA<Rec601_Full>, Packed32Kernels>("ARGB to YUVA 601 full", 4, true),
    Kernels<FrontendARGBToYUVA<Rec709_Full>, Packed32Kernels>("ARGB to YUVA 709 full", 4, true),
    Kernels<FrontendARGBToYUVA<Rec601_Limited>, Packed32Kernels>("ARGB to YUVA 601 limited", 4, true),
    Kernels<FrontendARGBToYUVA<Rec709_Limited>, Packed32Kernels>("ARGB to YUVA 709 limited", 4, true),
    Kernels<FrontendBGRAToYUVA<Rec601_Full>, Packed32Kernels>("BGRA to YUVA 601 full", 4, true),
    Kernels<FrontendBGRAToYUVA<Rec709_Full>, Packed32Kernels>("BGRA to YUVA 709 full", 4, true),
    Kernels<FrontendBGRAToYUVA<Rec601_Limited>, Packed32Kernels>("BGRA to YUVA 601 limited", 4, true),
    Kernels<FrontendBGRAToYUVA<Rec709_Limited>, Packed32Kernels>("BGRA to YUVA 709 limited", 4, true),
    Kernels<FrontendABGRToYUVA<Rec601_Full>, Packed32Kernels>("ABGR to YUVA 601 full", 4, true),
    Kernels<FrontendABGRToYUVA<Rec709_Full>, Packed32Kernels>("ABGR to YUVA 709 full", 4, true),
    Kernels<FrontendABGRToYUVA<Rec601_Limited>, Packed32Kernels>("ABGR to YUVA 601 limited", 4, true),
    Kernels<FrontendABGRToYUVA<Rec709_Limited>, Packed32Kernels>("ABGR to YUVA 709 limited", 4, true),
    Kernels<FrontendV408XLuma, Packed32Kernels>("V408X to Y", 1, false),
    Kernels<FrontendVUYXLuma, Packed32Kernels>("VUYX to Y", 1, false),
};
// clang-format on

}  // namespace kernel_test
