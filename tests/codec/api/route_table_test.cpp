/*
 * Checks that the engine's route table links each source and target format pair to the expected
 * front end, optional chroma converter and back end, and to nothing else. kExpectedRoutes is the
 * full expected table under default settings. ExpectRoutes walks the rows a predicate keeps, looks
 * each key up in engine.routes and compares classes through RTTI, pointer placement, back-end
 * geometry, direction and the converting flag, then compares the counts. The tests change colour
 * space, range, route switches, output masks or the pair list, and call RebuildRoutes before
 * checking, since the table is only recomputed there.
 */
#include "api/route_table.h"

#include <tervolin.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/tervolin_engine.h"
#include "imgproc/img_proc_converter.h"

namespace {

// Front-end class of a route per colour matrix (in ColorMatrix order); only
// the RGB-to-YUV front ends differ between matrices.
using FrontendClasses = std::array<const std::type_info*, 4>;

// Used for front ends that do not depend on the matrix. All four slots hold the same class, so the
// lookup by matrix index in ExpectRoutes gives the same answer for every colour space and range.
template <typename Frontend>
FrontendClasses Fixed() {
    // typeid of a type yields a reference to a static type_info object, so storing its address
    // stays valid for the whole program.
    const std::type_info* c = &typeid(Frontend);
    return {c, c, c, c};
}

// The four instances of a front end that follows the colour matrix.
template <template <typename M> class Frontend>
FrontendClasses PerMatrix() {
    // The order of the four instances must match the ColorMatrix order, because ExpectRoutes
    // indexes this array with static_cast<int>(matrix); swapping two entries would make every
    // RGB-to-YUV row expect the wrong matrix.
    return {&typeid(Frontend<Rec601_Limited>), &typeid(Frontend<Rec601_Full>),
            &typeid(Frontend<Rec709_Limited>), &typeid(Frontend<Rec709_Full>)};
}

// Expected layout of a route's back end. It is compared with NumPlanes, SubsamplingX and
// SubsamplingY of the route's back end.
struct Geometry {
    int32_t planes, subsamplingX, subsamplingY;
};

// One row of the expected table; within kExpectedRoutes each key must appear once, or the count
// compared with routes.size() would exceed the table.
struct ExpectedRoute {
    // Lookup key into engine.routes; a target of TERVOLIN_ANY marks a default route.
    RouteKey key;
    // Holds kCompress or kDecompress and is compared directly with route->direction.
    int32_t direction;
    // Expected dynamic class of the front end, one slot per colour matrix.
    FrontendClasses frontend;
    const std::type_info* converter;  // null: none
    // For a route with a converter this is the converter's compressed side, not the front end's
    // side. For example, YV24 to COMP_YUV422 expects k422 although the front end handles 4:4:4.
    Geometry backend;
    // True on every row that has a converter, and also on rows whose front end changes colour
    // model or keeps luma only without one, such as YUY2 to COMP_YUV400.
    bool converting;
};

// Local short names that keep the table rows readable and compare equal to route->direction.
constexpr int32_t kCompress = kRouteCompress;
constexpr int32_t kDecompress = kRouteDecompress;
// Each Geometry gives planes, then horizontal and vertical subsampling. k420 {3, 2, 2} means three
// planes with chroma halved both ways, k422 {3, 2, 1} halves chroma only horizontally, and k400 is
// a single plane.
constexpr Geometry k400{1, 1, 1};
constexpr Geometry k420{3, 2, 2};
constexpr Geometry k422{3, 2, 1};
constexpr Geometry k444{3, 1, 1};
constexpr Geometry k4444{4, 1, 1};

// Every route of the table with every switch and mask at its default, for
// every colour space and range. Rows to ANY are the default routes.
// clang-format off
const ExpectedRoute kExpectedRoutes[] = {
    // Planar and greyscale.
    {{TERVOLIN_YV12, TERVOLIN_COMP_YUV420}, kCompress, Fixed<ImgProcFrontend_YV12>(), nullptr, k420, false},
    {{TERVOLIN_YV12, TERVOLIN_ANY}, kCompress, Fixed<ImgProcFrontend_YV12>(), nullptr, k420, false},
    {{TERVOLIN_YV24, TERVOLIN_COMP_YUV444}, kCompress, Fixed<ImgProcFrontend_YV24>(), nullptr, k444, false},
    {{TERVOLIN_YV24, TERVOLIN_ANY}, kCompress, Fixed<ImgProcFrontend_YV24>(), nullptr, k444, false},
    {{TERVOLIN_Y8, TERVOLIN_COMP_YUV400}, kCompress, Fixed<ImgProcFrontend_Y8>(), nullptr, k400, false},
    {{TERVOLIN_Y8, TERVOLIN_ANY}, kCompress, Fixed<ImgProcFrontend_Y8>(), nullptr, k400, false},
    {{TERVOLIN_I420, TERVOLIN_COMP_YUV420}, kCompress, Fixed<ImgProcFrontend_I420>(), nullptr, k420, false},
    {{TERVOLIN_I420, TERVOLIN_ANY}, kCompress, Fixed<ImgProcFrontend_I420>(), nullptr, k420, false},
    {{TERVOLIN_I444, TERVOLIN_COMP_YUV444}, kCompress, Fixed<ImgProcFrontend_I444>(), nullptr, k444, false},
    {{TERVOLIN_I444, TERVOLIN_ANY}, kCompress, Fixed<ImgProcFrontend_I444>(), nullptr, k444, false},
    {{TERVOLIN_COMP_YUV444, TERVOLIN_YV24}, kDecompress, Fixed<ImgProcFrontend_YV24>(), nullptr, k444, false},
    {{TERVOLIN_COMP_YUV444, TERVOLIN_I444}, kDecompress, Fixed<ImgProcFrontend_I444>(), nullptr, k444, false},
    {{TERVOLIN_COMP_YUV444, TERVOLIN_ANY}, kDecompress, Fixed<ImgProcFrontend_YV24>(), nullptr, k444, false},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_YV12}, kDecompress, Fixed<ImgProcFrontend_YV12>(), nullptr, k420, false},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_I420}, kDecompress, Fixed<ImgProcFrontend_I420>(), nullptr, k420, false},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_ANY}, kDecompress, Fixed<ImgProcFrontend_YV12>(), nullptr, k420, false},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_Y8}, kDecompress, Fixed<ImgProcFrontend_Y8>(), nullptr, k400, false},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_ANY}, kDecompress, Fixed<ImgProcFrontend_Y8>(), nullptr, k400, false},
    // Planar through chroma converters.
    {{TERVOLIN_YV24, TERVOLIN_COMP_YUV422}, kCompress, Fixed<ImgProcFrontend_YV24>(), &typeid(ImgProcConverter8_444_to_422), k422, true},
    {{TERVOLIN_I444, TERVOLIN_COMP_YUV422}, kCompress, Fixed<ImgProcFrontend_I444>(), &typeid(ImgProcConverter8_444_to_422), k422, true},
    {{TERVOLIN_YV24, TERVOLIN_COMP_YUV420}, kCompress, Fixed<ImgProcFrontend_YV24>(), &typeid(ImgProcConverter8_444_to_420), k420, true},
    {{TERVOLIN_I444, TERVOLIN_COMP_YUV420}, kCompress, Fixed<ImgProcFrontend_I444>(), &typeid(ImgProcConverter8_444_to_420), k420, true},
    {{TERVOLIN_YV24, TERVOLIN_COMP_YUV400}, kCompress, Fixed<ImgProcFrontend_YV24>(), &typeid(ImgProcConverter8_444_to_400), k400, true},
    {{TERVOLIN_I444, TERVOLIN_COMP_YUV400}, kCompress, Fixed<ImgProcFrontend_I444>(), &typeid(ImgProcConverter8_444_to_400), k400, true},
    {{TERVOLIN_YV12, TERVOLIN_COMP_YUV400}, kCompress, Fixed<ImgProcFrontend_YV12>(), &typeid(ImgProcConverter8_420_to_400), k400, true},
    {{TERVOLIN_I420, TERVOLIN_COMP_YUV400}, kCompress, Fixed<ImgProcFrontend_I420>(), &typeid(ImgProcConverter8_420_to_400), k400, true},
    {{TERVOLIN_COMP_YUV422, TERVOLIN_YV24}, kDecompress, Fixed<ImgProcFrontend_YV24>(), &typeid(ImgProcConverter8_422_to_444), k422, true},
    {{TERVOLIN_COMP_YUV422, TERVOLIN_I444}, kDecompress, Fixed<ImgProcFrontend_I444>(), &typeid(ImgProcConverter8_422_to_444), k422, true},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_YV24}, kDecompress, Fixed<ImgProcFrontend_YV24>(), &typeid(ImgProcConverter8_420_to_444), k420, true},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_I444}, kDecompress, Fixed<ImgProcFrontend_I444>(), &typeid(ImgProcConverter8_420_to_444), k420, true},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_YV24}, kDecompress, Fixed<ImgProcFrontend_YV24>(), &typeid(ImgProcConverter8_400_to_444), k400, true},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_I444}, kDecompress, Fixed<ImgProcFrontend_I444>(), &typeid(ImgProcConverter8_400_to_444), k400, true},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_YV12}, kDecompress, Fixed<ImgProcFrontend_YV12>(), &typeid(ImgProcConverter8_400_to_420), k400, true},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_I420}, kDecompress, Fixed<ImgProcFrontend_I420>(), &typeid(ImgProcConverter8_400_to_420), k400, true},
    // Packed 4:2:2; YUY2 is the default pixel format of COMP_YUV422.
    {{TERVOLIN_YUY2, TERVOLIN_COMP_YUV422}, kCompress, Fixed<ImgProcFrontend_YUY2>(), nullptr, k422, false},
    {{TERVOLIN_YUY2, TERVOLIN_ANY}, kCompress, Fixed<ImgProcFrontend_YUY2>(), nullptr, k422, false},
    {{TERVOLIN_UYVY, TERVOLIN_COMP_YUV422}, kCompress, Fixed<ImgProcFrontend_UYVY>(), nullptr, k422, false},
    {{TERVOLIN_UYVY, TERVOLIN_ANY}, kCompress, Fixed<ImgProcFrontend_UYVY>(), nullptr, k422, false},
    {{TERVOLIN_YUY2, TERVOLIN_COMP_YUV420}, kCompress, Fixed<ImgProcFrontend_YUY2>(), &typeid(ImgProcConverter8_422_to_420), k420, true},
    {{TERVOLIN_UYVY, TERVOLIN_COMP_YUV420}, kCompress, Fixed<ImgProcFrontend_UYVY>(), &typeid(ImgProcConverter8_422_to_420), k420, true},
    {{TERVOLIN_YUY2, TERVOLIN_COMP_YUV400}, kCompress, Fixed<ImgProcFrontend_YUY2_Luma>(), nullptr, k400, true},
    {{TERVOLIN_UYVY, TERVOLIN_COMP_YUV400}, kCompress, Fixed<ImgProcFrontend_UYVY_Luma>(), nullptr, k400, true},
    {{TERVOLIN_COMP_YUV422, TERVOLIN_YUY2}, kDecompress, Fixed<ImgProcFrontend_YUY2>(), nullptr, k422, false},
    {{TERVOLIN_COMP_YUV422, TERVOLIN_UYVY}, kDecompress, Fixed<ImgProcFrontend_UYVY>(), nullptr, k422, false},
    {{TERVOLIN_COMP_YUV422, TERVOLIN_ANY}, kDecompress, Fixed<ImgProcFrontend_YUY2>(), nullptr, k422, false},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_YUY2}, kDecompress, Fixed<ImgProcFrontend_YUY2>(), &typeid(ImgProcConverter8_420_to_422), k420, true},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_UYVY}, kDecompress, Fixed<ImgProcFrontend_UYVY>(), &typeid(ImgProcConverter8_420_to_422), k420, true},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_YUY2}, kDecompress, Fixed<ImgProcFrontend_YUY2_Luma>(), nullptr, k400, true},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_UYVY}, kDecompress, Fixed<ImgProcFrontend_UYVY_Luma>(), nullptr, k400, true},
    // 3-byte packed.
    {{TERVOLIN_RGB, TERVOLIN_COMP_RGB}, kCompress, Fixed<FrontendRGB24>(), nullptr, k444, false},
    {{TERVOLIN_RGB, TERVOLIN_ANY}, kCompress, Fixed<FrontendRGB24>(), nullptr, k444, false},
    {{TERVOLIN_BGR, TERVOLIN_COMP_RGB}, kCompress, Fixed<FrontendBGR24>(), nullptr, k444, false},
    {{TERVOLIN_BGR, TERVOLIN_ANY}, kCompress, Fixed<FrontendBGR24>(), nullptr, k444, false},
    {{TERVOLIN_RGB, TERVOLIN_COMP_YUV444}, kCompress, PerMatrix<FrontendRGB24ToYUV>(), nullptr, k444, true},
    {{TERVOLIN_BGR, TERVOLIN_COMP_YUV444}, kCompress, PerMatrix<FrontendBGR24ToYUV>(), nullptr, k444, true},
    {{TERVOLIN_V308, TERVOLIN_COMP_YUV444}, kCompress, Fixed<FrontendV308>(), nullptr, k444, false},
    {{TERVOLIN_V308, TERVOLIN_ANY}, kCompress, Fixed<FrontendV308>(), nullptr, k444, false},
    {{TERVOLIN_RGB, TERVOLIN_COMP_YUV400}, kCompress, PerMatrix<FrontendRGB24ToLuma>(), nullptr, k400, true},
    {{TERVOLIN_BGR, TERVOLIN_COMP_YUV400}, kCompress, PerMatrix<FrontendBGR24ToLuma>(), nullptr, k400, true},
    {{TERVOLIN_V308, TERVOLIN_COMP_YUV400}, kCompress, Fixed<FrontendV308Luma>(), nullptr, k400, true},
    {{TERVOLIN_COMP_RGB, TERVOLIN_RGB}, kDecompress, Fixed<FrontendRGB24>(), nullptr, k444, false},
    {{TERVOLIN_COMP_RGB, TERVOLIN_BGR}, kDecompress, Fixed<FrontendBGR24>(), nullptr, k444, false},
    {{TERVOLIN_COMP_YUV444, TERVOLIN_RGB}, kDecompress, PerMatrix<FrontendRGB24ToYUV>(), nullptr, k444, true},
    {{TERVOLIN_COMP_YUV444, TERVOLIN_BGR}, kDecompress, PerMatrix<FrontendBGR24ToYUV>(), nullptr, k444, true},
    {{TERVOLIN_COMP_YUV444, TERVOLIN_V308}, kDecompress, Fixed<FrontendV308>(), nullptr, k444, false},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_RGB}, kDecompress, PerMatrix<FrontendRGB24ToLuma>(), nullptr, k400, true},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_BGR}, kDecompress, PerMatrix<FrontendBGR24ToLuma>(), nullptr, k400, true},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_V308}, kDecompress, Fixed<FrontendV308Luma>(), nullptr, k400, true},
    // 4-byte packed, lossless; no route between alpha layouts and formats
    // without a fourth plane, nor X layouts and formats with one.
    {{TERVOLIN_BGRX, TERVOLIN_COMP_RGB}, kCompress, Fixed<FrontendBGRX>(), nullptr, k444, false},
    {{TERVOLIN_BGRX, TERVOLIN_ANY}, kCompress, Fixed<FrontendBGRX>(), nullptr, k444, false},
    {{TERVOLIN_COMP_RGB, TERVOLIN_BGRX}, kDecompress, Fixed<FrontendBGRX>(), nullptr, k444, false},
    {{TERVOLIN_XRGB, TERVOLIN_COMP_RGB}, kCompress, Fixed<FrontendXRGB>(), nullptr, k444, false},
    {{TERVOLIN_XRGB, TERVOLIN_ANY}, kCompress, Fixed<FrontendXRGB>(), nullptr, k444, false},
    {{TERVOLIN_COMP_RGB, TERVOLIN_XRGB}, kDecompress, Fixed<FrontendXRGB>(), nullptr, k444, false},
    {{TERVOLIN_RGBX, TERVOLIN_COMP_RGB}, kCompress, Fixed<FrontendRGBX>(), nullptr, k444, false},
    {{TERVOLIN_RGBX, TERVOLIN_ANY}, kCompress, Fixed<FrontendRGBX>(), nullptr, k444, false},
    {{TERVOLIN_COMP_RGB, TERVOLIN_RGBX}, kDecompress, Fixed<FrontendRGBX>(), nullptr, k444, false},
    {{TERVOLIN_XBGR, TERVOLIN_COMP_RGB}, kCompress, Fixed<FrontendXBGR>(), nullptr, k444, false},
    {{TERVOLIN_XBGR, TERVOLIN_ANY}, kCompress, Fixed<FrontendXBGR>(), nullptr, k444, false},
    {{TERVOLIN_COMP_RGB, TERVOLIN_XBGR}, kDecompress, Fixed<FrontendXBGR>(), nullptr, k444, false},
    {{TERVOLIN_BGRA, TERVOLIN_COMP_RGBA}, kCompress, Fixed<FrontendBGRA>(), nullptr, k4444, false},
    {{TERVOLIN_BGRA, TERVOLIN_ANY}, kCompress, Fixed<FrontendBGRA>(), nullptr, k4444, false},
    {{TERVOLIN_COMP_RGBA, TERVOLIN_BGRA}, kDecompress, Fixed<FrontendBGRA>(), nullptr, k4444, false},
    {{TERVOLIN_ARGB, TERVOLIN_COMP_RGBA}, kCompress, Fixed<FrontendARGB>(), nullptr, k4444, false},
    {{TERVOLIN_ARGB, TERVOLIN_ANY}, kCompress, Fixed<FrontendARGB>(), nullptr, k4444, false},
    {{TERVOLIN_COMP_RGBA, TERVOLIN_ARGB}, kDecompress, Fixed<FrontendARGB>(), nullptr, k4444, false},
    {{TERVOLIN_RGBA, TERVOLIN_COMP_RGBA}, kCompress, Fixed<FrontendRGBA>(), nullptr, k4444, false},
    {{TERVOLIN_RGBA, TERVOLIN_ANY}, kCompress, Fixed<FrontendRGBA>(), nullptr, k4444, false},
    {{TERVOLIN_COMP_RGBA, TERVOLIN_RGBA}, kDecompress, Fixed<FrontendRGBA>(), nullptr, k4444, false},
    {{TERVOLIN_ABGR, TERVOLIN_COMP_RGBA}, kCompress, Fixed<FrontendABGR>(), nullptr, k4444, false},
    {{TERVOLIN_ABGR, TERVOLIN_ANY}, kCompress, Fixed<FrontendABGR>(), nullptr, k4444, false},
    {{TERVOLIN_COMP_RGBA, TERVOLIN_ABGR}, kDecompress, Fixed<FrontendABGR>(), nullptr, k4444, false},
    {{TERVOLIN_V408X, TERVOLIN_COMP_YUV444}, kCompress, Fixed<FrontendV408X>(), nullptr, k444, false},
    {{TERVOLIN_V408X, TERVOLIN_ANY}, kCompress, Fixed<FrontendV408X>(), nullptr, k444, false},
    {{TERVOLIN_COMP_YUV444, TERVOLIN_V408X}, kDecompress, Fixed<FrontendV408X>(), nullptr, k444, false},
    {{TERVOLIN_VUYX, TERVOLIN_COMP_YUV444}, kCompress, Fixed<FrontendVUYX>(), nullptr, k444, false},
    {{TERVOLIN_VUYX, TERVOLIN_ANY}, kCompress, Fixed<FrontendVUYX>(), nullptr, k444, false},
    {{TERVOLIN_COMP_YUV444, TERVOLIN_VUYX}, kDecompress, Fixed<FrontendVUYX>(), nullptr, k444, false},
    {{TERVOLIN_AYUV, TERVOLIN_COMP_YUV444A}, kCompress, Fixed<FrontendAYUV>(), nullptr, k4444, false},
    {{TERVOLIN_AYUV, TERVOLIN_ANY}, kCompress, Fixed<FrontendAYUV>(), nullptr, k4444, false},
    {{TERVOLIN_COMP_YUV444A, TERVOLIN_AYUV}, kDecompress, Fixed<FrontendAYUV>(), nullptr, k4444, false},
    {{TERVOLIN_V408A, TERVOLIN_COMP_YUV444A}, kCompress, Fixed<FrontendV408A>(), nullptr, k4444, false},
    {{TERVOLIN_V408A, TERVOLIN_ANY}, kCompress, Fixed<FrontendV408A>(), nullptr, k4444, false},
    {{TERVOLIN_COMP_YUV444A, TERVOLIN_V408A}, kDecompress, Fixed<FrontendV408A>(), nullptr, k4444, false},
    {{TERVOLIN_VUYA, TERVOLIN_COMP_YUV444A}, kCompress, Fixed<FrontendVUYA>(), nullptr, k4444, false},
    {{TERVOLIN_VUYA, TERVOLIN_ANY}, kCompress, Fixed<FrontendVUYA>(), nullptr, k4444, false},
    {{TERVOLIN_COMP_YUV444A, TERVOLIN_VUYA}, kDecompress, Fixed<FrontendVUYA>(), nullptr, k4444, false},
    // 3-byte packed through chroma converters.
    {{TERVOLIN_RGB, TERVOLIN_COMP_YUV422}, kCompress, PerMatrix<FrontendRGB24ToYUV>(), &typeid(ImgProcConverter8_444_to_422), k422, true},
    {{TERVOLIN_COMP_YUV422, TERVOLIN_RGB}, kDecompress, PerMatrix<FrontendRGB24ToYUV>(), &typeid(ImgProcConverter8_422_to_444), k422, true},
    {{TERVOLIN_RGB, TERVOLIN_COMP_YUV420}, kCompress, PerMatrix<FrontendRGB24ToYUV>(), &typeid(ImgProcConverter8_444_to_420), k420, true},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_RGB}, kDecompress, PerMatrix<FrontendRGB24ToYUV>(), &typeid(ImgProcConverter8_420_to_444), k420, true},
    {{TERVOLIN_BGR, TERVOLIN_COMP_YUV422}, kCompress, PerMatrix<FrontendBGR24ToYUV>(), &typeid(ImgProcConverter8_444_to_422), k422, true},
    {{TERVOLIN_COMP_YUV422, TERVOLIN_BGR}, kDecompress, PerMatrix<FrontendBGR24ToYUV>(), &typeid(ImgProcConverter8_422_to_444), k422, true},
    {{TERVOLIN_BGR, TERVOLIN_COMP_YUV420}, kCompress, PerMatrix<FrontendBGR24ToYUV>(), &typeid(ImgProcConverter8_444_to_420), k420, true},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_BGR}, kDecompress, PerMatrix<FrontendBGR24ToYUV>(), &typeid(ImgProcConverter8_420_to_444), k420, true},
    {{TERVOLIN_V308, TERVOLIN_COMP_YUV422}, kCompress, Fixed<FrontendV308>(), &typeid(ImgProcConverter8_444_to_422), k422, true},
    {{TERVOLIN_COMP_YUV422, TERVOLIN_V308}, kDecompress, Fixed<FrontendV308>(), &typeid(ImgProcConverter8_422_to_444), k422, true},
    {{TERVOLIN_V308, TERVOLIN_COMP_YUV420}, kCompress, Fixed<FrontendV308>(), &typeid(ImgProcConverter8_444_to_420), k420, true},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_V308}, kDecompress, Fixed<FrontendV308>(), &typeid(ImgProcConverter8_420_to_444), k420, true},
    // 4-byte RGB to YUV, with or without alpha.
    {{TERVOLIN_BGRX, TERVOLIN_COMP_YUV444}, kCompress, PerMatrix<FrontendBGRXToYUV>(), nullptr, k444, true},
    {{TERVOLIN_COMP_YUV444, TERVOLIN_BGRX}, kDecompress, PerMatrix<FrontendBGRXToYUV>(), nullptr, k444, true},
    {{TERVOLIN_BGRX, TERVOLIN_COMP_YUV422}, kCompress, PerMatrix<FrontendBGRXToYUV>(), &typeid(ImgProcConverter8_444_to_422), k422, true},
    {{TERVOLIN_COMP_YUV422, TERVOLIN_BGRX}, kDecompress, PerMatrix<FrontendBGRXToYUV>(), &typeid(ImgProcConverter8_422_to_444), k422, true},
    {{TERVOLIN_BGRX, TERVOLIN_COMP_YUV420}, kCompress, PerMatrix<FrontendBGRXToYUV>(), &typeid(ImgProcConverter8_444_to_420), k420, true},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_BGRX}, kDecompress, PerMatrix<FrontendBGRXToYUV>(), &typeid(ImgProcConverter8_420_to_444), k420, true},
    {{TERVOLIN_BGRX, TERVOLIN_COMP_YUV400}, kCompress, PerMatrix<FrontendBGRXToLuma>(), nullptr, k400, true},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_BGRX}, kDecompress, PerMatrix<FrontendBGRXToLuma>(), nullptr, k400, true},
    {{TERVOLIN_XRGB, TERVOLIN_COMP_YUV444}, kCompress, PerMatrix<FrontendXRGBToYUV>(), nullptr, k444, true},
    {{TERVOLIN_COMP_YUV444, TERVOLIN_XRGB}, kDecompress, PerMatrix<FrontendXRGBToYUV>(), nullptr, k444, true},
    {{TERVOLIN_XRGB, TERVOLIN_COMP_YUV422}, kCompress, PerMatrix<FrontendXRGBToYUV>(), &typeid(ImgProcConverter8_444_to_422), k422, true},
    {{TERVOLIN_COMP_YUV422, TERVOLIN_XRGB}, kDecompress, PerMatrix<FrontendXRGBToYUV>(), &typeid(ImgProcConverter8_422_to_444), k422, true},
    {{TERVOLIN_XRGB, TERVOLIN_COMP_YUV420}, kCompress, PerMatrix<FrontendXRGBToYUV>(), &typeid(ImgProcConverter8_444_to_420), k420, true},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_XRGB}, kDecompress, PerMatrix<FrontendXRGBToYUV>(), &typeid(ImgProcConverter8_420_to_444), k420, true},
    {{TERVOLIN_XRGB, TERVOLIN_COMP_YUV400}, kCompress, PerMatrix<FrontendXRGBToLuma>(), nullptr, k400, true},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_XRGB}, kDecompress, PerMatrix<FrontendXRGBToLuma>(), nullptr, k400, true},
    {{TERVOLIN_RGBX, TERVOLIN_COMP_YUV444}, kCompress, PerMatrix<FrontendRGBXToYUV>(), nullptr, k444, true},
    {{TERVOLIN_COMP_YUV444, TERVOLIN_RGBX}, kDecompress, PerMatrix<FrontendRGBXToYUV>(), nullptr, k444, true},
    {{TERVOLIN_RGBX, TERVOLIN_COMP_YUV422}, kCompress, PerMatrix<FrontendRGBXToYUV>(), &typeid(ImgProcConverter8_444_to_422), k422, true},
    {{TERVOLIN_COMP_YUV422, TERVOLIN_RGBX}, kDecompress, PerMatrix<FrontendRGBXToYUV>(), &typeid(ImgProcConverter8_422_to_444), k422, true},
    {{TERVOLIN_RGBX, TERVOLIN_COMP_YUV420}, kCompress, PerMatrix<FrontendRGBXToYUV>(), &typeid(ImgProcConverter8_444_to_420), k420, true},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_RGBX}, kDecompress, PerMatrix<FrontendRGBXToYUV>(), &typeid(ImgProcConverter8_420_to_444), k420, true},
    {{TERVOLIN_RGBX, TERVOLIN_COMP_YUV400}, kCompress, PerMatrix<FrontendRGBXToLuma>(), nullptr, k400, true},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_RGBX}, kDecompress, PerMatrix<FrontendRGBXToLuma>(), nullptr, k400, true},
    {{TERVOLIN_XBGR, TERVOLIN_COMP_YUV444}, kCompress, PerMatrix<FrontendXBGRToYUV>(), nullptr, k444, true},
    {{TERVOLIN_COMP_YUV444, TERVOLIN_XBGR}, kDecompress, PerMatrix<FrontendXBGRToYUV>(), nullptr, k444, true},
    {{TERVOLIN_XBGR, TERVOLIN_COMP_YUV422}, kCompress, PerMatrix<FrontendXBGRToYUV>(), &typeid(ImgProcConverter8_444_to_422), k422, true},
    {{TERVOLIN_COMP_YUV422, TERVOLIN_XBGR}, kDecompress, PerMatrix<FrontendXBGRToYUV>(), &typeid(ImgProcConverter8_422_to_444), k422, true},
    {{TERVOLIN_XBGR, TERVOLIN_COMP_YUV420}, kCompress, PerMatrix<FrontendXBGRToYUV>(), &typeid(ImgProcConverter8_444_to_420), k420, true},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_XBGR}, kDecompress, PerMatrix<FrontendXBGRToYUV>(), &typeid(ImgProcConverter8_420_to_444), k420, true},
    {{TERVOLIN_XBGR, TERVOLIN_COMP_YUV400}, kCompress, PerMatrix<FrontendXBGRToLuma>(), nullptr, k400, true},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_XBGR}, kDecompress, PerMatrix<FrontendXBGRToLuma>(), nullptr, k400, true},
    {{TERVOLIN_BGRA, TERVOLIN_COMP_YUV444A}, kCompress, PerMatrix<FrontendBGRAToYUVA>(), nullptr, k4444, true},
    {{TERVOLIN_COMP_YUV444A, TERVOLIN_BGRA}, kDecompress, PerMatrix<FrontendBGRAToYUVA>(), nullptr, k4444, true},
    {{TERVOLIN_ARGB, TERVOLIN_COMP_YUV444A}, kCompress, PerMatrix<FrontendARGBToYUVA>(), nullptr, k4444, true},
    {{TERVOLIN_COMP_YUV444A, TERVOLIN_ARGB}, kDecompress, PerMatrix<FrontendARGBToYUVA>(), nullptr, k4444, true},
    {{TERVOLIN_RGBA, TERVOLIN_COMP_YUV444A}, kCompress, PerMatrix<FrontendRGBAToYUVA>(), nullptr, k4444, true},
    {{TERVOLIN_COMP_YUV444A, TERVOLIN_RGBA}, kDecompress, PerMatrix<FrontendRGBAToYUVA>(), nullptr, k4444, true},
    {{TERVOLIN_ABGR, TERVOLIN_COMP_YUV444A}, kCompress, PerMatrix<FrontendABGRToYUVA>(), nullptr, k4444, true},
    {{TERVOLIN_COMP_YUV444A, TERVOLIN_ABGR}, kDecompress, PerMatrix<FrontendABGRToYUVA>(), nullptr, k4444, true},
    // 4-byte packed YUV through chroma converters, or luma only.
    {{TERVOLIN_V408X, TERVOLIN_COMP_YUV422}, kCompress, Fixed<FrontendV408X>(), &typeid(ImgProcConverter8_444_to_422), k422, true},
    {{TERVOLIN_COMP_YUV422, TERVOLIN_V408X}, kDecompress, Fixed<FrontendV408X>(), &typeid(ImgProcConverter8_422_to_444), k422, true},
    {{TERVOLIN_V408X, TERVOLIN_COMP_YUV420}, kCompress, Fixed<FrontendV408X>(), &typeid(ImgProcConverter8_444_to_420), k420, true},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_V408X}, kDecompress, Fixed<FrontendV408X>(), &typeid(ImgProcConverter8_420_to_444), k420, true},
    {{TERVOLIN_V408X, TERVOLIN_COMP_YUV400}, kCompress, Fixed<FrontendV408XLuma>(), nullptr, k400, true},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_V408X}, kDecompress, Fixed<FrontendV408XLuma>(), nullptr, k400, true},
    {{TERVOLIN_VUYX, TERVOLIN_COMP_YUV422}, kCompress, Fixed<FrontendVUYX>(), &typeid(ImgProcConverter8_444_to_422), k422, true},
    {{TERVOLIN_COMP_YUV422, TERVOLIN_VUYX}, kDecompress, Fixed<FrontendVUYX>(), &typeid(ImgProcConverter8_422_to_444), k422, true},
    {{TERVOLIN_VUYX, TERVOLIN_COMP_YUV420}, kCompress, Fixed<FrontendVUYX>(), &typeid(ImgProcConverter8_444_to_420), k420, true},
    {{TERVOLIN_COMP_YUV420, TERVOLIN_VUYX}, kDecompress, Fixed<FrontendVUYX>(), &typeid(ImgProcConverter8_420_to_444), k420, true},
    {{TERVOLIN_VUYX, TERVOLIN_COMP_YUV400}, kCompress, Fixed<FrontendVUYXLuma>(), nullptr, k400, true},
    {{TERVOLIN_COMP_YUV400, TERVOLIN_VUYX}, kDecompress, Fixed<FrontendVUYXLuma>(), nullptr, k400, true},
    {{TERVOLIN_COMP_RGB, TERVOLIN_ANY}, kDecompress, Fixed<FrontendBGRX>(), nullptr, k444, false},
    {{TERVOLIN_COMP_RGBA, TERVOLIN_ANY}, kDecompress, Fixed<FrontendBGRA>(), nullptr, k4444, false},
    {{TERVOLIN_COMP_YUV444A, TERVOLIN_ANY}, kDecompress, Fixed<FrontendAYUV>(), nullptr, k4444, false},
};
// clang-format on

