/*
 * Holds the format tables, with lookups over them. There is a fixed list of host pixel formats and
 * a list of compressed formats filtered by what the codec library can produce. The file also
 * splits a host frame buffer into planes and computes the image size of an AVI bitmap header.
 * buildFormatTables with a library entry opens one codec and asks it about each compressed row. It
 * keeps only the rows whose compression query does not throw.
 */
#include "format_tables.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "codec/call_texts.h"
#include "codec/frame_types.h"
#include "riff/fourcc.h"

namespace vegas {
namespace {

using riff::makeFourcc;

// "%X [%s]": the FourCC's value, then its characters.
std::string fourccText(std::uint32_t fcc) {
    // Sixteen chars hold any 32-bit value in hex (at most eight digits) plus the terminator.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", fcc);
    return std::string(hex) + " [" + fourccToString(fcc) + "]";
}

// Lookup returns the first matching row, so order matters. The two SFDB rows differ only in
// kFormatAlpha, and the two FourCC-0 rows must also match 32 bits exactly.
const FormatInfo kFormatInfos[] = {
    {TERVOLIN_BGRA, 0, 32, kFormatAlpha | kFormatExactBits},
    {TERVOLIN_BGRX, 0, 32, kFormatExactBits},
    {53, makeFourcc("SFDB"), 128, 0},
    {52, makeFourcc("SFDB"), 128, kFormatAlpha},
    {51, makeFourcc("P410"), 30, kFormatYuvTopDown},
    {11, makeFourcc("v210"), 20, kFormatYuvTopDown},
    {34, makeFourcc("P210"), 20, kFormatYuvTopDown},
    {57, makeFourcc("P010"), 15, kFormatYuvTopDown},
};

// Every codec row carries kCompressedFormat; rows with alpha add kFormatAlpha.
constexpr std::int32_t kOpaque = kCompressedFormat;
constexpr std::int32_t kAlpha = kCompressedFormat | kFormatAlpha;

// Columns are type, FourCC, bit count, flags, x and y subsampling (2, 1 for 4:2:2; 2, 2 for
// 4:2:0), then the FormatInfos types compressed from and decompressed to. buildFormatTables keeps
// this row order, and lookups return the first match.
const CodecInfo kCodecInfos[] = {
    {101, makeFourcc("T8RG"), 24, kOpaque, 1, 1, 1, 1, u"Tervolin 8-bit RGB"},
    {102, makeFourcc("T8RA"), 32, kAlpha, 1, 1, 2, 2, u"Tervolin 8-bit RGBA"},
    {103, makeFourcc("T8Y4"), 24, kOpaque, 1, 1, 1, 1, u"Tervolin 8-bit YUV 4:4:4"},
    {104, makeFourcc("T8Y2"), 16, kOpaque, 2, 1, 1, 1, u"Tervolin 8-bit YUV 4:2:2"},
    {105, makeFourcc("T8Y0"), 12, kOpaque, 2, 2, 1, 1, u"Tervolin 8-bit YUV 4:2:0"},
    {107, makeFourcc("T8G0"), 8, kOpaque, 1, 1, 1, 1, u"Tervolin 8-bit YUV 4:0:0 (greyscale)"},
    {106, makeFourcc("T8YA"), 32, kAlpha, 1, 1, 2, 2, u"Tervolin 8-bit YUVA 4:4:4:4"},
    {109, makeFourcc("T0RG"), 30, kOpaque, 1, 1, 53, 53, u"Tervolin 10-bit RGB"},
    {110, makeFourcc("T0RA"), 40, kAlpha, 1, 1, 52, 52, u"Tervolin 10-bit RGBA"},
    {118, makeFourcc("T0Y4"), 30, kOpaque, 1, 1, 51, 51, u"Tervolin 10-bit YUV 4:4:4"},
    {108, makeFourcc("T0Y2"), 20, kOpaque, 2, 1, 34, 34, u"Tervolin 10-bit YUV 4:2:2"},
    {123, makeFourcc("T0Y0"), 15, kOpaque, 2, 2, 57, 57, u"Tervolin 10-bit YUV 4:2:0"},
    {115, makeFourcc("T0G0"), 10, kOpaque, 1, 1, 57, 57, u"Tervolin 10-bit YUV 4:0:0 (greyscale)"},
    {111, makeFourcc("T2RG"), 36, kOpaque, 1, 1, 53, 53, u"Tervolin 12-bit RGB"},
    {112, makeFourcc("T2RA"), 48, kAlpha, 1, 1, 52, 52, u"Tervolin 12-bit RGBA"},
    {113, makeFourcc("T4RG"), 42, kOpaque, 1, 1, 53, 53, u"Tervolin 14-bit RGB"},
    {114, makeFourcc("T4RA"), 56, kAlpha, 1, 1, 52, 52, u"Tervolin 14-bit RGBA"},
};

// The compressed format can be produced from the row's input format, asked
// with a 128 x 128 frame.
bool codecProduces(TervolinCodec& codec, const CodecInfo& row) {
    // The input is a fixed 128 x 128 frame of the row's compressFromType; the output frame type
    // carries only the row's compressed type, with zero size.
    const TervolinFrameTypeEx in = extendedFrameType(128, 128, row.compressFromType);
    TervolinFrameTypeEx out = extendedFrameType(0, 0, row.trvType);
    std::uint32_t headerSize = 0;
    try {
        // Only whether compressQuery throws matters; the reported header size is discarded.
        // Exceptions other than TervolinError are not caught here and leave buildFormatTables.
        codec.compressQuery(asFrameType(&in), asFrameType(&out), &headerSize, nullptr);
        return true;
    } catch (const TervolinError&) {
        return false;
    }
}

// The smallest value among `candidates` greater than `floor`; `fallback`
// when there is none.
std::int32_t nextBoundary(std::int32_t floor, std::initializer_list<std::int32_t> candidates,
                          std::int32_t fallback) {
    // Example: floor 0 with candidates {0, 500, 300} gives 300; with no candidate above floor,
    // fallback comes back unchanged.
    std::int32_t best = fallback;
    bool found = false;
    for (const std::int32_t value : candidates) {
        if (value > floor && (!found || value < best)) {
            best = value;
            found = true;
        }
    }
    return best;
}

}  // namespace

template <class Row>
const Row& Infos<Row>::Lookup_by_trvType(std::int32_t trvType) const {
    // Linear scan; the first row with the type wins.
    for (const Row& row : rows) {
        if (row.trvType == trvType) return row;
    }
    throw std::runtime_error("Infos::Lookup_by_trvType(): format info not found: " +
                             formatName(trvType));
}

// The member is defined only in this file, so both row types are instantiated here for other files
// to link against.
template class Infos<FormatInfo>;
template class Infos<CodecInfo>;

const FormatInfo& FormatInfos::Lookup(std::uint32_t fcc, std::int32_t bits, bool isAlpha) const {
    for (const FormatInfo& row : rows) {
        // Alpha must match on every row. Rows without kFormatExactBits accept any bit count, so
        // v210 matches with 20 or 24 bits alike.
        if (row.fcc != fcc || ((row.flags & kFormatAlpha) != 0) != isAlpha) continue;
        if ((row.flags & kFormatExactBits) != 0 && row.bitCount != bits) continue;
        return row;
    }
    throw std::runtime_error(
        "FormatInfos::Lookup(): format info not found: fcc: " + fourccText(fcc) +
        ", bits: " + std::to_string(bits) + ", isAlpha: " + std::to_string(isAlpha ? 1 : 0));
}

const CodecInfo& CodecInfos::Lookup_by_fcc(std::uint32_t fcc) const {
    for (const CodecInfo& row : rows) {
        if (row.fcc == fcc) return row;
    }
    throw std::runtime_error("CodecInfos::Lookup_by_fcc(): codec info not found: " +
                             fourccText(fcc));
}

FormatTables buildFormatTables(const CodecAvailability& available) {
    FormatTables tables;
    // Format rows are copied whole; codec rows keep table order but drop those the test refuses.
    tables.formatInfos.rows.assign(std::begin(kFormatInfos), std::end(kFormatInfos));
    for (const CodecInfo& row : kCodecInfos) {
        if (available(row)) tables.codecInfos.rows.push_back(row);
    }
    return tables;
}

FormatTables buildFormatTables(const TervolinCodec::LibraryEntry& entry) {
    // The codec lives only for the build; a TervolinError from its constructor is not caught here.
    TervolinCodec codec(entry);
    return buildFormatTables([&codec](const CodecInfo& row) { return codecProduces(codec, row); });
}

bool makePlanes(const PlaneLayout& layout, void* base, std::int32_t totalSize,
                TervolinPlanes* planes) {
    const auto inBuffer = [totalSize](std::int32_t offset) {
        // Offset 0 means the plane is absent; any other offset must lie strictly inside the
        // buffer.
        return offset == 0 || (offset > 0 && offset < totalSize);
    };
    if (!inBuffer(layout.offset1) || !inBuffer(layout.offset2)) return false;

    *planes = TervolinPlanes{};
    auto* bytes = static_cast<unsigned char*>(base);
    planes->plane[0].data = base;
    planes->plane[0].pitch = layout.pitch0;
    // Each plane runs to the nearest later boundary. Example: totalSize 6000, offset1 4000,
    // offset2 5000 give plane 0 4000 bytes, plane 1 1000 and plane 2 1000. With both offsets 0,
    // plane 0 spans the whole buffer.
    planes->plane[0].size = nextBoundary(0, {layout.offset1, layout.offset2, totalSize}, 0);
    const struct {
        std::int32_t offset, pitch, otherOffset;
    } chroma[] = {{layout.offset1, layout.pitch1, layout.offset2},
                  {layout.offset2, layout.pitch2, layout.offset1}};
    for (int i = 0; i < 2; ++i) {
        const std::int32_t offset = chroma[i].offset;
        // An absent plane stays zeroed from the reset above, and the other chroma plane keeps its
        // own slot.
        if (offset == 0) continue;
        TervolinPlane& plane = planes->plane[1 + i];
        plane.data = bytes + offset;
        plane.pitch = chroma[i].pitch;
        plane.size = nextBoundary(offset, {chroma[i].otherOffset, totalSize}, offset) - offset;
    }
    return true;
}

void setImageSize(AviBitmapInfoHeader* header) {
    std::uint64_t pixelsPerGroup = 1;
    std::uint64_t bitsPerGroup = header->biBitCount;
    // These packed formats replace the header's bit count: P210 counts 32 bits per pixel, v210 128
    // bits per six pixels, and P410 48 bits per pixel.
    if (header->biCompression == makeFourcc("P210")) {
        bitsPerGroup = 32;
    } else if (header->biCompression == makeFourcc("v210")) {
        pixelsPerGroup = 6;
        bitsPerGroup = 128;
    } else if (header->biCompression == makeFourcc("P410")) {
        bitsPerGroup = 48;
    }
    // Absolute values, so a negative (top-down) height counts like a positive one.
    const std::uint64_t width = static_cast<std::uint64_t>(std::llabs(header->biWidth));
    const std::uint64_t height = static_cast<std::uint64_t>(std::llabs(header->biHeight));
    const std::uint64_t groups = (width + pixelsPerGroup - 1) / pixelsPerGroup;
    // Bits are rounded up to bytes, then bytes up to a multiple of four. Example: v210 at width
    // 1920 has 320 groups, 40960 bits and 5120 bytes per row, so 1080 rows give 5529600.
    const std::uint64_t rowBytes = ((bitsPerGroup * groups + 7) / 8 + 3) / 4 * 4;
    header->biSizeImage = static_cast<std::uint32_t>(rowBytes * height);
}

}  // namespace vegas
