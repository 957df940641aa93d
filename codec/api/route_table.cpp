// The route table and its rebuild.
#include "api/route_table.h"

#include <tervolin.h>

#include <algorithm>
#include <iterator>

#include "engine/tervolin_engine.h"
#include "imgproc/img_proc_converter.h"

namespace {

// Set inserts at the lower bound, keeping entries_ sorted by key, which is what Find's binary
// search relies on.
constexpr auto kEntryBeforeKey = [](const RouteTable::Entry& e, RouteKey k) { return e.key < k; };

// Pickers of the engine's processing objects, one instantiation per member.
template <auto Member>
ImgProcFrontend* Frontend(Tervolin& engine, ColorMatrix /*matrix*/) {
    // The matrix is ignored: this member is a single front end, used for every colour space and
    // range.
    return &(engine.*Member);
}

// The engine's front end for the routes' colour matrix, of a member that
// holds one per matrix.
template <auto Member>
ImgProcFrontend* MatrixFrontend(Tervolin& engine, ColorMatrix matrix) {
    // The four matrices are split into two bools. Any other ColorMatrix value gives false for
    // both, like Rec.709 limited.
    const bool rec601 = matrix == ColorMatrix::kRec601Limited || matrix == ColorMatrix::kRec601Full;
    const bool full = matrix == ColorMatrix::kRec601Full || matrix == ColorMatrix::kRec709Full;
    // Select receives only the two bools; which object it returns is decided by the member's own
    // type.
    return (engine.*Member).Select(rec601, full);
}

// Converters have no matrix, so their pickers take only the engine.
template <auto Member>
ImgProcConverter* Converter(Tervolin& engine) {
    return &(engine.*Member);
}

// The format pairs, grouped by front-end family; no pair appears twice. A
// front end that arrives adds its rows here.
constexpr RoutePair kRoutePairs[] = {
    // Planar and greyscale: the caller's planes are coded as they are.
    {TERVOLIN_YV24, TERVOLIN_COMP_YUV444, &Frontend<&Tervolin::frontendYV24>, nullptr, nullptr},
    {TERVOLIN_I444, TERVOLIN_COMP_YUV444, &Frontend<&Tervolin::frontendI444>, nullptr, nullptr},
    {TERVOLIN_YV12, TERVOLIN_COMP_YUV420, &Frontend<&Tervolin::frontendYV12>, nullptr, nullptr},
    {TERVOLIN_I420, TERVOLIN_COMP_YUV420, &Frontend<&Tervolin::frontendI420>, nullptr, nullptr},
    {TERVOLIN_Y8, TERVOLIN_COMP_YUV400, &Frontend<&Tervolin::frontendY8>, nullptr, nullptr},
    // Planar to other chroma samplings, and to greyscale (chroma dropped,
    // or filled with 128 on the way back).
    {TERVOLIN_YV24, TERVOLIN_COMP_YUV422, &Frontend<&Tervolin::frontendYV24>,
     &Converter<&Tervolin::converter444To422>, &Converter<&Tervolin::converter422To444>},
    {TERVOLIN_I444, TERVOLIN_COMP_YUV422, &Frontend<&Tervolin::frontendI444>,
     &Converter<&Tervolin::converter444To422>, &Converter<&Tervolin::converter422To444>},
    {TERVOLIN_YV24, TERVOLIN_COMP_YUV420, &Frontend<&Tervolin::frontendYV24>,
     &Converter<&Tervolin::converter444To420>, &Converter<&Tervolin::converter420To444>},
    {TERVOLIN_I444, TERVOLIN_COMP_YUV420, &Frontend<&Tervolin::frontendI444>,
     &Converter<&Tervolin::converter444To420>, &Converter<&Tervolin::converter420To444>},
    {TERVOLIN_YV24, TERVOLIN_COMP_YUV400, &Frontend<&Tervolin::frontendYV24>,
     &Converter<&Tervolin::converter444To400>, &Converter<&Tervolin::converter400To444>},
    {TERVOLIN_I444, TERVOLIN_COMP_YUV400, &Frontend<&Tervolin::frontendI444>,
     &Converter<&Tervolin::converter444To400>, &Converter<&Tervolin::converter400To444>},
    {TERVOLIN_YV12, TERVOLIN_COMP_YUV400, &Frontend<&Tervolin::frontendYV12>,
     &Converter<&Tervolin::converter420To400>, &Converter<&Tervolin::converter400To420>},
    {TERVOLIN_I420, TERVOLIN_COMP_YUV400, &Frontend<&Tervolin::frontendI420>,
     &Converter<&Tervolin::converter420To400>, &Converter<&Tervolin::converter400To420>},
    // Packed 4:2:2: split into 4:2:2 planes, resampled to 4:2:0, or luma only.
    {TERVOLIN_YUY2, TERVOLIN_COMP_YUV422, &Frontend<&Tervolin::frontendYUY2>, nullptr, nullptr},
    {TERVOLIN_UYVY, TERVOLIN_COMP_YUV422, &Frontend<&Tervolin::frontendUYVY>, nullptr, nullptr},
    {TERVOLIN_YUY2, TERVOLIN_COMP_YUV420, &Frontend<&Tervolin::frontendYUY2>,
     &Converter<&Tervolin::converter422To420>, &Converter<&Tervolin::converter420To422>},
    {TERVOLIN_UYVY, TERVOLIN_COMP_YUV420, &Frontend<&Tervolin::frontendUYVY>,
     &Converter<&Tervolin::converter422To420>, &Converter<&Tervolin::converter420To422>},
    {TERVOLIN_YUY2, TERVOLIN_COMP_YUV400, &Frontend<&Tervolin::frontendYUY2Luma>, nullptr, nullptr},
    {TERVOLIN_UYVY, TERVOLIN_COMP_YUV400, &Frontend<&Tervolin::frontendUYVYLuma>, nullptr, nullptr},
    // 3-byte packed: RGB decorrelated or converted to YUV, packed YUV split.
    {TERVOLIN_RGB, TERVOLIN_COMP_RGB, &Frontend<&Tervolin::frontendRGB>, nullptr, nullptr},
    {TERVOLIN_BGR, TERVOLIN_COMP_RGB, &Frontend<&Tervolin::frontendBGR>, nullptr, nullptr},
    {TERVOLIN_RGB, TERVOLIN_COMP_YUV444, &MatrixFrontend<&Tervolin::frontendRGBToYUV>, nullptr,
     nullptr},
    {TERVOLIN_BGR, TERVOLIN_COMP_YUV444, &MatrixFrontend<&Tervolin::frontendBGRToYUV>, nullptr,
     nullptr},
    {TERVOLIN_V308, TERVOLIN_COMP_YUV444, &Frontend<&Tervolin::frontendV308>, nullptr, nullptr},
    {TERVOLIN_RGB, TERVOLIN_COMP_YUV400, &MatrixFrontend<&Tervolin::frontendRGBToLuma>, nullptr,
     nullptr},
    {TERVOLIN_BGR, TERVOLIN_COMP_YUV400, &MatrixFrontend<&Tervolin::frontendBGRToLuma>, nullptr,
     nullptr},
    {TERVOLIN_V308, TERVOLIN_COMP_YUV400, &Frontend<&Tervolin::frontendV308Luma>, nullptr, nullptr},
    // 4-byte packed, lossless: RGB decorrelated, packed YUV split; alpha is a
    // fourth plane, a fourth byte without alpha is dropped.
    {TERVOLIN_BGRX, TERVOLIN_COMP_RGB, &Frontend<&Tervolin::frontendBGRX>, nullptr, nullptr},
    {TERVOLIN_XRGB, TERVOLIN_COMP_RGB, &Frontend<&Tervolin::frontendXRGB>, nullptr, nullptr},
    {TERVOLIN_RGBX, TERVOLIN_COMP_RGB, &Frontend<&Tervolin::frontendRGBX>, nullptr, nullptr},
    {TERVOLIN_XBGR, TERVOLIN_COMP_RGB, &Frontend<&Tervolin::frontendXBGR>, nullptr, nullptr},
    {TERVOLIN_BGRA, TERVOLIN_COMP_RGBA, &Frontend<&Tervolin::frontendBGRA>, nullptr, nullptr},
    {TERVOLIN_ARGB, TERVOLIN_COMP_RGBA, &Frontend<&Tervolin::frontendARGB>, nullptr, nullptr},
    {TERVOLIN_RGBA, TERVOLIN_COMP_RGBA, &Frontend<&Tervolin::frontendRGBA>, nullptr, nullptr},
    {TERVOLIN_ABGR, TERVOLIN_COMP_RGBA, &Frontend<&Tervolin::frontendABGR>, nullptr, nullptr},
    {TERVOLIN_V408X, TERVOLIN_COMP_YUV444, &Frontend<&Tervolin::frontendV408X>, nullptr, nullptr},
    {TERVOLIN_VUYX, TERVOLIN_COMP_YUV444, &Frontend<&Tervolin::frontendVUYX>, nullptr, nullptr},
    {TERVOLIN_AYUV, TERVOLIN_COMP_YUV444A, &Frontend<&Tervolin::frontendAYUV>, nullptr, nullptr},
    {TERVOLIN_V408A, TERVOLIN_COMP_YUV444A, &Frontend<&Tervolin::frontendV408A>, nullptr, nullptr},
    {TERVOLIN_VUYA, TERVOLIN_COMP_YUV444A, &Frontend<&Tervolin::frontendVUYA>, nullptr, nullptr},
    // 3-byte packed through chroma converters.
    {TERVOLIN_RGB, TERVOLIN_COMP_YUV422, &MatrixFrontend<&Tervolin::frontendRGBToYUV>,
     &Converter<&Tervolin::converter444To422>, &Converter<&Tervolin::converter422To444>},
    {TERVOLIN_RGB, TERVOLIN_COMP_YUV420, &MatrixFrontend<&Tervolin::frontendRGBToYUV>,
     &Converter<&Tervolin::converter444To420>, &Converter<&Tervolin::converter420To444>},
    {TERVOLIN_BGR, TERVOLIN_COMP_YUV422, &MatrixFrontend<&Tervolin::frontendBGRToYUV>,
     &Converter<&Tervolin::converter444To422>, &Converter<&Tervolin::converter422To444>},
    {TERVOLIN_BGR, TERVOLIN_COMP_YUV420, &MatrixFrontend<&Tervolin::frontendBGRToYUV>,
     &Converter<&Tervolin::converter444To420>, &Converter<&Tervolin::converter420To444>},
    {TERVOLIN_V308, TERVOLIN_COMP_YUV422, &Frontend<&Tervolin::frontendV308>,
     &Converter<&Tervolin::converter444To422>, &Converter<&Tervolin::converter422To444>},
    {TERVOLIN_V308, TERVOLIN_COMP_YUV420, &Frontend<&Tervolin::frontendV308>,
     &Converter<&Tervolin::converter444To420>, &Converter<&Tervolin::converter420To444>},
    // 4-byte RGB to YUV: three planes, resampled or luma only; with alpha a
    // fourth plane.
    {TERVOLIN_BGRX, TERVOLIN_COMP_YUV444, &MatrixFrontend<&Tervolin::frontendBGRXToYUV>, nullptr,
     nullptr},
    {TERVOLIN_BGRX, TERVOLIN_COMP_YUV422, &MatrixFrontend<&Tervolin::frontendBGRXToYUV>,
     &Converter<&Tervolin::converter444To422>, &Converter<&Tervolin::converter422To444>},
    {TERVOLIN_BGRX, TERVOLIN_COMP_YUV420, &MatrixFrontend<&Tervolin::frontendBGRXToYUV>,
     &Converter<&Tervolin::converter444To420>, &Converter<&Tervolin::converter420To444>},
    {TERVOLIN_BGRX, TERVOLIN_COMP_YUV400, &MatrixFrontend<&Tervolin::frontendBGRXToLuma>, nullptr,
     nullptr},
    {TERVOLIN_XRGB, TERVOLIN_COMP_YUV444, &MatrixFrontend<&Tervolin::frontendXRGBToYUV>, nullptr,
     nullptr},
    {TERVOLIN_XRGB, TERVOLIN_COMP_YUV422, &MatrixFrontend<&Tervolin::frontendXRGBToYUV>,
     &Converter<&Tervolin::converter444To422>, &Converter<&Tervolin::converter422To444>},
    {TERVOLIN_XRGB, TERVOLIN_COMP_YUV420, &MatrixFrontend<&Tervolin::frontendXRGBToYUV>,
     &Converter<&Tervolin::converter444To420>, &Converter<&Tervolin::converter420To444>},
    {TERVOLIN_XRGB, TERVOLIN_COMP_YUV400, &MatrixFrontend<&Tervolin::frontendXRGBToLuma>, nullptr,
     nullptr},
    {TERVOLIN_RGBX, TERVOLIN_COMP_YUV444, &MatrixFrontend<&Tervolin::frontendRGBXToYUV>, nullptr,
     nullptr},
    {TERVOLIN_RGBX, TERVOLIN_COMP_YUV422, &MatrixFrontend<&Tervolin::frontendRGBXToYUV>,
     &Converter<&Tervolin::converter444To422>, &Converter<&Tervolin::converter422To444>},
    {TERVOLIN_RGBX, TERVOLIN_COMP_YUV420, &MatrixFrontend<&Tervolin::frontendRGBXToYUV>,
     &Converter<&Tervolin::converter444To420>, &Converter<&Tervolin::converter420To444>},
    {TERVOLIN_RGBX, TERVOLIN_COMP_YUV400, &MatrixFrontend<&Tervolin::frontendRGBXToLuma>, nullptr,
     nullptr},
    {TERVOLIN_XBGR, TERVOLIN_COMP_YUV444, &MatrixFrontend<&Tervolin::frontendXBGRToYUV>, nullptr,
     nullptr},
    {TERVOLIN_XBGR, TERVOLIN_COMP_YUV422, &MatrixFrontend<&Tervolin::frontendXBGRToYUV>,
     &Converter<&Tervolin::converter444To422>, &Converter<&Tervolin::converter422To444>},
    {TERVOLIN_XBGR, TERVOLIN_COMP_YUV420, &MatrixFrontend<&Tervolin::frontendXBGRToYUV>,
     &Converter<&Tervolin::converter444To420>, &Converter<&Tervolin::converter420To444>},
    {TERVOLIN_XBGR, TERVOLIN_COMP_YUV400, &MatrixFrontend<&Tervolin::frontendXBGRToLuma>, nullptr,
     nullptr},
    {TERVOLIN_BGRA, TERVOLIN_COMP_YUV444A, &MatrixFrontend<&Tervolin::frontendBGRAToYUVA>, nullptr,
     nullptr},
    {TERVOLIN_ARGB, TERVOLIN_COMP_YUV444A, &MatrixFrontend<&Tervolin::frontendARGBToYUVA>, nullptr,
     nullptr},
    {TERVOLIN_RGBA, TERVOLIN_COMP_YUV444A, &MatrixFrontend<&Tervolin::frontendRGBAToYUVA>, nullptr,
     nullptr},
    {TERVOLIN_ABGR, TERVOLIN_COMP_YUV444A, &MatrixFrontend<&Tervolin::frontendABGRToYUVA>, nullptr,
     nullptr},
    // 4-byte packed YUV through chroma converters, or luma only.
    {TERVOLIN_V408X, TERVOLIN_COMP_YUV422, &Frontend<&Tervolin::frontendV408X>,
     &Converter<&Tervolin::converter444To422>, &Converter<&Tervolin::converter422To444>},
    {TERVOLIN_V408X, TERVOLIN_COMP_YUV420, &Frontend<&Tervolin::frontendV408X>,
     &Converter<&Tervolin::converter444To420>, &Converter<&Tervolin::converter420To444>},
    {TERVOLIN_V408X, TERVOLIN_COMP_YUV400, &Frontend<&Tervolin::frontendV408XLuma>, nullptr,
     nullptr},
    {TERVOLIN_VUYX, TERVOLIN_COMP_YUV422, &Frontend<&Tervolin::frontendVUYX>,
     &Converter<&Tervolin::converter444To422>, &Converter<&Tervolin::converter422To444>},
    {TERVOLIN_VUYX, TERVOLIN_COMP_YUV420, &Frontend<&Tervolin::frontendVUYX>,
     &Converter<&Tervolin::converter444To420>, &Converter<&Tervolin::converter420To444>},
    {TERVOLIN_VUYX, TERVOLIN_COMP_YUV400, &Frontend<&Tervolin::frontendVUYXLuma>, nullptr, nullptr},
};

// Index into Tervolin::outputFormatMasks of a compressed format whose
// decompress routes to other families the masks restrict, or -1.
int OutputMaskIndex(int32_t compressedFormat) {
    // Example: COMP_YUV420 gives index 1. RGB and alpha families, and every pixel format id, give
    // -1 and are never masked.
    switch (compressedFormat) {
        case TERVOLIN_COMP_YUV400:
            return 0;
        case TERVOLIN_COMP_YUV420:
            return 1;
        case TERVOLIN_COMP_YUV422:
            return 2;
        case TERVOLIN_COMP_YUV444:
            return 3;
        default:
            return -1;
    }
}

// Compressed formats no route may read or write, whatever the switches: the
// 10-, 12- and 14-bit RGB and RGBA families and the 10-bit 4:2:2, greyscale
// and 4:2:0 families.
bool IsHighBitDepthCompressed(int32_t format) {
    // The range test relies on the numeric order of the ids. 108 to 115 spans COMP_10_YUV422
    // through COMP_10_YUV400, and 123 adds COMP_10_YUV420. 118 (COMP_10_YUV444) and 122
    // (COMP_12_BAYER) fall outside this test.
    return (format >= TERVOLIN_COMP_10_YUV422 && format <= TERVOLIN_COMP_10_YUV400) ||
           format == TERVOLIN_COMP_10_YUV420;
}

}  // namespace