constexpr int32_t kColorSpaces[] = {0, TERVOLIN_BT601, TERVOLIN_BT709, 3};

// The engine is built with both constructor flags true, which is the state ExpectDefaultRoutes
// checks right after construction. The tests write its public switches and masks through this
// pointer.
std::unique_ptr<Tervolin> MakeEngine() {
    return std::make_unique<Tervolin>(true, true);
}

// Routes point at the engine's own value members.
bool PointsIntoEngine(const Tervolin& engine, const void* p) {
    // The engine object is treated as a byte range [begin, begin + sizeof(Tervolin)). A front end
    // or converter passes only if its address lies inside the object itself.
    const auto* begin = reinterpret_cast<const char*>(&engine);
    const auto* c = static_cast<const char*>(p);
    // The upper bound is exclusive, so an address one past the end of the engine is rejected.
    return c >= begin && c < begin + sizeof(Tervolin);
}

// Checks the table against the expected rows whose `keep` is true: the same
// keys, and for each the front-end class of `matrix`, the converter class,
// the back end's geometry, the direction and the converting flag; pointers
// lead to the engine's own objects.
template <typename Keep>
void ExpectRoutes(const Tervolin& engine, ColorMatrix matrix, Keep keep) {
    // Counts the kept rows so that the final size check proves the table holds no keys beyond
    // them.
    size_t expectedCount = 0;
    for (const ExpectedRoute& e : kExpectedRoutes) {
        // The predicate lets the mask tests reuse the full table with the rows they expect to be
        // dropped filtered out.
        if (!keep(e)) continue;
        ++expectedCount;
        // Adds the row's source and target to every failure message from this iteration, since one
        // call checks many rows.
        SCOPED_TRACE(testing::Message()
                     << "route (" << e.key.source << ", " << e.key.target << ")");
        // ASSERT_NE returns from ExpectRoutes itself, so a missing route stops the checks of the
        // remaining rows and skips the size comparison for this call.
        const Route* route = engine.routes.Find(e.key);
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->direction, e.direction);
        ASSERT_NE(route->frontend, nullptr);
        // typeid on the dereferenced pointer gives the dynamic class of the front end. type_info
        // objects are compared with == rather than by address, and the actual class name is
        // printed on mismatch.
        EXPECT_TRUE(typeid(*route->frontend) == *e.frontend[static_cast<int>(matrix)])
            << typeid(*route->frontend).name();
        // Front ends must be members of the engine. A route whose front end lives elsewhere fails
        // here even when its class is right.
        EXPECT_TRUE(PointsIntoEngine(engine, route->frontend));
        // Without a converter, the route's back end must be the one the front end currently uses.
        if (e.converter == nullptr) {
            EXPECT_EQ(route->converter, nullptr);
            // Ties the route to the front end's activeBackend, so a route built with a different
            // back end fails even when its geometry matches.
            EXPECT_EQ(route->backend, route->frontend->activeBackend);
        } else {
            ASSERT_NE(route->converter, nullptr);
            EXPECT_TRUE(typeid(*route->converter) == *e.converter);
            EXPECT_TRUE(PointsIntoEngine(engine, route->converter));
            // A compress route feeds the converter's output into the back end, and a decompress
            // route feeds the back end into the converter. For example, COMP_YUV420 to YV24
            // expects the 420_to_444 converter's sourceBackend, with geometry k420.
            EXPECT_EQ(route->backend, e.direction == kCompress
                                          ? route->converter->destinationBackend
                                          : route->converter->sourceBackend);
        }
        // Checked after both branches because the geometry calls below dereference the back end.
        ASSERT_NE(route->backend, nullptr);
        EXPECT_EQ(route->backend->NumPlanes(), e.backend.planes);
        EXPECT_EQ(route->backend->SubsamplingX(), e.backend.subsamplingX);
        EXPECT_EQ(route->backend->SubsamplingY(), e.backend.subsamplingY);
        // Every expected row is an 8-bit route, so the bit depth is not stored per row.
        EXPECT_EQ(route->backend->BitsPerSample(), 8);
        // Compared last, once the objects on the route are known to be the expected ones.
        EXPECT_EQ(route->converting, e.converting);
    }
    // Every other pair is absent.
    EXPECT_EQ(engine.routes.size(), expectedCount);
}

