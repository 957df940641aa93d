/*
 * Builds three constant key-to-value id tables at compile time and hands them out as IdMap values:
 * each pixel format's native compressed format, each format's counterpart, and the maximum code
 * length for a key. The counterpart table is the native table with every entry of
 * kCounterpartChanges set over it: an existing key is replaced and a new key is added. Constexpr
 * helpers size, merge and sort it, and static_asserts on order and counts turn a table edit that
 * breaks them into a compile error.
 */
#include "api/format_maps.h"

#include <tervolin.h>

#include <array>
#include <cstddef>
#include <iterator>

namespace {

// Compressed formats and a pixel format that have ids but no names.
constexpr int32_t kComp16Rgb = 116;
constexpr int32_t kComp16Rgba = 117;
constexpr int32_t kComp10Yuv444Unnamed = 119;
constexpr int32_t kCompFloatRgb = 120;
constexpr int32_t kCompFloatRgba = 121;
// Key 51 is native to the unnamed 10-bit 4:4:4 family, but its counterpart is the named
// COMP_10_YUV444.
constexpr int32_t kPixelFormat51 = 51;

constexpr IdMapEntry kNativeFormats[] = {
    {TERVOLIN_BGRX, TERVOLIN_COMP_RGB},
    {TERVOLIN_BGRA, TERVOLIN_COMP_RGBA},
    {TERVOLIN_BGR, TERVOLIN_COMP_RGB},
    {TERVOLIN_YUY2, TERVOLIN_COMP_YUV422},
    {TERVOLIN_UYVY, TERVOLIN_COMP_YUV422},
    {TERVOLIN_YV12, TERVOLIN_COMP_YUV420},
    {TERVOLIN_YV24, TERVOLIN_COMP_YUV444},
    {TERVOLIN_AYUV, TERVOLIN_COMP_YUV444A},
    {TERVOLIN_Y8, TERVOLIN_COMP_YUV400},
    {TERVOLIN_I420, TERVOLIN_COMP_YUV420},
    {TERVOLIN_V210, TERVOLIN_COMP_10_YUV422},
    {TERVOLIN_R210, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_R10K, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_R210_LE, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_R10K_LE, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_XRGB, TERVOLIN_COMP_RGB},
    {TERVOLIN_RGBX, TERVOLIN_COMP_RGB},
    {TERVOLIN_XBGR, TERVOLIN_COMP_RGB},
    {TERVOLIN_ARGB, TERVOLIN_COMP_RGBA},
    {TERVOLIN_RGBA, TERVOLIN_COMP_RGBA},
    {TERVOLIN_ABGR, TERVOLIN_COMP_RGBA},
    {TERVOLIN_RGB, TERVOLIN_COMP_RGB},
    {TERVOLIN_B64A, kComp16Rgba},
    {TERVOLIN_B64X, kComp16Rgb},
    {TERVOLIN_B48R, kComp16Rgb},
    {TERVOLIN_RGBA64, kComp16Rgba},
    {TERVOLIN_RGBX64, kComp16Rgb},
    {TERVOLIN_RGB48, kComp16Rgb},
    {TERVOLIN_I444, TERVOLIN_COMP_YUV444},
    {TERVOLIN_Y16_10, TERVOLIN_COMP_10_YUV400},
    {TERVOLIN_BGRA64, kComp16Rgba},
    {TERVOLIN_BGRX64, kComp16Rgb},
    {TERVOLIN_BGR48, kComp16Rgb},
    {TERVOLIN_P210, TERVOLIN_COMP_10_YUV422},
    {TERVOLIN_YUV422P_10, TERVOLIN_COMP_10_YUV422},
    {TERVOLIN_GBRP_10, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_GBRP_12, TERVOLIN_COMP_12_RGB},
    {TERVOLIN_GBRP_14, TERVOLIN_COMP_14_RGB},
    {TERVOLIN_GBRP_16, kComp16Rgb},
    {TERVOLIN_GBRAP_10, TERVOLIN_COMP_10_RGBA},
    {TERVOLIN_GBRAP_12, TERVOLIN_COMP_12_RGBA},
    {TERVOLIN_GBRAP_14, TERVOLIN_COMP_14_RGBA},
    {TERVOLIN_GBRAP_16, kComp16Rgba},
    {TERVOLIN_V308, TERVOLIN_COMP_YUV444},
    {TERVOLIN_V408X, TERVOLIN_COMP_YUV444},
    {TERVOLIN_V408A, TERVOLIN_COMP_YUV444A},
    {TERVOLIN_V410, TERVOLIN_COMP_10_YUV444},
    {TERVOLIN_YUV444P_10, TERVOLIN_COMP_10_YUV444},
    {TERVOLIN_VUYX, TERVOLIN_COMP_YUV444},
    {TERVOLIN_VUYA, TERVOLIN_COMP_YUV444A},
    {kPixelFormat51, kComp10Yuv444Unnamed},
    {TERVOLIN_BGRA_32F, kCompFloatRgba},
    {TERVOLIN_BGRX_32F, kCompFloatRgb},
    {TERVOLIN_BAYER_12_PACKED_GBRG, TERVOLIN_COMP_12_BAYER},
    {TERVOLIN_BAYER_12_PACKED_GRBG, TERVOLIN_COMP_12_BAYER},
    {TERVOLIN_BAYER_12_PACKED_BGGR, TERVOLIN_COMP_12_BAYER},
    {TERVOLIN_P010, TERVOLIN_COMP_10_YUV420},
    {TERVOLIN_YUV420P_10, TERVOLIN_COMP_10_YUV420},
};

// Where the counterpart of a format differs from its native format, or the
// format (a compressed one) has no native entry. No route reaches the
// unnamed compressed families, so their pixel formats are sent to a named
// 10-bit family instead.
constexpr IdMapEntry kCounterpartChanges[] = {
    {kPixelFormat51, TERVOLIN_COMP_10_YUV444},
    {TERVOLIN_B64A, TERVOLIN_COMP_10_RGBA},
    {TERVOLIN_RGBA64, TERVOLIN_COMP_10_RGBA},
    {TERVOLIN_BGRA64, TERVOLIN_COMP_10_RGBA},
    {TERVOLIN_GBRAP_16, TERVOLIN_COMP_10_RGBA},
    {TERVOLIN_BGRA_32F, TERVOLIN_COMP_10_RGBA},
    {TERVOLIN_B64X, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_B48R, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_RGBX64, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_RGB48, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_BGRX64, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_BGR48, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_GBRP_16, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_BGRX_32F, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_COMP_RGB, TERVOLIN_BGRX},
    {TERVOLIN_COMP_RGBA, TERVOLIN_BGRA},
    {TERVOLIN_COMP_YUV444, TERVOLIN_YV24},
    {TERVOLIN_COMP_YUV422, TERVOLIN_YUY2},
    {TERVOLIN_COMP_YUV420, TERVOLIN_YV12},
    {TERVOLIN_COMP_YUV444A, TERVOLIN_AYUV},
    {TERVOLIN_COMP_YUV400, TERVOLIN_Y8},
    {TERVOLIN_COMP_10_YUV422, TERVOLIN_V210},
    {TERVOLIN_COMP_10_RGB, TERVOLIN_B48R},
    {TERVOLIN_COMP_12_RGB, TERVOLIN_B48R},
    {TERVOLIN_COMP_14_RGB, TERVOLIN_B48R},
    {TERVOLIN_COMP_10_RGBA, TERVOLIN_B64A},
    {TERVOLIN_COMP_12_RGBA, TERVOLIN_B64A},
    {TERVOLIN_COMP_14_RGBA, TERVOLIN_B64A},
    {TERVOLIN_COMP_10_YUV400, TERVOLIN_Y16_10},
    {TERVOLIN_COMP_10_YUV444, TERVOLIN_V410},
    {TERVOLIN_COMP_12_BAYER, TERVOLIN_BAYER_12_PACKED_GBRG},
    {TERVOLIN_COMP_10_YUV420, TERVOLIN_P010},
};

// Four entries, each value being its key plus four: 8 gives 12 and 14 gives 18.
constexpr IdMapEntry kMaxCodeLengths[] = {{8, 12}, {10, 14}, {12, 16}, {14, 18}};

template <size_t N>
constexpr bool SortedByUniqueKey(const IdMapEntry (&entries)[N]) {
    for (size_t i = 1; i < N; ++i) {
        // Using >= rejects both out-of-order keys and repeated keys, so one check proves the table
        // strictly ascending.
        if (entries[i - 1].key >= entries[i].key) return false;
    }
    return true;
}

template <size_t N>
constexpr bool HasKey(const IdMapEntry (&entries)[N], int32_t key) {
    for (const IdMapEntry& e : entries) {
        if (e.key == key) return true;
    }
    return false;
}

template <size_t N, size_t M>
constexpr size_t MergedSize(const IdMapEntry (&base)[N], const IdMapEntry (&changes)[M]) {
    // Counts every change whose key is absent from base. Each added key must therefore appear only
    // once in changes, or the array Merged fills has unused slots.
    size_t size = N;
    for (const IdMapEntry& change : changes) {
        if (!HasKey(base, change.key)) ++size;
    }
    return size;
}

// `base` with every entry of `changes` set (replacing or adding), sorted by
// key.
template <size_t Size, size_t N, size_t M>
constexpr std::array<IdMapEntry, Size> Merged(const IdMapEntry (&base)[N],
                                              const IdMapEntry (&changes)[M]) {
    // The value-initialised array is filled in place, which keeps the merge usable in a constant
    // expression.
    std::array<IdMapEntry, Size> out{};
    size_t used = 0;
    for (const IdMapEntry& e : base)
        out[used++] = e;
    for (const IdMapEntry& change : changes) {
        size_t i = 0;
        // A linear search is enough because this runs once, at compile time, over fewer than a
        // hundred entries.
        while (i < used && out[i].key != change.key)
            ++i;
        // If no match is found, i equals used, so the change is written to the first free slot and
        // the count grows. If a match is found, the existing entry is overwritten and the count
        // stays.
        out[i] = change;
        if (i == used) ++used;
    }
    // An insertion sort moves each appended key back into place among the already sorted base
    // keys. Only the first `used` slots take part.
    for (size_t i = 1; i < used; ++i) {
        for (size_t j = i; j > 0 && out[j - 1].key > out[j].key; --j) {
            const IdMapEntry moved = out[j];
            out[j] = out[j - 1];
            out[j - 1] = moved;
        }
    }
    return out;
}

// Binary-search-style lookups need keys in ascending order. The count of 58 ties the table to the
// full set of pixel format ids the assertion's message names.
static_assert(SortedByUniqueKey(kNativeFormats) && std::size(kNativeFormats) == 58,
              "one native entry per pixel format id 1..58");
// Ascending order is the only property checked for this table.
static_assert(SortedByUniqueKey(kMaxCodeLengths));

// The template argument is itself computed by MergedSize from the same two tables, so the array's
// length follows any edit to either table.
constexpr auto kCounterpartFormats =
    Merged<MergedSize(kNativeFormats, kCounterpartChanges)>(kNativeFormats, kCounterpartChanges);
// Worked count: 58 native entries, plus 32 changes. Of those changes, 14 pixel-format keys replace
// entries already present and 18 compressed-format keys are added, giving 58 + 18 = 76.
static_assert(kCounterpartFormats.size() == 76, "58 pixel formats and 18 compressed formats");

}  // namespace

IdMap NativeFormatMap() {
    // The IdMap is built from the whole array, so its size comes from the array type.
    return IdMap(kNativeFormats);
}

IdMap CounterpartFormatMap() {
    // The merged table is a std::array, so it is passed as a pointer and a length.
    return IdMap(kCounterpartFormats.data(), kCounterpartFormats.size());
}

IdMap MaxCodeLengthMap() {
    return IdMap(kMaxCodeLengths);
}