// Binary search for the first entry not before key, accepted only if its key is equal.
const Route* RouteTable::Find(RouteKey key) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key, kEntryBeforeKey);
    return it != entries_.end() && it->key == key ? &it->route : nullptr;
}

// A duplicate key replaces the stored route in place, so the last Set of a key wins. A new key is
// inserted at its lower bound, which keeps the order.
void RouteTable::Set(RouteKey key, const Route& route) {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key, kEntryBeforeKey);
    if (it != entries_.end() && it->key == key) {
        it->route = route;
    } else {
        entries_.insert(it, Entry{key, route});
    }
}

// Anything but BT601, including 0 and unknown values, picks a Rec.709 matrix. Example: BT601
// without full range gives kRec601Limited.
ColorMatrix SelectColorMatrix(int32_t colorSpace, bool fullRange) {
    if (colorSpace == TERVOLIN_BT601) {
        return fullRange ? ColorMatrix::kRec601Full : ColorMatrix::kRec601Limited;
    }
    return fullRange ? ColorMatrix::kRec709Full : ColorMatrix::kRec709Limited;
}

// The whole constant table, given as pointer and count.
RoutePairList EngineRoutePairs() {
    return {kRoutePairs, std::size(kRoutePairs)};
}

// Rebuilds from the pair list stored in the engine.
void Tervolin::RebuildRoutes(int32_t colorSpace, bool fullRange) {
    RebuildRoutes(colorSpace, fullRange, routePairs);
}