// Keeps every row, for tests where no mask or switch has removed routes.
void ExpectDefaultRoutes(const Tervolin& engine, ColorMatrix matrix) {
    ExpectRoutes(engine, matrix, [](const ExpectedRoute&) { return true; });
}

// Covers the table as constructed, then eight rebuilds on the same engine: four colour-space
// values, each with limited and full range. Each rebuild is checked against the matrix
// SelectColorMatrix picks, so a route left over from an earlier matrix fails the front-end class
// check.
TEST(RouteTable, EveryRouteForEveryColourSpaceAndRange) {
    const auto engine = MakeEngine();
    {
        SCOPED_TRACE("as constructed");
        // A freshly built engine is expected to use the limited-range Rec709 front ends without
        // any call to RebuildRoutes.
        ExpectDefaultRoutes(*engine, ColorMatrix::kRec709Limited);
    }
    // The list includes 0 and 3 next to the named colour spaces; per
    // MatrixFollowsColourSpaceAndRange both fall to Rec709.
    for (const int32_t colorSpace : kColorSpaces) {
        for (const bool fullRange : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "colour space " << colorSpace << " full range " << fullRange);
            // Rebuilding recomputes the whole table from the given colour space and range.
            engine->RebuildRoutes(colorSpace, fullRange);
            // The expected matrix comes from the same function the engine is tested against here;
            // MatrixFollowsColourSpaceAndRange pins that function down separately.
            ExpectDefaultRoutes(*engine, SelectColorMatrix(colorSpace, fullRange));
        }
    }
}

