// Parameters, queries and the plane exports, through the exports only.
#include <tervolin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "support/interface_fixture.h"

namespace {

using Interface = interface_test::OpenInstance;
using interface_test::AsFrameType;
using interface_test::Extended;

// A stream header as the library writes it (little-endian fields).
std::vector<uint8_t> StreamHeaderBytes(int32_t format, int32_t width, int32_t height,
                                       uint32_t flags = 0x220000, uint8_t colorSpace = 2) {
    // Builds a 32-byte header: bytes 0 to 3 hold "TRVN", bytes 4 to 7 the word 32 (the header's
    // own length), bytes 8 to 11 the constant 7, the format, the constant 12 and the colour space,
    // then four words from byte 12 and one at byte 28. The copies take the host's byte order.
    std::vector<uint8_t> bytes(32, 0);
    const int32_t words[] = {32, 0, static_cast<int32_t>(flags), width, height, width, 28};
    std::memcpy(bytes.data(), "TRVN", 4);
    std::memcpy(bytes.data() + 4, &words[0], 4);
    bytes[8] = 7;
    bytes[9] = static_cast<uint8_t>(format);
    bytes[10] = 12;
    bytes[11] = colorSpace;
    // Copies four words from words[2] on: flags, width, height and width again, filling bytes 12
    // to 27.
    std::memcpy(bytes.data() + 12, &words[2], 16);
    // The word at byte 28 is the one the "slice height 0" case zeroes through its low byte; 28 is
    // the value the header normally carries there.
    std::memcpy(bytes.data() + 28, &words[6], 4);
    return bytes;
}

// Every call passes null pointers or a zero size that would be refused on their own, so getting
// TERVOLIN_INVALID_HANDLE from each shows the handle is checked first; handle + 1 is assumed not
// to be an open handle.
TEST_F(Interface, HandleIsCheckedBeforeAnyArgument) {
    EXPECT_EQ(tervolin_set_param(handle + 1, 1, nullptr, 4), TERVOLIN_INVALID_HANDLE);
    EXPECT_EQ(tervolin_get_param(handle + 1, 1, nullptr, 4), TERVOLIN_INVALID_HANDLE);
    EXPECT_EQ(tervolin_compress_query(handle + 1, nullptr, nullptr, nullptr, nullptr),
              TERVOLIN_INVALID_HANDLE);
    EXPECT_EQ(tervolin_decompress_query(handle + 1, nullptr, 0, nullptr, nullptr),
              TERVOLIN_INVALID_HANDLE);
    EXPECT_EQ(tervolin_check_data_format(handle + 1, nullptr, nullptr), TERVOLIN_INVALID_HANDLE);
    EXPECT_EQ(tervolin_init_planes_common(handle + 1, nullptr, nullptr, nullptr),
              TERVOLIN_INVALID_HANDLE);
    EXPECT_EQ(tervolin_compress(handle + 1, nullptr, nullptr, nullptr), TERVOLIN_INVALID_HANDLE);
    EXPECT_EQ(tervolin_decompress(handle + 1, nullptr, 0, nullptr), TERVOLIN_INVALID_HANDLE);
    // Once the library is closed, even the still-open handle gets
    // TERVOLIN_LIBRARY_NOT_INITIALIZED, so the library state is checked before the handle.
    tervolin_library_close();
    EXPECT_EQ(tervolin_get_param(handle, 1, nullptr, 4), TERVOLIN_LIBRARY_NOT_INITIALIZED);
    EXPECT_EQ(tervolin_compress_end(handle), TERVOLIN_LIBRARY_NOT_INITIALIZED);
    tervolin_library_init();  // for TearDown
}

TEST_F(Interface, Parameters) {
    int32_t value = 0;
    // The default thread count stands for the processor count; it must lie between 1 and 64.
    ASSERT_EQ(tervolin_get_param(handle, TERVOLIN_NUM_THREADS, &value, 4), TERVOLIN_OK);
    const int32_t processors = value;
    EXPECT_GE(processors, 1);
    EXPECT_LE(processors, 64);

    value = 3;
    EXPECT_EQ(tervolin_set_param(handle, TERVOLIN_NUM_THREADS, &value, 4), TERVOLIN_OK);
    EXPECT_EQ(tervolin_get_param(handle, TERVOLIN_NUM_THREADS, &value, 4), TERVOLIN_OK);
    EXPECT_EQ(value, 3);
    // Values above the range are clamped: 100 reads back as 64, and 0 restores the default that
    // was read first.
    EXPECT_EQ(tervolin_set_param_value(handle, TERVOLIN_NUM_THREADS, 100), TERVOLIN_OK);
    EXPECT_EQ(tervolin_get_param(handle, TERVOLIN_NUM_THREADS, &value, 4), TERVOLIN_OK);
    EXPECT_EQ(value, 64);
    EXPECT_EQ(tervolin_set_param_value(handle, TERVOLIN_NUM_THREADS, 0), TERVOLIN_OK);
    EXPECT_EQ(tervolin_get_param(handle, TERVOLIN_NUM_THREADS, &value, 4), TERVOLIN_OK);
    EXPECT_EQ(value, processors);

    // For a set, in is the value written; for a get, in is the query argument passed through data,
    // such as a format for the flip or 16-bit ids. out is what data holds afterwards, so a refused
    // call must leave in untouched, as with the write-only get that keeps 5.
    struct Case {
        const char* what;
        bool set;
        int32_t id;
        int32_t in;
        int32_t size;
        TervolinResult result;
        int32_t out;
    };
    const Case cases[] = {
        {"set threads, size 2", true, 1, 2, 2, TERVOLIN_INVALID_PARAM_SIZE, 2},
        {"set 8-bit routes off", true, 1010, 0, 4, TERVOLIN_OK, 0},
        {"set 8-bit routes on", true, 1010, 1, 4, TERVOLIN_OK, 1},
        {"set high-bit-depth routes", true, 1020, 1, 4, TERVOLIN_OK, 1},
        {"set a read-only id", true, 7, 1, 4, TERVOLIN_INVALID_PARAM, 1},
        {"set the counterpart id", true, 1030, 1, 4, TERVOLIN_INVALID_PARAM, 1},
        {"set an unknown id", true, 2, 1, 4, TERVOLIN_INVALID_PARAM, 1},
        {"flip of YV12", false, 7, TERVOLIN_YV12, 4, TERVOLIN_OK, 0},
        {"flip of an unknown format", false, 7, 999, 4, TERVOLIN_INVALID_FORMAT, 0},
        {"16-bit limit of Y8", false, 9, TERVOLIN_Y8, 4, TERVOLIN_OK, 0},
        {"16-bit limit, size 8", false, 9, TERVOLIN_Y8, 8, TERVOLIN_INVALID_PARAM_SIZE,
         TERVOLIN_Y8},
        {"counterpart of COMP_RGB", false, 1030, 101, 4, TERVOLIN_OK, TERVOLIN_BGRX},
        {"counterpart of 116", false, 1030, 116, 4, TERVOLIN_OK, 0},
        {"get a write-only id", false, 1010, 5, 4, TERVOLIN_INVALID_PARAM, 5},
        {"get an unknown id", false, 3, 5, 4, TERVOLIN_INVALID_PARAM, 5},
    };
    // Each case uses a fresh copy of in, so one case's output never feeds the next.
    for (const Case& c : cases) {
        int32_t data = c.in;
        const TervolinResult r = c.set ? tervolin_set_param(handle, c.id, &data, c.size)
                                       : tervolin_get_param(handle, c.id, &data, c.size);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(data, c.out) << c.what;
    }
    // With a valid handle and a valid id, a null data pointer is the first error found.
    EXPECT_EQ(tervolin_set_param(handle, 1, nullptr, 4), TERVOLIN_INVALID_ARGUMENT);
    EXPECT_EQ(tervolin_get_param(handle, 1, nullptr, 4), TERVOLIN_INVALID_ARGUMENT);
    // set_param_value applies the same id checks as set_param, so read-only id 7 is refused.
    EXPECT_EQ(tervolin_set_param_value(handle, 7, 1), TERVOLIN_INVALID_PARAM);
}

// Passing only the size outputs needs no out type; the maximum frame size, 3372544, exceeds the
// raw 4:2:0 size of 1920 * 1080 * 3 / 2 = 3110400 by 262144 bytes.
TEST_F(Interface, CompressQueryResolvesTheDefaults) {
    const TervolinFrameType in = {1920, 1080, TERVOLIN_YV12};
    uint32_t headerSize = 0;
    int32_t maxFrameSize = 0;
    ASSERT_EQ(tervolin_compress_query(handle, &in, nullptr, &headerSize, &maxFrameSize),
              TERVOLIN_OK);
    EXPECT_EQ(headerSize, 32u);
    EXPECT_EQ(maxFrameSize, 3372544);

    // An "any" target takes the source's width and height, and the pixel format's default
    // compressed format, COMP_YUV420 for YV12.
    TervolinFrameType out = TervolinFrameTypeAny();
    ASSERT_EQ(tervolin_compress_query(handle, &in, &out, nullptr, nullptr), TERVOLIN_OK);
    EXPECT_EQ(out.width, 1920);
    EXPECT_EQ(out.height, 1080);
    EXPECT_EQ(out.format, TERVOLIN_COMP_YUV420);

    // An extended "any" target stays extended: format reports TERVOLIN_EXTENDED and the resolved
    // format goes to ex_format. Width, interlace and colour space come from the source, and the
    // unset range comes back limited.
    TervolinFrameTypeEx outEx = Extended(0, 0, TERVOLIN_ANY);
    TervolinFrameTypeEx inEx = Extended(64, 32, TERVOLIN_I444);
    inEx.interlace = 1;
    inEx.color_space = TERVOLIN_BT601;
    ASSERT_EQ(
        tervolin_compress_query(handle, AsFrameType(inEx), AsFrameType(outEx), nullptr, nullptr),
        TERVOLIN_OK);
    EXPECT_EQ(outEx.format, TERVOLIN_EXTENDED);
    EXPECT_EQ(outEx.version, 1);
    EXPECT_EQ(outEx.ex_format, TERVOLIN_COMP_YUV444);
    EXPECT_EQ(outEx.width, 64);
    EXPECT_EQ(outEx.color_space, TERVOLIN_BT601);  // YUV to YUV keeps the source's
    EXPECT_EQ(outEx.range, TERVOLIN_RANGE_LIMITED);
    EXPECT_EQ(outEx.interlace, 1);
}

TEST_F(Interface, CompressQueryRefusals) {
    struct Case {
        const char* what;
        TervolinFrameTypeEx in;
        TervolinFrameTypeEx out;  // format 0: no out argument
        TervolinResult result;
    };
    // The lambda's defaults give a progressive, version 1 type with colour space and range unset,
    // so each case changes only the field it names.
    auto ex = [](int32_t w, int32_t h, int32_t f, uint32_t flags = 0, int32_t cs = 0,
                 int32_t range = 0, int32_t version = 1) {
        TervolinFrameTypeEx t = Extended(w, h, f);
        t.flags = flags;
        t.color_space = cs;
        t.range = range;
        t.version = version;
        return t;
    };
    // The all-zero type is the "no target" marker, read through format 0 in the loop.
    const TervolinFrameTypeEx none = {};
    const Case cases[] = {
        {"RGB source in BT.601", ex(64, 64, TERVOLIN_BGRA, 0, 1), none,
         TERVOLIN_COLOR_SPACE_NOT_SUPPORTED},
        {"RGB source in limited range", ex(64, 64, TERVOLIN_BGRA, 0, 2, 1), none,
         TERVOLIN_RANGE_NOT_SUPPORTED},
        {"target colour space 3", ex(64, 64, TERVOLIN_I420), ex(0, 0, TERVOLIN_COMP_YUV420, 0, 3),
         TERVOLIN_COLOR_SPACE_NOT_SUPPORTED},
        {"YUV to YUV in another range", ex(64, 64, TERVOLIN_I420),
         ex(0, 0, TERVOLIN_COMP_YUV420, 0, 0, 2), TERVOLIN_INVALID_FORMAT},
        {"another size", ex(1920, 1080, TERVOLIN_I420), ex(1280, 720, TERVOLIN_COMP_YUV420),
         TERVOLIN_INVALID_FORMAT},
        {"flip of a planar source", ex(64, 64, TERVOLIN_I420, 1), none,
         TERVOLIN_FLIP_NOT_SUPPORTED},
        {"flip on the target", ex(64, 64, TERVOLIN_I420), ex(0, 0, TERVOLIN_ANY, 1),
         TERVOLIN_FLIP_NOT_SUPPORTED},
        {"16-bit limit", ex(64, 64, TERVOLIN_Y8, 2), none, TERVOLIN_16U_MAX_32768_NOT_SUPPORTED},
        {"source version 2", ex(64, 64, TERVOLIN_I420, 0, 0, 0, 2), none,
         TERVOLIN_INVALID_EX_FORMAT_VERSION},
        {"target version 0", ex(64, 64, TERVOLIN_I420), ex(0, 0, TERVOLIN_ANY, 0, 0, 0, 0),
         TERVOLIN_INVALID_EX_FORMAT_VERSION},
        {"width 0", ex(0, 64, TERVOLIN_I420), none, TERVOLIN_INVALID_FORMAT},
        {"negative width", ex(-64, 64, TERVOLIN_I420), none, TERVOLIN_INVALID_FORMAT},
        {"negative target height", ex(64, 64, TERVOLIN_I420), ex(0, -64, TERVOLIN_ANY),
         TERVOLIN_INVALID_FORMAT},
        {"width 3", ex(3, 64, TERVOLIN_Y8), none, TERVOLIN_INVALID_FORMAT},
        {"odd 4:2:0 width", ex(66 + 1, 64, TERVOLIN_I420), none, TERVOLIN_INVALID_FORMAT},
        {"no route", ex(64, 64, TERVOLIN_V210), none, TERVOLIN_INVALID_FORMAT},
        {"unknown format", ex(64, 64, 51), none, TERVOLIN_INVALID_FORMAT},
        {"planes beyond int32", ex(50000, 50000, TERVOLIN_I444), none, TERVOLIN_INVALID_FORMAT},
    };
    for (const Case& c : cases) {
        TervolinFrameTypeEx out = c.out;
        const bool hasOut = c.out.format != 0;
        EXPECT_EQ(tervolin_compress_query(handle, AsFrameType(c.in),
                                          hasOut ? AsFrameType(out) : nullptr, nullptr, nullptr),
                  c.result)
            << c.what;
    }
    // A null source is refused even with every output pointer null.
    EXPECT_EQ(tervolin_compress_query(handle, nullptr, nullptr, nullptr, nullptr),
              TERVOLIN_INVALID_ARGUMENT);
}

TEST_F(Interface, DecompressQuery) {
    const std::vector<uint8_t> header = StreamHeaderBytes(TERVOLIN_COMP_YUV420, 64, 60);
    TervolinFrameType out = {0, 0, 0};
    TervolinFrameType info = {0, 0, 0};
    // A target of format 0 resolves to the stream's default counterpart, YV12 for COMP_YUV420;
    // info reports the compressed format and size read from the header.
    ASSERT_EQ(tervolin_decompress_query(handle, header.data(), 32, &out, &info), TERVOLIN_OK);
    EXPECT_EQ(out.format, TERVOLIN_YV12);  // the default counterpart
    EXPECT_EQ(out.width, 64);
    EXPECT_EQ(info.format, TERVOLIN_COMP_YUV420);
    EXPECT_EQ(info.height, 60);

    // One byte short of the 32-byte header is a malformed stream, not an argument error.
    EXPECT_EQ(tervolin_decompress_query(handle, header.data(), 31, nullptr, nullptr),
              TERVOLIN_INVALID_COMPRESSED_FORMAT);
    EXPECT_EQ(tervolin_decompress_query(handle, nullptr, 32, nullptr, nullptr),
              TERVOLIN_INVALID_ARGUMENT);

    // info is checked before out.
    TervolinFrameTypeEx badInfo = Extended(0, 0, 0);
    // Version 0 on info and 5 on out are both outside the accepted version 1; the expected code is
    // the same whichever one is found.
    badInfo.version = 0;
    TervolinFrameTypeEx badOut = Extended(0, 0, 0);
    badOut.version = 5;
    EXPECT_EQ(tervolin_decompress_query(handle, header.data(), 32, AsFrameType(badOut),
                                        AsFrameType(badInfo)),
              TERVOLIN_INVALID_EX_FORMAT_VERSION);

    // An interlaced stream reports interlace 3, whatever out asked for.
    const std::vector<uint8_t> interlaced =
        StreamHeaderBytes(TERVOLIN_COMP_YUV420, 64, 64, 0x220002);
    // Flags 0x220002 differ from the default 0x220000 only in bit 1, which marks the stream
    // interlaced; the progressive request still gets interlace 3 back.
    TervolinFrameTypeEx progressive = Extended(0, 0, TERVOLIN_I420);
    ASSERT_EQ(
        tervolin_decompress_query(handle, interlaced.data(), 32, AsFrameType(progressive), nullptr),
        TERVOLIN_OK);
    EXPECT_EQ(progressive.interlace, 3);
    EXPECT_EQ(progressive.range, TERVOLIN_RANGE_LIMITED);

    struct Case {
        const char* what;
        std::vector<uint8_t> header;
        int32_t outFormat;
        TervolinResult result;
    };
    // Both headers are copies of the valid one with a single change: byte 28 zeroed, or the flags
    // digit 0x200000 raised to 0x300000.
    std::vector<uint8_t> sliceZero = header;
    sliceZero[28] = 0;
    std::vector<uint8_t> entropy3 = StreamHeaderBytes(TERVOLIN_COMP_YUV420, 64, 60, 0x320000);
    // A COMP_YUV420 stream has no route to BGRA. A BT.601 stream is accepted for a YUV output such
    // as I444, unlike the RGB outputs.
    const Case cases[] = {
        {"no route to the output", header, TERVOLIN_BGRA, TERVOLIN_INVALID_FORMAT},
        {"width 0", StreamHeaderBytes(TERVOLIN_COMP_YUV420, 0, 60), 0, TERVOLIN_INVALID_FORMAT},
        {"slice height 0", sliceZero, 0, TERVOLIN_INVALID_COMPRESSED_FORMAT},
        {"entropy mode 3", entropy3, 0, TERVOLIN_INVALID_COMPRESSED_FORMAT},
        {"BT.601 stream to YUV", StreamHeaderBytes(TERVOLIN_COMP_YUV444, 64, 60, 0x220000, 1),
         TERVOLIN_I444, TERVOLIN_OK},
    };
    for (const Case& c : cases) {
        // outFormat 0 asks for the default counterpart, so only the header decides the refusal.
        TervolinFrameType o = {0, 0, c.outFormat};
        EXPECT_EQ(tervolin_decompress_query(handle, c.header.data(), 32, &o, nullptr), c.result)
            << c.what;
    }
}

TEST_F(Interface, InitPlanesAndCheckDataFormat) {
    const TervolinFrameType yv12 = {1920, 1080, TERVOLIN_YV12};
    TervolinPlanes planes;
    // Filling every byte with 0xAB means the check below also proves the call writes every field,
    // including the unused fourth plane, which gets a null pointer and zero pitch and size.
    std::memset(&planes, 0xAB, sizeof planes);
    ASSERT_EQ(tervolin_init_planes_common(handle, &yv12, &planes, nullptr), TERVOLIN_OK);
    const int32_t pitches[] = {1920, 960, 960, 0};
    // For 1920x1080 YV12: luma is 1920 wide by 1080 rows, and each chroma plane is 960 by 540, so
    // 518400 bytes.
    const int32_t sizes[] = {1920 * 1080, 960 * 540, 960 * 540, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(planes.plane[i].data, nullptr);
        EXPECT_EQ(planes.plane[i].pitch, pitches[i]);
        EXPECT_EQ(planes.plane[i].size, sizes[i]);
    }

    const TervolinFrameType small = {64, 32, TERVOLIN_I420};
    // 64 * 32 * 3 / 2 = 3072 bytes, exactly 2048 of luma plus two 512-byte chroma planes; with
    // this buffer, init_planes_common points the planes into it.
    std::vector<uint8_t> buffer(64 * 32 * 3 / 2);
    ASSERT_EQ(tervolin_init_planes_common(handle, &small, &planes, buffer.data()), TERVOLIN_OK);
    EXPECT_EQ(tervolin_check_data_format(handle, &small, &planes), TERVOLIN_OK);
    TervolinPlanes shortPlane = planes;
    // One byte short on the last chroma plane is enough for check_data_format to refuse the frame.
    shortPlane.plane[2].size -= 1;
    EXPECT_EQ(tervolin_check_data_format(handle, &small, &shortPlane), TERVOLIN_INVALID_FRAME_DATA);
    TervolinPlanes nullPlane = planes;
    // A null pointer in one plane is refused even though its size still matches.
    nullPlane.plane[1].data = nullptr;
    EXPECT_EQ(tervolin_check_data_format(handle, &small, &nullPlane), TERVOLIN_INVALID_FRAME_DATA);

    const TervolinFrameType noRoute = {64, 32, TERVOLIN_V210};
    // V210 has no route, so both calls refuse it by format before they look at the planes.
    EXPECT_EQ(tervolin_check_data_format(handle, &noRoute, &planes), TERVOLIN_INVALID_FORMAT);
    EXPECT_EQ(tervolin_init_planes_common(handle, &noRoute, &planes, nullptr),
              TERVOLIN_INVALID_FORMAT);
    const TervolinFrameType negative = {-64, 32, TERVOLIN_I420};
    EXPECT_EQ(tervolin_init_planes_common(handle, &negative, &planes, nullptr),
              TERVOLIN_INVALID_FORMAT);
    TervolinFrameTypeEx version2 = Extended(64, 32, TERVOLIN_I420);
    version2.version = 2;
    // Both calls check the extended version; only version 1 is accepted.
    EXPECT_EQ(tervolin_check_data_format(handle, AsFrameType(version2), &planes),
              TERVOLIN_INVALID_EX_FORMAT_VERSION);
    EXPECT_EQ(tervolin_init_planes_common(handle, AsFrameType(version2), &planes, nullptr),
              TERVOLIN_INVALID_EX_FORMAT_VERSION);
    // A null planes pointer to the check, or a null type to init, is an argument error.
    EXPECT_EQ(tervolin_check_data_format(handle, &small, nullptr), TERVOLIN_INVALID_ARGUMENT);
    EXPECT_EQ(tervolin_init_planes_common(handle, nullptr, &planes, nullptr),
              TERVOLIN_INVALID_ARGUMENT);
}

}  // namespace