// Each rebuild starts empty. It adds the pair routes, then the default routes to ANY, then makes
// one pass that drops routes refused by the output masks, the route switches or the high-bit-depth
// rule. The matrix is chosen once, so every matrix front end follows the same colour space and
// range.
void Tervolin::RebuildRoutes(int32_t colorSpace, bool fullRange, RoutePairList pairs) {
    const ColorMatrix matrix = SelectColorMatrix(colorSpace, fullRange);
    // Two routes per pair and at most one default route per counterpart
    // entry: after the first build no rebuild allocates.
    routes.Clear();
    routes.Reserve(2 * pairs.count + counterpartFormats.size());

    for (const RoutePair* pair = pairs.pairs; pair != pairs.pairs + pairs.count; ++pair) {
        // Plain pickers return a fixed member; MatrixFrontend chooses by this rebuild's matrix.
        ImgProcFrontend* frontend = pair->frontend(*this, matrix);
        // converting marks a pair whose compressed format differs from the pixel format's native
        // one.
        const bool converting = nativeFormats.Lookup(pair->pixelFormat) != pair->compressedFormat;
        // Both directions share the front end and start with its active backend; a pair's
        // converters replace these below.
        Route compress{kRouteCompress, frontend, nullptr, frontend->activeBackend, converting};
        Route decompress{kRouteDecompress, frontend, nullptr, frontend->activeBackend, converting};
        if (pair->toCompressed != nullptr) {
            compress.converter = pair->toCompressed(*this);
            // With a converter, the compress side codes in the converter's destination backend and
            // the decompress side in its source backend, not the front end's.
            compress.backend = compress.converter->destinationBackend;
        }
        if (pair->fromCompressed != nullptr) {
            decompress.converter = pair->fromCompressed(*this);
            decompress.backend = decompress.converter->sourceBackend;
        }
        // Keys are source then target: the compress route goes from pixel to compressed and its
        // decompress twin the reverse, so one table serves both directions.
        routes.Set({pair->pixelFormat, pair->compressedFormat}, compress);
        routes.Set({pair->compressedFormat, pair->pixelFormat}, decompress);
    }

    // Default routes: a format's route to its counterpart also serves ANY.
    for (const IdMapEntry& counterpart : counterpartFormats) {
        // A counterpart entry whose route was never built gets no default route.
        if (const Route* route = routes.Find({counterpart.key, counterpart.value})) {
            // Set may insert and move entries, which would leave route dangling, so the value is
            // copied before the insert.
            const Route copy = *route;
            routes.Set({counterpart.key, TERVOLIN_ANY}, copy);
        }
    }

    // The predicate sees every route, both directions and the ANY defaults alike; returning true
    // removes that route.
    routes.RemoveIf([this](RouteKey key, const Route& route) {
        // Output masks: decompress routes from a YUV family to a pixel format
        // of another family.
        const int32_t targetNative = nativeFormats.Lookup(key.target);
        // key.source is the compressed side only for decompress routes; for compress routes it is
        // a pixel format and gives -1.
        const int maskIndex = OutputMaskIndex(key.source);
        // Bit (native minus COMP_RGB) of the mask selects the target's native family. Example: a
        // COMP_YUV420 route to a pixel format whose native format is COMP_RGB (101) tests bit 0 of
        // outputFormatMasks[1]. A target whose native lookup is 0, or that shares the source
        // family, is never masked.
        if (targetNative != 0 && targetNative != key.source && maskIndex >= 0 &&
            (outputFormatMasks[maskIndex] >> (targetNative - TERVOLIN_COMP_RGB) & 1u) == 0) {
            return true;
        }
        // Route switches, by the sample depth of the compressed format.
        const int32_t bits = route.backend->BitsPerSample();
        // Sample depth comes from the route's backend, which is the converter's for converting
        // routes. Depths under 8 bits are always dropped, 8 bits needs enable8BitRoutes, and
        // anything deeper needs enableHighBitDepthRoutes.
        if (bits < 8 || (bits == 8 && !enable8BitRoutes) ||
            (bits > 8 && !enableHighBitDepthRoutes)) {
            return true;
        }
        // This test comes last and does not read the switches, so routes to or from these families
        // are dropped even with both switches on.
        return IsHighBitDepthCompressed(key.source) || IsHighBitDepthCompressed(key.target);
    });
}