// Each pair gives two keys; a pair listed twice would silently replace the
// routes of the first.
TEST(RouteTable, EngineRowsNameEachPairOnce) {
    // The list is a pointer to its first pair plus a count; the loop runs over exactly count
    // entries.
    const RoutePairList list = EngineRoutePairs();
    std::set<std::pair<int32_t, int32_t>> seen;
    // Pointer iteration over [pairs, pairs + count); a count of zero runs no checks and passes.
    for (const RoutePair* pair = list.pairs; pair != list.pairs + list.count; ++pair) {
        // std::set::insert returns false in .second when the same pixel format and compressed
        // format pair is already present, and the failure message names the repeated pair.
        EXPECT_TRUE(seen.insert({pair->pixelFormat, pair->compressedFormat}).second)
            << pair->pixelFormat << " " << pair->compressedFormat;
    }
}

// Only the value 1 selects Rec601; the range flag picks limited or full within the chosen
// standard.
TEST(RouteTable, MatrixFollowsColourSpaceAndRange) {
    EXPECT_EQ(SelectColorMatrix(1, false), ColorMatrix::kRec601Limited);
    EXPECT_EQ(SelectColorMatrix(1, true), ColorMatrix::kRec601Full);
    // 0, 2, 3 and -1 all map to Rec709. The tests rely on RebuildRoutes(2, false) giving
    // kRec709Limited.
    for (const int32_t colorSpace : {0, 2, 3, -1}) {
        EXPECT_EQ(SelectColorMatrix(colorSpace, false), ColorMatrix::kRec709Limited);
        EXPECT_EQ(SelectColorMatrix(colorSpace, true), ColorMatrix::kRec709Full);
    }
}

