#pragma once
// The compressed formats the plug-in writes and reads (CodecInfos) and the
// host pixel formats it exchanges with the host (FormatInfos): process-wide
// tables filled once, then read without locks.

#include <tervolin.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "avi/avi_records.h"
#include "codec/tervolin_codec.h"
#include "host/plane_layout.h"

namespace vegas {

enum FormatFlag : std::int32_t {
    kFormatAlpha = 1,
    // FormatInfo: YUV, stored top-down (others are bottom-up, so the codec
    // is told to flip). CodecInfo: set in every row.
    kFormatYuvTopDown = 2,
    kCompressedFormat = 2,
    // FormatInfo: a lookup by (FourCC, bits) must match bitCount.
    kFormatExactBits = 4,
};

struct FormatInfo {
    std::int32_t trvType;
    std::uint32_t fcc;  // 0: BI_RGB
    std::uint16_t bitCount;
    std::int32_t flags;
};

struct CodecInfo {
    std::int32_t trvType;
    std::uint32_t fcc;
    std::uint16_t bitCount;
    std::int32_t flags;
    std::int32_t xSub;
    std::int32_t ySub;
    std::int32_t compressFromType;  // a FormatInfos trvType
    std::int32_t decompressToType;  // a FormatInfos trvType
    std::u16string name;
};

// Rows in table order; lookups return the first match and throw
// std::runtime_error on a miss.
template <class Row>
class Infos {
public:
    std::vector<Row> rows;

    const Row& Lookup_by_trvType(std::int32_t trvType) const;
};

class FormatInfos : public Infos<FormatInfo> {
public:
    // The row with this FourCC and alpha; rows marked kFormatExactBits also
    // need bitCount == bits.
    const FormatInfo& Lookup(std::uint32_t fcc, std::int32_t bits, bool isAlpha) const;
};

class CodecInfos : public Infos<CodecInfo> {
public:
    const CodecInfo& Lookup_by_fcc(std::uint32_t fcc) const;
};

struct FormatTables {
    FormatInfos formatInfos;
    CodecInfos codecInfos;
};

// Whether the codec library can compress to a row's format.
using CodecAvailability = std::function<bool(const CodecInfo&)>;

// Every row, then those the availability test refuses removed.
FormatTables buildFormatTables(const CodecAvailability& available);
// Asks a codec opened through `entry` which formats it can produce; throws
// TervolinError when the codec cannot be created.
FormatTables buildFormatTables(const TervolinCodec::LibraryEntry& entry);

// The frame planes of a host buffer; false when an offset lies outside the
// buffer (then `planes` is unspecified).
bool makePlanes(const PlaneLayout& layout, void* base, std::int32_t totalSize,
                TervolinPlanes* planes);

// biSizeImage from the header's width, height, bit count and compression;
// top-down headers (negative height) count like bottom-up ones.
void setImageSize(AviBitmapInfoHeader* header);

}  // namespace vegas
