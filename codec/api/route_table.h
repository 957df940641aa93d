// The route table: every conversion the engine can perform between a pixel
// format and a compressed format, in either direction, with the processing
// objects that do it. The objects are members of the engine; a route only
// points at them and stays valid as long as the engine does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ImgProcBackend;
class ImgProcConverter;
class ImgProcFrontend;
class Tervolin;

struct RouteKey {
    int32_t source;  // a pixel format (compress) or a compressed format (decompress)
    int32_t target;  // the other side, or ANY for the source's default route

    friend bool operator<(const RouteKey& a, const RouteKey& b) {
        return a.source != b.source ? a.source < b.source : a.target < b.target;
    }
    friend bool operator==(const RouteKey& a, const RouteKey& b) {
        return a.source == b.source && a.target == b.target;
    }
};

enum RouteDirection : int32_t { kRouteCompress = 1, kRouteDecompress = 2 };

struct Route {
    int32_t direction = 0;  // a RouteDirection
    ImgProcFrontend* frontend = nullptr;
    // Resamples, drops or fills chroma between the front end's planes and
    // the compressed format's; null when the planes pass unchanged.
    ImgProcConverter* converter = nullptr;
    // The layout of the compressed format's planes: the front end's active
    // back end, or the converter's back end on the compressed side.
    const ImgProcBackend* backend = nullptr;
    // The compressed format is not the pixel format's own family: a colour
    // matrix, chroma resampling or dropped or filled planes apply.
    bool converting = false;
};

// An ordered map RouteKey -> Route (ascending source, then target) over a
// sorted vector: rebuilding it reuses its storage, so only the first build
// allocates.
class RouteTable {
public:
    struct Entry {
        RouteKey key;
        Route route;
    };

    // The route of `key`, or null.
    const Route* Find(RouteKey key) const;
    // Inserts the route, or overwrites the one the key has.
    void Set(RouteKey key, const Route& route);
    template <typename Predicate>
    void RemoveIf(Predicate remove) {
        size_t kept = 0;
        for (const Entry& entry : entries_) {
            if (!remove(entry.key, entry.route)) entries_[kept++] = entry;
        }
        entries_.resize(kept);
    }
    void Clear() { entries_.clear(); }
    void Reserve(size_t count) { entries_.reserve(count); }

    size_t size() const { return entries_.size(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

// The RGB-to-YUV matrix that routes between RGB pixel formats and YUV
// compressed formats use; chosen from a stream's colour space and range.
enum class ColorMatrix { kRec601Limited, kRec601Full, kRec709Limited, kRec709Full };

// BT.601 for colour space 1, BT.709 for any other value.
ColorMatrix SelectColorMatrix(int32_t colorSpace, bool fullRange);

// One format pair of the table, giving two routes: compress (pixelFormat,
// compressedFormat) and decompress (compressedFormat, pixelFormat), with the
// same front end and the converter of each direction. Each front end family
// contributes its own rows.
struct RoutePair {
    int32_t pixelFormat;
    int32_t compressedFormat;
    // The engine's front end for the pair; those that convert RGB to YUV
    // depend on the matrix.
    ImgProcFrontend* (*frontend)(Tervolin& engine, ColorMatrix matrix);
    // The engine's converters toward and from the compressed format; null
    // pickers when the front end's planes are the compressed format's.
    ImgProcConverter* (*toCompressed)(Tervolin& engine);
    ImgProcConverter* (*fromCompressed)(Tervolin& engine);
};

struct RoutePairList {
    const RoutePair* pairs;
    size_t count;
};

// Every format pair the engine serves.
RoutePairList EngineRoutePairs();