// A default route is a copy of the route to the source's counterpart, and
// keys run in ascending order of source, then target.
TEST(RouteTable, DefaultRoutesCopyTheCounterpartRoute) {
    // Reads the table as constructed, with no rebuild.
    const auto engine = MakeEngine();
    // Points into the table being iterated; this is valid because nothing changes the engine
    // inside the loop.
    const RouteKey* previous = nullptr;
    int defaults = 0;
    // Iterating the table yields entries of key and route, in the table's own order.
    for (const RouteTable::Entry& entry : engine->routes) {
        if (previous != nullptr) {
            // Strictly ascending keys also rule out duplicate keys in the table.
            EXPECT_TRUE(*previous < entry.key);
        }
        previous = &entry.key;
        // Only routes to TERVOLIN_ANY are defaults; every other entry is checked only for order.
        if (entry.key.target != TERVOLIN_ANY) continue;
        ++defaults;
        // For example, COMP_YUV444 must map to YV24 here, since the expected table gives
        // (COMP_YUV444, ANY) and (COMP_YUV444, YV24) the same YV24 front end and k444 back end.
        const int32_t counterpart = engine->counterpartFormats.Lookup(entry.key.source);
        const Route* route = engine->routes.Find({entry.key.source, counterpart});
        ASSERT_NE(route, nullptr) << entry.key.source;
        // The fields are compared one by one; pointers must be equal, so the default route shares
        // the very objects of its counterpart route rather than only objects of the same classes.
        EXPECT_EQ(entry.route.direction, route->direction);
        EXPECT_EQ(entry.route.frontend, route->frontend);
        EXPECT_EQ(entry.route.converter, route->converter);
        EXPECT_EQ(entry.route.backend, route->backend);
        EXPECT_EQ(entry.route.converting, route->converting);
    }
    // Guards against a table with no defaults passing the loop without checking anything.
    EXPECT_GT(defaults, 0);
}

