// The codec format tables, their lookups, host plane tables and image sizes.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "codec/tervolin_codec.h"
#include "format_tables.h"
#include "riff/fourcc.h"

namespace {

using riff::makeFourcc;
using vegas::FormatTables;

// The real codec library's init and open functions, so buildFormatTables keeps only the rows this
// build can compress.
const TervolinCodec::LibraryEntry kLibrary{tervolin_library_init, tervolin_open};

// The trvType of each kept codec row in table order, so tests see both which rows survived and
// their order.
std::vector<std::int32_t> codecTypes(const FormatTables& tables) {
    std::vector<std::int32_t> types;
    for (const vegas::CodecInfo& row : tables.codecInfos.rows)
        types.push_back(row.trvType);
    return types;
}

// The 8-bit rows compress from the 32-bit packed BGRX/BGRA formats: the RGB
// and RGBA rows through the lossless front ends, the YUV rows through the
// colour-converting ones, which a library may not have yet.
bool libraryCompresses(std::int32_t from, std::int32_t to) {
    // Asks the codec to set up a 128x128 compression from `from` to `to`. A TervolinError means
    // the route is missing; any other exception is left to fail the test.
    TervolinCodec codec;
    TervolinFrameType in{128, 128, from};
    TervolinFrameType out{0, 0, to};
    std::uint32_t headerSize = 0;
    try {
        codec.compressQuery(&in, &out, &headerSize, nullptr);
        return true;
    } catch (const TervolinError&) {
        return false;
    }
}

TEST(VegasFormatTables, RealLibraryKeepsTheEightBitRows) {
    const FormatTables tables = vegas::buildFormatTables(kLibrary);
    // All eight format rows stay whatever the library supports; only codec rows are filtered.
    EXPECT_EQ(tables.formatInfos.rows.size(), 8u);
    // The expected rows depend on the library: none without the BGRX-to-RGB route, and only 101
    // and 102 without the YUV routes.
    if (!libraryCompresses(TERVOLIN_BGRX, TERVOLIN_COMP_RGB)) {
        EXPECT_TRUE(tables.codecInfos.rows.empty());
        GTEST_SKIP() << "this codec library has no BGRX/BGRA compression routes";
    }
    if (!libraryCompresses(TERVOLIN_BGRX, TERVOLIN_COMP_YUV444)) {
        EXPECT_EQ(codecTypes(tables), (std::vector<std::int32_t>{101, 102}));
        GTEST_SKIP() << "this codec library has no BGRX/BGRA to YUV routes";
    }
    // Table order, not numeric order, so 107 comes before 106.
    EXPECT_EQ(codecTypes(tables), (std::vector<std::int32_t>{101, 102, 103, 104, 105, 107, 106}));
}

TEST(VegasFormatTables, EveryRefusedRowIsRemoved) {
    // Builds the tables with a predicate that keeps every codec row whose trvType is not in
    // `refused`.
    const auto refuse = [](std::vector<std::int32_t> refused) {
        return vegas::buildFormatTables([refused](const vegas::CodecInfo& row) {
            for (const std::int32_t type : refused) {
                if (row.trvType == type) return false;
            }
            return true;
        });
    };
    // Every type but 101 is refused, so only that row is left.
    EXPECT_EQ(codecTypes(refuse({102, 103, 104, 105, 107, 106, 109, 110, 118, 108, 123, 115, 111,
                                 112, 113, 114})),
              (std::vector<std::int32_t>{101}));
    // Adjacent refusals, first and last rows.
    const std::vector<std::int32_t> kept = codecTypes(refuse({101, 103, 104, 110, 118, 108, 114}));
    // The kept rows stay in their original relative order.
    EXPECT_EQ(kept, (std::vector<std::int32_t>{102, 105, 107, 106, 109, 123, 115, 111, 112, 113}));
}

// Returns the runtime_error message of a failing lookup, or "no error" when the lookup returns;
// other exception types pass through.
std::string missText(const std::function<void()>& lookup) {
    try {
        lookup();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

TEST(VegasFormatTables, Lookups) {
    const FormatTables tables =
        vegas::buildFormatTables([](const vegas::CodecInfo&) { return true; });
    const vegas::FormatInfos& formats = tables.formatInfos;
    const vegas::CodecInfos& codecs = tables.codecInfos;

    EXPECT_EQ(codecs.Lookup_by_fcc(makeFourcc("T8Y2")).trvType, 104);
    EXPECT_EQ(codecs.Lookup_by_fcc(makeFourcc("T8Y2")).xSub, 2);
    EXPECT_EQ(codecs.Lookup_by_trvType(106).name, u"Tervolin 8-bit YUVA 4:4:4:4");
    EXPECT_EQ(formats.Lookup_by_trvType(TERVOLIN_BGRA).bitCount, 32);
    // Miss messages are compared in full, including how the missing key is printed.
    EXPECT_EQ(missText([&] { codecs.Lookup_by_fcc(makeFourcc("ABCD")); }),
              "CodecInfos::Lookup_by_fcc(): codec info not found: 44434241 [ABCD]");
    EXPECT_EQ(missText([&] { formats.Lookup_by_trvType(101); }),
              "Infos::Lookup_by_trvType(): format info not found: COMP_RGB");
    EXPECT_EQ(missText([&] { codecs.Lookup_by_trvType(200); }),
              "Infos::Lookup_by_trvType(): format info not found: ????");

    struct Case {
        std::uint32_t fcc;
        std::int32_t bits;
        bool alpha;
        std::int32_t trvType;  // 0: no row
    };
    // For SFDB the bit count does not pick the row (7 and 128 both match) but the alpha flag does.
    // For v210 only a non-alpha row exists.
    const Case cases[] = {
        {0, 32, true, TERVOLIN_BGRA},
        {0, 32, false, TERVOLIN_BGRX},
        {0, 24, false, 0},  // both BI_RGB rows demand 32 bits
        {makeFourcc("SFDB"), 7, true, 52},
        {makeFourcc("SFDB"), 128, false, 53},
        {makeFourcc("v210"), 99, false, 11},
        {makeFourcc("v210"), 20, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fourccToString(c.fcc) + " " + std::to_string(c.bits));
        if (c.trvType != 0) {
            EXPECT_EQ(formats.Lookup(c.fcc, c.bits, c.alpha).trvType, c.trvType);
        } else {
            EXPECT_NE(missText([&] { formats.Lookup(c.fcc, c.bits, c.alpha); }), "no error");
        }
    }
    EXPECT_EQ(missText([&] { formats.Lookup(0, 24, false); }),
              "FormatInfos::Lookup(): format info not found: fcc: 0 [[0][0][0][0]], bits: 24, "
              "isAlpha: 0");
}

TEST(VegasFormatTables, MakePlanes) {
    // 1000 bytes, the size every layout below is checked against.
    unsigned char buffer[1000];
    TervolinPlanes planes;
    struct Case {
        const char* what;
        vegas::PlaneLayout layout;
        std::int32_t sizes[3];
    };
    // Each plane runs to the next plane's offset or to the buffer end. With offsets 600 and 800,
    // plane 0 gets 600 bytes and the others 200 each; swapping the offsets swaps which plane sits
    // last, not the sizes.
    const Case cases[] = {
        {"one plane", {640, 0, 0, 0, 0}, {1000, 0, 0}},
        {"planes in order 0 1 2", {64, 600, 32, 800, 32}, {600, 200, 200}},
        {"planes in order 0 2 1", {64, 800, 32, 600, 32}, {600, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(vegas::makePlanes(c.layout, buffer, 1000, &planes));
        EXPECT_EQ(planes.plane[0].data, buffer);
        EXPECT_EQ(planes.plane[0].pitch, c.layout.pitch0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(planes.plane[i].size, c.sizes[i]) << "plane " << i;
        // An offset1 of 0 marks a single-plane layout, where plane 0 takes the whole buffer and
        // plane 1 has no data.
        if (c.layout.offset1 != 0) {
            EXPECT_EQ(planes.plane[1].data, buffer + c.layout.offset1);
            EXPECT_EQ(planes.plane[2].data, buffer + c.layout.offset2);
            EXPECT_EQ(planes.plane[2].pitch, c.layout.pitch2);
        } else {
            EXPECT_EQ(planes.plane[1].data, nullptr);
        }
        // Plane 3 stays empty for every layout here.
        EXPECT_EQ(planes.plane[3].data, nullptr);
    }
    // An offset that is negative, equal to the buffer size or far past it is refused, whether it
    // is given for plane 1 or for plane 2.
    for (const std::int32_t offset : {-4, 1000, 1 << 30}) {
        SCOPED_TRACE(offset);
        EXPECT_FALSE(vegas::makePlanes({64, offset, 32, 0, 0}, buffer, 1000, &planes));
        EXPECT_FALSE(vegas::makePlanes({64, 600, 32, offset, 32}, buffer, 1000, &planes));
    }
}

// Worked example: v210 packs six pixels into 16 bytes, so 1920 pixels are 320 groups and 5120
// bytes a row, and 1080 rows give 5529600. A width of 1921 needs 321 groups, which is 5136 bytes.
TEST(VegasFormatTables, ImageSize) {
    struct Case {
        std::uint32_t fcc;  // 0: BI_RGB
        std::int32_t width, height;
        std::uint16_t bits;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {makeFourcc("v210"), 1920, 1080, 20, 5529600},  // 320 groups of 16 bytes a row
        {makeFourcc("v210"), 1921, 2, 20, 2 * 5136},    // a partial group counts whole
        {makeFourcc("P210"), 1920, 1080, 20, 1920 * 4 * 1080},
        {makeFourcc("P410"), 1921, 10, 30, 11528 * 10},  // 11526 bytes, rounded up to 4
        {0, 1920, 1080, 32, 1920 * 4 * 1080},
        {0, 3, 5, 24, 12 * 5},
        {0, 1920, -1080, 32, 1920 * 4 * 1080},  // top-down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fourccToString(c.fcc) + " " + std::to_string(c.width));
        // Zero-initialized, so only the four fields set below feed setImageSize.
        AviBitmapInfoHeader header{};
        header.biWidth = c.width;
        header.biHeight = c.height;
        header.biBitCount = c.bits;
        header.biCompression = c.fcc;
        vegas::setImageSize(&header);
        EXPECT_EQ(header.biSizeImage, c.expected);
    }
}

}  // namespace