// Switches on the engine are read only by RebuildRoutes, so each change below is followed by a
// rebuild before checking.
TEST(RouteTable, RouteSwitches) {
    const auto engine = MakeEngine();
    // With 8-bit routes switched off the table is expected to be empty, since every route in the
    // table is 8-bit.
    engine->enable8BitRoutes = false;
    engine->RebuildRoutes(2, false);
    // Switching back on and rebuilding must restore the full default table, so turning the switch
    // off leaves nothing behind.
    EXPECT_EQ(engine->routes.size(), 0u);
    engine->enable8BitRoutes = true;
    engine->RebuildRoutes(2, false);
    ExpectDefaultRoutes(*engine, ColorMatrix::kRec709Limited);

    // Every route codes 8-bit samples.
    engine->enableHighBitDepthRoutes = false;
    // Turning the high-bit-depth switch off changes nothing, because no route here uses more than
    // 8 bits.
    engine->RebuildRoutes(2, false);
    ExpectDefaultRoutes(*engine, ColorMatrix::kRec709Limited);

    // Built by value with false as the first constructor argument; the table is expected to be
    // empty from construction, without a rebuild.
    const Tervolin constructedOff(false, true);
    EXPECT_EQ(constructedOff.routes.size(), 0u);
}

// A clear bit n of an output mask drops the decompress routes from the mask's
// YUV family to the pixel formats whose own family is 101 + n; routes to ANY
// and routes to the source's own family stay.
TEST(RouteTable, OutputMasksDropDecompressRoutesToOtherFamilies) {
    // For each of the four output masks and each of its 32 bits, exactly one bit is cleared and
    // the full expected table, minus the rows that bit should remove, is checked.
    const auto engine = MakeEngine();
    // Index i of outputFormatMasks governs decompress routes whose source is maskedSource[i];
    // OutputMaskExample relies on index 3 being COMP_YUV444.
    const int32_t maskedSource[4] = {TERVOLIN_COMP_YUV400, TERVOLIN_COMP_YUV420,
                                     TERVOLIN_COMP_YUV422, TERVOLIN_COMP_YUV444};
    for (int mask = 0; mask < 4; ++mask) {
        for (int bit = 0; bit < 32; ++bit) {
            SCOPED_TRACE(testing::Message() << "mask " << mask << " bit " << bit);
            // Clears only the current bit; all other bits stay set.
            engine->outputFormatMasks[mask] = ~(1u << bit);
            engine->RebuildRoutes(2, false);
            // Drops only rows whose source is the masked compressed format and whose target's
            // family is TERVOLIN_COMP_RGB + bit. Compress rows have a pixel format as source, so
            // they are never dropped.
            ExpectRoutes(*engine, ColorMatrix::kRec709Limited, [&](const ExpectedRoute& e) {
                // The family of the target pixel format comes from the engine's own nativeFormats
                // table, so the expected set follows whatever that table holds.
                const int32_t family = engine->nativeFormats.Lookup(e.key.target);
                // A zero family, or a target already in the source's own family, is never
                // filtered. In OutputMaskExample, clearing bit 0 of mask 3 drops (COMP_YUV444,
                // BGRX), whose family there is COMP_RGB.
                return !(e.key.source == maskedSource[mask] && family != 0 &&
                         family != e.key.source && family == TERVOLIN_COMP_RGB + bit);
            });
            // Restores the mask to all ones before the next iteration. Without this, cleared bits
            // would accumulate, and the predicate, which models a single cleared bit, would no
            // longer match.
            engine->outputFormatMasks[mask] = ~0u;
        }
    }
    // After the loop every mask is all ones again, and the default route of COMP_YUV444 is still
    // present.
    EXPECT_NE(engine->routes.Find({TERVOLIN_COMP_YUV444, TERVOLIN_ANY}), nullptr);
}

// The mask filter on pairs of its own: a stand-in front end serves BGRX to
// COMP_YUV444, so that decompress route leads to another family (COMP_RGB).
TEST(RouteTable, OutputMaskExample) {
    // Rebuilds from a two-pair list instead of the engine's own pairs, so the effect of one mask
    // bit can be counted exactly.
    const auto engine = MakeEngine();
    // Whatever the matrix, the factory returns the engine's YV24 front end, so both pairs below
    // share one front-end object and differ only in pixel format.
    auto yv24 = [](Tervolin& e, ColorMatrix) -> ImgProcFrontend* { return &e.frontendYV24; };
    // Each pair names the pixel format, the compressed format and the front-end factory; the last
    // two fields are null.
    const RoutePair pairs[] = {
        {TERVOLIN_BGRX, TERVOLIN_COMP_YUV444, yv24, nullptr, nullptr},
        {TERVOLIN_YV24, TERVOLIN_COMP_YUV444, yv24, nullptr, nullptr},
    };
    // std::size gives the element count of the built-in array.
    const RoutePairList list{pairs, std::size(pairs)};

    // This overload takes the pair list explicitly; colour space 2 and limited range select Rec709
    // limited.
    engine->RebuildRoutes(2, false, list);
    // There are two routes per pair, plus a default for YV24 and one for COMP_YUV444, for 2 × 2 +
    // 2 = 6 entries.
    ASSERT_EQ(engine->routes.size(), 6u);  // four routes, (YV24, ANY), (COMP_YUV444, ANY)
    // The decompress route from COMP_YUV444 to a pixel format in another family is the one the
    // mask can remove.
    const Route* toBgrx = engine->routes.Find({TERVOLIN_COMP_YUV444, TERVOLIN_BGRX});
    ASSERT_NE(toBgrx, nullptr);
    // The route is expected to be converting, although its front end is the YV24 one and it has no
    // converter; the flag thus follows from the formats, not the front end.
    EXPECT_TRUE(toBgrx->converting);
    // BGRX gets no default route, since its only pair here leads to COMP_YUV444 and not to the
    // format its default would copy.
    EXPECT_EQ(engine->routes.Find({TERVOLIN_BGRX, TERVOLIN_ANY}), nullptr);

    // Clears bit 0 of COMP_YUV444's output mask, the bit for the COMP_RGB family that BGRX belongs
    // to.
    engine->outputFormatMasks[3] &= ~1u;
    engine->RebuildRoutes(2, false, list);
    // Only one entry goes, so the size falls from 6 to 5.
    EXPECT_EQ(engine->routes.size(), 5u);
    EXPECT_EQ(engine->routes.Find({TERVOLIN_COMP_YUV444, TERVOLIN_BGRX}), nullptr);
    // The mask acts only on decompress routes; the compress route from BGRX is kept.
    EXPECT_NE(engine->routes.Find({TERVOLIN_BGRX, TERVOLIN_COMP_YUV444}), nullptr);
    // The default route from COMP_YUV444 stays and still uses the YV24 front end, because its
    // counterpart route to YV24 is in COMP_YUV444's own family.
    const Route* any = engine->routes.Find({TERVOLIN_COMP_YUV444, TERVOLIN_ANY});
    ASSERT_NE(any, nullptr);
    // The default is expected to hold the very object the factory returned.
    EXPECT_EQ(any->frontend, &engine->frontendYV24);

    // Other bits and other masks leave it.
    engine->outputFormatMasks[3] = ~2u;
    // Masks 0 to 2 belong to compressed formats no pair here uses, so clearing all of their bits
    // removes nothing. Mask 3 now clears bit 1 instead of bit 0, which leaves the BGRX route
    // alone.
    engine->outputFormatMasks[0] = engine->outputFormatMasks[1] = engine->outputFormatMasks[2] = 0;
    engine->RebuildRoutes(2, false, list);
    // With (COMP_YUV444, BGRX) back, the table again holds all 6 entries.
    EXPECT_EQ(engine->routes.size(), 6u);
}

}  // namespace
