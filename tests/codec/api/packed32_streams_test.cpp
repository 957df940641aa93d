// 4-byte packed frames through the exports: decodes into other layouts of the
// same compressed format, the stream header, the frame types and planes the
// library refuses, and streams whose frames come from buffers of different
// placement.
#include <tervolin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "support/caller_frame.h"
#include "support/interface_fixture.h"
#include "support/unfit_planes.h"

namespace {

using interface_test::AsFrameType;
using interface_test::CallerFrame;
using interface_test::Extended;
using interface_test::Stream;
using Bytes = std::vector<uint8_t>;

// Head, kernel and tail in every row.
constexpr int32_t kWidth = 40;
// Uniform and UniformValue loop over exactly kHeight rows and divide by kWidth, so frames of other
// sizes must not be passed to them.
constexpr int32_t kHeight = 8;

// All 13 four-byte layouts: RGB with padding, RGB with alpha, and YUV with padding or alpha. The
// per-format tests below loop over every one of them.
constexpr int32_t kPacked32[] = {TERVOLIN_BGRX,  TERVOLIN_XRGB, TERVOLIN_RGBX, TERVOLIN_XBGR,
                                 TERVOLIN_BGRA,  TERVOLIN_ARGB, TERVOLIN_RGBA, TERVOLIN_ABGR,
                                 TERVOLIN_V408X, TERVOLIN_VUYX, TERVOLIN_AYUV, TERVOLIN_V408A,
                                 TERVOLIN_VUYA};

// A frame whose every pixel has the bytes `pixel` (packed formats: 3 or 4
// bytes) or the plane samples `pixel` (planar).
CallerFrame Uniform(int32_t format, const Bytes& pixel) {
    CallerFrame frame(format, kWidth, kHeight, 4, 4, 1);
    // A frame with one plane is treated as packed, and byte x of each row gets pixel[x %
    // pixel.size()]. A 4-byte pixel repeats every 4 bytes and a 3-byte pixel every 3. Y8 also has
    // one plane, so {77} fills every byte with 77, the same result a planar fill would give. A
    // planar frame fills all of plane p with pixel[p].
    const bool packed = frame.geometry.count == 1;
    for (int32_t p = 0; p < frame.geometry.count; ++p)
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < frame.geometry.rowBytes[p]; ++x)
                frame.Row(p, y)[x] = packed ? pixel[x % pixel.size()] : pixel[p];
    return frame;
}

// The bytes of the first pixel (packed) or its samples (planar), when every
// pixel of the frame has them; else empty.
Bytes UniformValue(const CallerFrame& frame) {
    const bool packed = frame.geometry.count == 1;
    // For a packed frame, the pixel size is the row bytes divided by kWidth. For example, 160/40 =
    // 4 for BGRX, 120/40 = 3 for RGB and 40/40 = 1 for Y8. A planar frame takes one sample per
    // plane.
    const size_t size =
        packed ? static_cast<size_t>(frame.geometry.rowBytes[0] / kWidth) : frame.geometry.count;
    Bytes value(size);
    // The reference value is the first pixel of row 0, or the first sample of each plane.
    for (size_t k = 0; k < size; ++k)
        value[k] = packed ? frame.Row(0, 0)[k] : frame.Row(static_cast<int32_t>(k), 0)[0];
    // If any byte in any row differs from the reference, the function returns an empty vector.
    // That empty vector then fails the comparison with the expected bytes, instead of passing on a
    // partial match.
    for (int32_t p = 0; p < frame.geometry.count; ++p)
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < frame.geometry.rowBytes[p]; ++x)
                if (frame.Row(p, y)[x] != (packed ? value[x % size] : value[p])) return {};
    return value;
}

// Colour space and range of a frame type; 0 leaves the library's default.
struct Matrix {
    int32_t colorSpace, range;
};
// MatrixSelection shows that kDefault resolves to BT.709 with limited range: red gives luma 63,
// the same as k709Limited.
constexpr Matrix kDefault{0, 0};
// Colour space 1 is BT.601 and 2 is BT.709; range 2 is full and 1 is limited, as MatrixSelection
// bears out through the luma of red.
constexpr Matrix k601Full{1, 2}, k709Full{2, 2}, k601Limited{1, 1}, k709Limited{2, 1};
// RoundTripsThroughTheMatrices indexes this array in this order, together with a tolerance array
// of the same length.
constexpr Matrix kMatrices[] = {k601Full, k709Full, k601Limited, k709Limited};

// Only these five source formats get the matrix set on the input type. An RGB source given colour
// space 1 or range 1 is refused, as MatrixSelection shows, so setting the matrix on every source
// would make the BT.601 and limited cases fail at begin.
bool IsYuvSource(int32_t format) {
    switch (format) {
        case TERVOLIN_I444:
        case TERVOLIN_Y8:
        case TERVOLIN_AYUV:
        case TERVOLIN_V408X:
        case TERVOLIN_VUYX:
            return true;
        default:
            return false;
    }
}

// Adds helpers for a stream of one frame to the OpenInstance fixture, whose handle and
// CompressOneFrame the tests use directly.
class Packed32Streams : public interface_test::OpenInstance {
protected:
    // Compresses `frame` of `format` to `target` with the given colour space
    // and range on the target (and on a YUV source, which must match it).
    Stream Compress(const CallerFrame& frame, int32_t format, int32_t target,
                    Matrix matrix = kDefault) {
        TervolinFrameTypeEx in = Extended(kWidth, kHeight, format);
        TervolinFrameTypeEx out = Extended(kWidth, kHeight, target);
        // With kDefault, both fields stay 0 on the source and the target alike, so the library
        // picks the matrix.
        if (IsYuvSource(format)) {
            in.color_space = matrix.colorSpace;
            in.range = matrix.range;
        }
        out.color_space = matrix.colorSpace;
        out.range = matrix.range;
        return CompressOneFrame(in, out, frame.planes);
    }

    // Decodes into `format` (ANY: the default, which `resolved` receives).
    Bytes Decompress(const Stream& s, int32_t format, int32_t* resolved = nullptr) {
        // Width and height are left 0 and only the format is given. When the format is
        // TERVOLIN_ANY, decompress_begin writes the chosen layout back into out.format, as
        // DefaultLayouts relies on.
        TervolinFrameType out = {0, 0, format};
        EXPECT_EQ(tervolin_decompress_begin(handle, s.header.data(),
                                            static_cast<int32_t>(s.header.size()), &out, nullptr),
                  TERVOLIN_OK);
        if (resolved) *resolved = out.format;
        // The frame is allocated only after begin, for the resolved format, so a request for ANY
        // decodes into the layout the library picked.
        CallerFrame frame(out.format, kWidth, kHeight, 0, 0, 2);
        EXPECT_EQ(tervolin_decompress(handle, s.frame.data(), static_cast<int32_t>(s.frame.size()),
                                      &frame.planes),
                  TERVOLIN_OK);
        // Each call ends its stream, so the next case can begin a new one on the same handle.
        EXPECT_EQ(tervolin_decompress_end(handle), TERVOLIN_OK);
        return UniformValue(frame);
    }
};

// Each case compresses one uniform frame and decodes it into another layout of the same compressed
// format. Padding bytes come back as 255, whatever the source held (77 or 9 here), while alpha
// bytes are kept. For example, BGRX {10, 200, 30, 77} decodes as RGBX to {30, 200, 10, 255}.
TEST_F(Packed32Streams, DecodesIntoOtherLayouts) {
    const struct {
        int32_t format;
        Bytes pixel;
        int32_t target, outFormat;
        Bytes expected;
    } cases[] = {
        // B 10, G 200, R 30 in every RGB layout.
        {TERVOLIN_BGRX, {10, 200, 30, 77}, TERVOLIN_COMP_RGB, TERVOLIN_BGRX, {10, 200, 30, 255}},
        {TERVOLIN_BGRX, {10, 200, 30, 77}, TERVOLIN_COMP_RGB, TERVOLIN_RGBX, {30, 200, 10, 255}},
        {TERVOLIN_BGRX, {10, 200, 30, 77}, TERVOLIN_COMP_RGB, TERVOLIN_XRGB, {255, 30, 200, 10}},
        {TERVOLIN_BGRX, {10, 200, 30, 77}, TERVOLIN_COMP_RGB, TERVOLIN_XBGR, {255, 10, 200, 30}},
        {TERVOLIN_BGRX, {10, 200, 30, 77}, TERVOLIN_COMP_RGB, TERVOLIN_RGB, {30, 200, 10}},
        {TERVOLIN_BGRX, {10, 200, 30, 77}, TERVOLIN_COMP_RGB, TERVOLIN_BGR, {10, 200, 30}},
        {TERVOLIN_RGB, {30, 200, 10}, TERVOLIN_COMP_RGB, TERVOLIN_XBGR, {255, 10, 200, 30}},
        {TERVOLIN_BGRA, {10, 200, 30, 77}, TERVOLIN_COMP_RGBA, TERVOLIN_ARGB, {77, 30, 200, 10}},
        {TERVOLIN_BGRA, {10, 200, 30, 77}, TERVOLIN_COMP_RGBA, TERVOLIN_RGBA, {30, 200, 10, 77}},
        {TERVOLIN_BGRA, {10, 200, 30, 77}, TERVOLIN_COMP_RGBA, TERVOLIN_ABGR, {77, 10, 200, 30}},
        // Y 22, U 33, V 44, A 11 in every YUVA layout.
        {TERVOLIN_AYUV,
         {0x11, 0x22, 0x33, 0x44},
         TERVOLIN_COMP_YUV444A,
         TERVOLIN_VUYA,
         {0x44, 0x33, 0x22, 0x11}},
        {TERVOLIN_AYUV,
         {0x11, 0x22, 0x33, 0x44},
         TERVOLIN_COMP_YUV444A,
         TERVOLIN_V408A,
         {0x33, 0x22, 0x44, 0x11}},
        // Y 50, U 100, V 200 in the YUV layouts and planes.
        {TERVOLIN_V408X, {100, 50, 200, 9}, TERVOLIN_COMP_YUV444, TERVOLIN_I444, {50, 100, 200}},
        {TERVOLIN_V408X,
         {100, 50, 200, 9},
         TERVOLIN_COMP_YUV444,
         TERVOLIN_VUYX,
         {200, 100, 50, 255}},
        {TERVOLIN_VUYX, {200, 100, 50, 9}, TERVOLIN_COMP_YUV444, TERVOLIN_V308, {200, 50, 100}},
        {TERVOLIN_I444, {50, 100, 200}, TERVOLIN_COMP_YUV444, TERVOLIN_V408X, {100, 50, 200, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << tervolin_get_string(1, c.format) << " as "
                                          << tervolin_get_string(1, c.outFormat));
        // Compress uses kDefault here, so only the byte order is tested, not the colour
        // conversion.
        EXPECT_EQ(Decompress(Compress(Uniform(c.format, c.pixel), c.format, c.target), c.outFormat),
                  c.expected);
    }
}

// The target is TERVOLIN_ANY, so the library picks the compressed format. Decoding with ANY then
// reports the default layout: XRGB gives BGRX, ABGR gives BGRA and VUYA gives AYUV.
TEST_F(Packed32Streams, DefaultLayouts) {
    const struct {
        int32_t format;
        Bytes pixel;
        int32_t target, defaultFormat;
    } cases[] = {
        {TERVOLIN_XRGB, {9, 1, 2, 3}, TERVOLIN_COMP_RGB, TERVOLIN_BGRX},
        {TERVOLIN_ABGR, {4, 1, 2, 3}, TERVOLIN_COMP_RGBA, TERVOLIN_BGRA},
        {TERVOLIN_VUYA, {1, 2, 3, 4}, TERVOLIN_COMP_YUV444A, TERVOLIN_AYUV},
    };
    for (const auto& c : cases) {
        const Stream s = Compress(Uniform(c.format, c.pixel), c.format, TERVOLIN_ANY);
        int32_t resolved = 0;
        Decompress(s, TERVOLIN_ANY, &resolved);
        EXPECT_EQ(resolved, c.defaultFormat);
        // TERVOLIN_DEFAULT_COUNTERPART_FORMAT works in place: the 4-byte int holds a format on
        // input and receives that format's counterpart. Passing the source format yields the
        // compressed format the stream used. Passing that compressed format yields the default
        // uncompressed layout.
        int32_t compressed = c.format;
        EXPECT_EQ(tervolin_get_param(handle, TERVOLIN_DEFAULT_COUNTERPART_FORMAT, &compressed, 4),
                  TERVOLIN_OK);
        EXPECT_EQ(compressed, c.target);
        int32_t counterpart = c.target;
        EXPECT_EQ(tervolin_get_param(handle, TERVOLIN_DEFAULT_COUNTERPART_FORMAT, &counterpart, 4),
                  TERVOLIN_OK);
        EXPECT_EQ(counterpart, c.defaultFormat);
    }
}

// Compares the whole 32-byte header of a 1920x1080 BGRA stream to COMP_RGBA, byte by byte, along
// with the worst-case frame size. Any change to the header layout or to the size bound fails here.
TEST_F(Packed32Streams, HeaderOf1080pBGRA) {
    const TervolinFrameType in = {1920, 1080, TERVOLIN_BGRA};
    TervolinFrameType out = {0, 0, TERVOLIN_COMP_RGBA};
    const void* header = nullptr;
    int32_t headerSize = 0, maxFrameSize = 0;
    // The header is read through the returned pointer while the stream is still open, before
    // compress_end.
    ASSERT_EQ(tervolin_compress_begin(handle, &in, &out, &header, &headerSize, &maxFrameSize),
              TERVOLIN_OK);
    const Bytes expected = {'T',  'R',  'V',  'N',  0x20, 0x00, 0x00, 0x00, 0x07, 0x66, 0x0C,
                            0x02, 0x00, 0x00, 0x22, 0x00, 0x80, 0x07, 0x00, 0x00, 0x38, 0x04,
                            0x00, 0x00, 0x80, 0x07, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x00};
    ASSERT_EQ(headerSize, 32);
    EXPECT_EQ(Bytes(static_cast<const uint8_t*>(header), static_cast<const uint8_t*>(header) + 32),
              expected);
    EXPECT_EQ(maxFrameSize, 8556544);
    EXPECT_EQ(tervolin_compress_end(handle), TERVOLIN_OK);
}

// The query refuses pairs whose alpha does not match with INVALID_FORMAT. A source with alpha
// needs a target with alpha, and a padded or 3-byte source needs a target without it.
TEST_F(Packed32Streams, RefusedPairs) {
    const struct {
        int32_t format, target;
    } pairs[] = {
        {TERVOLIN_BGRA, TERVOLIN_COMP_RGB},    {TERVOLIN_BGRX, TERVOLIN_COMP_RGBA},
        {TERVOLIN_AYUV, TERVOLIN_COMP_YUV444}, {TERVOLIN_VUYX, TERVOLIN_COMP_YUV444A},
        {TERVOLIN_RGB, TERVOLIN_COMP_RGBA},
    };
    for (const auto& p : pairs) {
        const TervolinFrameType in = {kWidth, kHeight, p.format};
        TervolinFrameType out = {0, 0, p.target};
        EXPECT_EQ(tervolin_compress_query(handle, &in, &out, nullptr, nullptr),
                  TERVOLIN_INVALID_FORMAT)
            << p.format << " to " << p.target;
    }
    // A COMP_YUV444 stream does not decode to a layout with alpha, nor a
    // COMP_RGBA stream to one without.
    const Stream yuv =
        Compress(Uniform(TERVOLIN_V408X, {1, 2, 3, 4}), TERVOLIN_V408X, TERVOLIN_COMP_YUV444);
    const Stream rgba =
        Compress(Uniform(TERVOLIN_BGRA, {1, 2, 3, 4}), TERVOLIN_BGRA, TERVOLIN_COMP_RGBA);
    const struct {
        const Stream* stream;
        int32_t format;
    } decodes[] = {{&yuv, TERVOLIN_VUYA},
                   {&yuv, TERVOLIN_AYUV},
                   {&rgba, TERVOLIN_BGRX},
                   {&rgba, TERVOLIN_RGB}};
    for (const auto& d : decodes) {
        TervolinFrameType out = {0, 0, d.format};
        // decompress_query needs only the header, and 32 is the header size checked in
        // HeaderOf1080pBGRA.
        EXPECT_EQ(tervolin_decompress_query(handle, d.stream->header.data(), 32, &out, nullptr),
                  TERVOLIN_INVALID_FORMAT)
            << d.format;
    }
}

// For each layout, flip support is reported as 1. A 10x6 frame gets a single plane with pitch 40
// (10 pixels of 4 bytes) and size 240 (40 times 6), and planes 1 to 3 have size 0.
TEST_F(Packed32Streams, FrameTypesAndLayoutOfEveryFormat) {
    for (const int32_t format : kPacked32) {
        SCOPED_TRACE(tervolin_get_string(1, format));
        // SUPPORTS_FLIP is also queried in place: the int carries the format in and the answer
        // out.
        int32_t flip = format;
        EXPECT_EQ(tervolin_get_param(handle, TERVOLIN_SUPPORTS_FLIP, &flip, 4), TERVOLIN_OK);
        EXPECT_EQ(flip, 1);

        const TervolinFrameType type = {10, 6, format};
        TervolinPlanes planes{};
        EXPECT_EQ(tervolin_init_planes_common(handle, &type, &planes, nullptr), TERVOLIN_OK);
        EXPECT_EQ(planes.plane[0].pitch, 40);
        EXPECT_EQ(planes.plane[0].size, 240);
        for (int p = 1; p < 4; ++p)
            EXPECT_EQ(planes.plane[p].size, 0);

        const struct {
            int32_t width, height;
            int32_t flags;
            TervolinResult expected;
        } types[] = {
            {3, 8, 0, TERVOLIN_INVALID_FORMAT},
            {8, 3, 0, TERVOLIN_INVALID_FORMAT},
            {8, 8, 2, TERVOLIN_16U_MAX_32768_NOT_SUPPORTED},
            {8, 8, 1, TERVOLIN_OK},
            {4, 4, 0, TERVOLIN_OK},
        };
        // Width or height 3 is refused while 4x4 passes. Flag 2 (16-bit max 32768) is refused for
        // these 8-bit layouts, and flag 1 (flip) is accepted.
        for (const auto& t : types) {
            TervolinFrameTypeEx in = Extended(t.width, t.height, format);
            in.flags = t.flags;
            EXPECT_EQ(tervolin_compress_query(handle, AsFrameType(in), nullptr, nullptr, nullptr),
                      t.expected)
                << t.width << "x" << t.height << " flags " << t.flags;
        }
    }
}

// Planes that do not fit fail with -7 and size 0, write nothing, and the
// stream goes on with the next frame; the same holds when decoding.
TEST_F(Packed32Streams, PlanesThatDoNotFit) {
    for (const int32_t format : kPacked32) {
        SCOPED_TRACE(tervolin_get_string(1, format));
        // The same 1, 2, 3, 4 pattern is used for every layout. It is compressed with
        // TERVOLIN_ANY, so each layout goes to its default compressed format.
        const CallerFrame good = Uniform(format, {1, 2, 3, 4});
        const Stream s = Compress(good, format, TERVOLIN_ANY);
        // The decode target starts filled with 9, so any byte written by a refused call would
        // show.
        CallerFrame decoded = Uniform(format, {9, 9, 9, 9});
        CallerFrame expected = Uniform(format, {1, 2, 3, 4});
        // Decoding writes padding bytes as 255, so the expected frame gets 255 in the filler bytes
        // of the format instead of the source's pattern.
        expected.SetFiller(format, 255);
        interface_test::ExpectUnfitPlanesRefused(handle, {kWidth, kHeight, format}, good, s.header,
                                                 s.frame, decoded, expected);
    }
}

// One stream whose frames come, frame by frame, from buffers whose rows lie
// at different phases and pitches (and so split differently between scalar
// code and kernels) compresses every frame to the same bytes, and decodes
// into such buffers alternately.
TEST_F(Packed32Streams, OneStreamFromBuffersOfDifferentPlacement) {
    // Odd sizes: 101 pixels leave a remainder after any power-of-two step.
    const int32_t width = 101, height = 30;
    // The three buffers differ only in their placement arguments (0 and 4, 68 and 8, 4 and 12).
    // Every compressed frame must equal the first, so the pixel content counts and the placement
    // must not.
    const CallerFrame frames[] = {CallerFrame(TERVOLIN_BGRA, width, height, 0, 4, 3),
                                  CallerFrame(TERVOLIN_BGRA, width, height, 68, 8, 3),
                                  CallerFrame(TERVOLIN_BGRA, width, height, 4, 12, 3)};
    const TervolinFrameType in = {width, height, TERVOLIN_BGRA};
    const void* header = nullptr;
    int32_t maxFrameSize = 0;
    // The header size is not requested. The 32 header bytes are copied at once, so decoding after
    // compress_end uses its own copy.
    ASSERT_EQ(tervolin_compress_begin(handle, &in, nullptr, &header, nullptr, &maxFrameSize), 0);
    const Bytes headerCopy(static_cast<const uint8_t*>(header),
                           static_cast<const uint8_t*>(header) + 32);
    Bytes first;
    // Six frames cycle twice through the three buffers. Each output is trimmed to its reported
    // size and must match frame 0 byte for byte.
    for (int f = 0; f < 6; ++f) {
        Bytes out(static_cast<size_t>(maxFrameSize));
        int32_t size = 0;
        ASSERT_EQ(tervolin_compress(handle, &frames[f % 3].planes, out.data(), &size), 0);
        out.resize(static_cast<size_t>(size));
        if (f == 0) first = out;
        EXPECT_EQ(out, first) << "frame " << f;
    }
    ASSERT_EQ(tervolin_compress_end(handle), 0);

    // Decodes in the same layout, always from frame 0's bytes.
    TervolinFrameType same = {0, 0, TERVOLIN_BGRA};
    ASSERT_EQ(tervolin_decompress_begin(handle, headerCopy.data(), 32, &same, nullptr), 0);
    for (int f = 0; f < 6; ++f) {
        // The placement pairs (4 * (f % 3), 4 * (f % 4)) for f = 0 to 5 are (0,0), (4,4), (8,8),
        // (0,12), (4,0) and (8,4), so no two of the six decodes share a placement.
        CallerFrame decoded(TERVOLIN_BGRA, width, height, 4 * (f % 3), 4 * (f % 4), 5);
        ASSERT_EQ(tervolin_decompress(handle, first.data(), static_cast<int32_t>(first.size()),
                                      &decoded.planes),
                  0);
        // Every decode must hold the same rows as frames[0], whatever its own placement.
        EXPECT_TRUE(decoded.SameRows(frames[0])) << "frame " << f;
    }
}

// Random pixels, and every alpha value in every row, come back exactly in
// each RGB layout with alpha.
TEST_F(Packed32Streams, RandomPixelsAndEveryAlphaValue) {
    // With 256 pixels a row, the alpha value x + y covers all 256 values in each row. It wraps
    // through the uint8_t cast when y > 0, for example x = 250 and y = 10 give 4.
    const int32_t width = 256, height = 29;
    std::mt19937 random(11);
    for (const int32_t format : {TERVOLIN_BGRA, TERVOLIN_ARGB, TERVOLIN_RGBA, TERVOLIN_ABGR}) {
        SCOPED_TRACE(tervolin_get_string(1, format));
        // Alpha is byte 3 in BGRA and RGBA, and byte 0 in ARGB and ABGR.
        const int32_t alpha = format == TERVOLIN_BGRA || format == TERVOLIN_RGBA ? 3 : 0;
        CallerFrame frame(format, width, height, 0, 4, 1);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < 4 * width; ++x)
                frame.Row(0, y)[x] = static_cast<uint8_t>(random());
            // Random bytes are written first and alpha overwritten after, so colour bytes stay
            // random while alpha follows the known pattern.
            for (int32_t x = 0; x < width; ++x)
                frame.Row(0, y)[4 * x + alpha] = static_cast<uint8_t>(x + y);
        }
        const TervolinFrameType in = {width, height, format};
        const void* header = nullptr;
        int32_t maxFrameSize = 0, size = 0;
        ASSERT_EQ(tervolin_compress_begin(handle, &in, nullptr, &header, nullptr, &maxFrameSize),
                  0);
        const Bytes headerCopy(static_cast<const uint8_t*>(header),
                               static_cast<const uint8_t*>(header) + 32);
        Bytes out(static_cast<size_t>(maxFrameSize));
        ASSERT_EQ(tervolin_compress(handle, &frame.planes, out.data(), &size), 0);
        ASSERT_EQ(tervolin_compress_end(handle), 0);
        TervolinFrameType same = {0, 0, format};
        ASSERT_EQ(tervolin_decompress_begin(handle, headerCopy.data(), 32, &same, nullptr), 0);
        // Decoded into a buffer with other placement arguments than the source, so SameRows has to
        // compare rows across different layouts in memory.
        CallerFrame decoded(format, width, height, 8, 0, 2);
        ASSERT_EQ(tervolin_decompress(handle, out.data(), size, &decoded.planes), 0);
        EXPECT_TRUE(decoded.SameRows(frame));
        ASSERT_EQ(tervolin_decompress_end(handle), 0);
    }
}

// ---- Colour conversion ----------------------------------------------------

// Uniform frames through a colour matrix, observed losslessly through I444,
// Y8 or AYUV (compressing) or built from them (decompressing).
TEST_F(Packed32Streams, ColourValues) {
    // Each case compresses a uniform frame through a matrix and decodes it into a layout that
    // holds the samples as they are. The byte order decides which input bytes are R, G and B. For
    // example, {16, 128, 240, 51} is R 16, G 128, B 240 in RGBX, giving BT.601 full Y = 0.299*16 +
    // 0.587*128 + 0.114*240 ≈ 107. In XRGB the same bytes are R 128, G 240, B 51, giving Y ≈ 185.
    const struct {
        int32_t format;
        Bytes pixel;
        int32_t target;
        Matrix matrix;
        int32_t outFormat;
        Bytes expected;
    } cases[] = {
        // clang-format off
        // Bytes 16, 128, 240, 51 in each byte order as (Y, U, V).
        {TERVOLIN_RGBX, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k601Full, TERVOLIN_I444, {107, 203, 63}},
        {TERVOLIN_RGBX, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k709Full, TERVOLIN_I444, {112, 197, 67}},
        {TERVOLIN_RGBX, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k601Limited, TERVOLIN_I444, {108, 194, 71}},
        {TERVOLIN_RGBX, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k709Limited, TERVOLIN_I444, {112, 188, 74}},
        {TERVOLIN_XRGB, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k601Full, TERVOLIN_I444, {185, 53, 88}},
        {TERVOLIN_XRGB, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k709Full, TERVOLIN_I444, {203, 47, 81}},
        {TERVOLIN_XRGB, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k601Limited, TERVOLIN_I444, {175, 62, 92}},
        {TERVOLIN_XRGB, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k709Limited, TERVOLIN_I444, {190, 56, 86}},
        {TERVOLIN_BGRX, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k601Full, TERVOLIN_I444, {149, 53, 193}},
        {TERVOLIN_BGRX, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k709Full, TERVOLIN_I444, {144, 59, 189}},
        {TERVOLIN_BGRX, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k601Limited, TERVOLIN_I444, {144, 62, 185}},
        {TERVOLIN_BGRX, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k709Limited, TERVOLIN_I444, {139, 68, 182}},
        {TERVOLIN_XBGR, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k601Full, TERVOLIN_I444, {171, 104, 43}},
        {TERVOLIN_XBGR, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k709Full, TERVOLIN_I444, {192, 94, 39}},
        {TERVOLIN_XBGR, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k601Limited, TERVOLIN_I444, {163, 107, 53}},
        {TERVOLIN_XBGR, {16, 128, 240, 51}, TERVOLIN_COMP_YUV444, k709Limited, TERVOLIN_I444, {181, 98, 50}},
        // Yellow, the least U; a near-black green.
        {TERVOLIN_RGBX, {255, 255, 0, 0}, TERVOLIN_COMP_YUV444, k601Full, TERVOLIN_I444, {226, 1, 149}},
        {TERVOLIN_RGBX, {255, 255, 0, 0}, TERVOLIN_COMP_YUV444, k709Full, TERVOLIN_I444, {237, 1, 140}},
        {TERVOLIN_RGBX, {255, 255, 0, 0}, TERVOLIN_COMP_YUV444, k601Limited, TERVOLIN_I444, {210, 16, 146}},
        {TERVOLIN_RGBX, {255, 255, 0, 0}, TERVOLIN_COMP_YUV444, k709Limited, TERVOLIN_I444, {219, 16, 138}},
        {TERVOLIN_XRGB, {7, 0, 2, 0}, TERVOLIN_COMP_YUV444, k601Full, TERVOLIN_I444, {1, 127, 127}},
        // YUV to B, G, R, X: clamped at both ends.
        {TERVOLIN_I444, {81, 90, 240}, TERVOLIN_COMP_YUV444, k601Full, TERVOLIN_BGRX, {13, 14, 239, 255}},
        {TERVOLIN_I444, {81, 90, 240}, TERVOLIN_COMP_YUV444, k709Full, TERVOLIN_BGRX, {10, 36, 255, 255}},
        {TERVOLIN_I444, {81, 90, 240}, TERVOLIN_COMP_YUV444, k601Limited, TERVOLIN_BGRX, {0, 0, 254, 255}},
        {TERVOLIN_I444, {81, 90, 240}, TERVOLIN_COMP_YUV444, k709Limited, TERVOLIN_BGRX, {0, 24, 255, 255}},
        {TERVOLIN_I444, {128, 128, 255}, TERVOLIN_COMP_YUV444, k601Full, TERVOLIN_XRGB, {255, 255, 37, 128}},
        {TERVOLIN_I444, {128, 128, 255}, TERVOLIN_COMP_YUV444, k709Full, TERVOLIN_RGBX, {255, 68, 128, 255}},
        {TERVOLIN_I444, {0, 128, 127}, TERVOLIN_COMP_YUV444, k601Full, TERVOLIN_XBGR, {255, 0, 1, 0}},
        // Luma only: red with each matrix; grey from Y, stretched in limited range.
        {TERVOLIN_BGRX, {0, 0, 255, 9}, TERVOLIN_COMP_YUV400, k601Full, TERVOLIN_Y8, {76}},
        {TERVOLIN_XRGB, {9, 255, 0, 0}, TERVOLIN_COMP_YUV400, k709Full, TERVOLIN_Y8, {54}},
        {TERVOLIN_RGBX, {255, 0, 0, 9}, TERVOLIN_COMP_YUV400, k601Limited, TERVOLIN_Y8, {81}},
        {TERVOLIN_XBGR, {9, 0, 0, 255}, TERVOLIN_COMP_YUV400, k709Limited, TERVOLIN_Y8, {63}},
        {TERVOLIN_Y8, {77}, TERVOLIN_COMP_YUV400, k601Full, TERVOLIN_BGRX, {77, 77, 77, 255}},
        {TERVOLIN_Y8, {15}, TERVOLIN_COMP_YUV400, k709Limited, TERVOLIN_BGRX, {0, 0, 0, 255}},
        {TERVOLIN_Y8, {17}, TERVOLIN_COMP_YUV400, k601Limited, TERVOLIN_XRGB, {255, 1, 1, 1}},
        {TERVOLIN_Y8, {64}, TERVOLIN_COMP_YUV400, k709Limited, TERVOLIN_RGBX, {56, 56, 56, 255}},
        {TERVOLIN_Y8, {234}, TERVOLIN_COMP_YUV400, k601Limited, TERVOLIN_XBGR, {255, 254, 254, 254}},
        {TERVOLIN_Y8, {236}, TERVOLIN_COMP_YUV400, k709Limited, TERVOLIN_BGRX, {255, 255, 255, 255}},
        {TERVOLIN_Y8, {77}, TERVOLIN_COMP_YUV400, k709Limited, TERVOLIN_VUYX, {128, 128, 77, 255}},
        {TERVOLIN_Y8, {77}, TERVOLIN_COMP_YUV400, k601Full, TERVOLIN_V408X, {128, 77, 128, 255}},
        {TERVOLIN_VUYX, {1, 2, 77, 3}, TERVOLIN_COMP_YUV400, k709Limited, TERVOLIN_Y8, {77}},
        {TERVOLIN_V408X, {1, 77, 2, 3}, TERVOLIN_COMP_YUV400, k709Limited, TERVOLIN_Y8, {77}},
        // Alpha passes through plane 3; AYUV is A, Y, U, V.
        {TERVOLIN_RGBA, {0x10, 0x20, 0x30, 0x40}, TERVOLIN_COMP_YUV444A, k601Full, TERVOLIN_AYUV, {0x40, 29, 139, 119}},
        {TERVOLIN_BGRA, {0x30, 0x20, 0x10, 0x40}, TERVOLIN_COMP_YUV444A, k601Full, TERVOLIN_AYUV, {0x40, 29, 139, 119}},
        {TERVOLIN_AYUV, {0x80, 0x50, 0x5A, 0xF0}, TERVOLIN_COMP_YUV444A, k601Full, TERVOLIN_RGBA, {238, 13, 12, 0x80}},
        {TERVOLIN_AYUV, {0x80, 0x50, 0x5A, 0xF0}, TERVOLIN_COMP_YUV444A, k601Full, TERVOLIN_ARGB, {0x80, 238, 13, 12}},
        {TERVOLIN_AYUV, {0x80, 0x50, 0x5A, 0xF0}, TERVOLIN_COMP_YUV444A, k601Full, TERVOLIN_BGRA, {12, 13, 238, 0x80}},
        {TERVOLIN_AYUV, {0x80, 0x50, 0x5A, 0xF0}, TERVOLIN_COMP_YUV444A, k601Full, TERVOLIN_ABGR, {0x80, 12, 13, 238}},
        // clang-format on
    };
    // Decoded RGB values are clamped. For example, I444 {128, 128, 255} with BT.601 full gives R =
    // 128 + 1.402*127 ≈ 306, which becomes 255. Padding bytes always decode as 255, whatever the
    // input.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << tervolin_get_string(1, c.format) << " to "
                                          << tervolin_get_string(1, c.target) << " colour space "
                                          << c.matrix.colorSpace << " range " << c.matrix.range
                                          << " as " << tervolin_get_string(1, c.outFormat));
        // Only YUV sources get the matrix on the input type, through IsYuvSource, so RGB sources
        // in these cases carry colour space and range only on the target.
        const Stream s = Compress(Uniform(c.format, c.pixel), c.format, c.target, c.matrix);
        EXPECT_EQ(Decompress(s, c.outFormat), c.expected);
    }
}

// Colour space 1 is BT.601, any other BT.709; range 2 is full, any other
// limited: observed in the luma of red. An RGB source takes no other colour
// space or range than BT.709 full.
TEST_F(Packed32Streams, MatrixSelection) {
    // Red in BGRX is bytes 0, 0, 255. Its luma is 76 under BT.601 full, 54 under BT.709 full, 81
    // under BT.601 limited and 63 under BT.709 limited. So {0, 0}, {2, 0} and {2, 1} all give
    // BT.709 limited, and {0, 2} gives BT.709 full.
    const struct {
        Matrix matrix;
        int32_t luma;
    } cases[] = {{{1, 2}, 76}, {{0, 0}, 63}, {{2, 0}, 63},
                 {{0, 2}, 54}, {{2, 1}, 63}, {{1, 1}, 81}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "colour space " << c.matrix.colorSpace << " range " << c.matrix.range);
        const Stream s = Compress(Uniform(TERVOLIN_BGRX, {0, 0, 255, 0}), TERVOLIN_BGRX,
                                  TERVOLIN_COMP_YUV444, c.matrix);
        EXPECT_EQ(Decompress(s, TERVOLIN_I444).at(0), c.luma);
    }
    const struct {
        Matrix source;
        TervolinResult expected;
    } sources[] = {{{1, 0}, TERVOLIN_COLOR_SPACE_NOT_SUPPORTED},
                   {{0, 1}, TERVOLIN_RANGE_NOT_SUPPORTED},
                   {{2, 2}, TERVOLIN_OK}};
    // An XBGR source is RGB. A BT.601 colour space on it fails with COLOR_SPACE_NOT_SUPPORTED and
    // a limited range with RANGE_NOT_SUPPORTED, while colour space 2 with range 2 passes.
    for (const auto& c : sources) {
        TervolinFrameTypeEx in = Extended(kWidth, kHeight, TERVOLIN_XBGR);
        in.color_space = c.source.colorSpace;
        in.range = c.source.range;
        TervolinFrameType out = {0, 0, TERVOLIN_COMP_YUV444};
        EXPECT_EQ(tervolin_compress_query(handle, AsFrameType(in), &out, nullptr, nullptr),
                  c.expected);
    }
}

// A stream decodes with its header's matrix, and a running compression keeps
// its own, whatever the instance is asked in between; a YUV output must
// match a YUV stream's colour space and range.
TEST_F(Packed32Streams, StreamsKeepTheirMatrix) {
    // The stream is encoded as BT.601 full, and then a query for BT.709 limited is made on the
    // same handle. Decoding must still give the BT.601 full value {13, 14, 239}, the one
    // ColourValues lists, and not the BT.709 limited {0, 24, 255}.
    const Stream yuv = Compress(Uniform(TERVOLIN_I444, {81, 90, 240}), TERVOLIN_I444,
                                TERVOLIN_COMP_YUV444, k601Full);
    TervolinFrameTypeEx other = Extended(kWidth, kHeight, TERVOLIN_COMP_YUV444);
    other.color_space = 2;
    other.range = 1;
    const TervolinFrameTypeEx bgrx = Extended(kWidth, kHeight, TERVOLIN_BGRX);
    ASSERT_EQ(
        tervolin_compress_query(handle, AsFrameType(bgrx), AsFrameType(other), nullptr, nullptr),
        TERVOLIN_OK);
    EXPECT_EQ(Decompress(yuv, TERVOLIN_BGRX), (Bytes{13, 14, 239, 255}));

    TervolinFrameTypeEx target = Extended(kWidth, kHeight, TERVOLIN_COMP_YUV444);
    target.color_space = 1;
    target.range = 2;
    const void* header = nullptr;
    int32_t headerSize = 0, maxFrameSize = 0;
    ASSERT_EQ(tervolin_compress_begin(handle, AsFrameType(bgrx), AsFrameType(target), &header,
                                      &headerSize, &maxFrameSize),
              TERVOLIN_OK);
    const CallerFrame red = Uniform(TERVOLIN_BGRX, {0, 0, 255, 0});
    Bytes frames[2];
    // A query with another matrix runs between the two compress calls of the open stream. Both
    // frames of red must still come out identical, so the stream keeps the matrix it began with.
    for (Bytes& out : frames) {
        out.resize(static_cast<size_t>(maxFrameSize));
        int32_t size = 0;
        ASSERT_EQ(tervolin_compress(handle, &red.planes, out.data(), &size), TERVOLIN_OK);
        out.resize(static_cast<size_t>(size));
        ASSERT_EQ(tervolin_compress_query(handle, AsFrameType(bgrx), AsFrameType(other), nullptr,
                                          nullptr),
                  TERVOLIN_OK);
    }
    ASSERT_EQ(tervolin_compress_end(handle), TERVOLIN_OK);
    EXPECT_EQ(frames[0], frames[1]);

    // Decoding the BT.601 full YUV stream to I444 with any other explicit matrix is refused at
    // query time. That includes colour space 0 with range 1, which means BT.709 limited.
    for (const Matrix m : {k709Full, k601Limited, Matrix{0, 1}}) {
        TervolinFrameTypeEx out = Extended(0, 0, TERVOLIN_I444);
        out.color_space = m.colorSpace;
        out.range = m.range;
        EXPECT_EQ(
            tervolin_decompress_query(handle, yuv.header.data(), 32, AsFrameType(out), nullptr),
            TERVOLIN_INVALID_FORMAT)
            << m.colorSpace << " " << m.range;
    }
}

// Random pixels through each matrix and back within the matrix's tolerance,
// and every alpha value exact.
TEST_F(Packed32Streams, RoundTripsThroughTheMatrices) {
    const int32_t width = 256, height = 8;
    std::mt19937 random(5);
    // Alpha in ABGR is byte 0, set to x + y, so every row carries all 256 alpha values.
    CallerFrame frame(TERVOLIN_ABGR, width, height, 0, 4, 1);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < 4 * width; ++x)
            frame.Row(0, y)[x] = static_cast<uint8_t>(random());
        for (int32_t x = 0; x < width; ++x)
            frame.Row(0, y)[4 * x] = static_cast<uint8_t>(x + y);
    }
    // Largest byte difference allowed for each kMatrices entry: 1 for BT.601 full and 2 for the
    // other three.
    const int tolerance[] = {1, 2, 2, 2};
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(::testing::Message() << "matrix " << m);
        TervolinFrameTypeEx in = Extended(width, height, TERVOLIN_ABGR);
        TervolinFrameTypeEx out = Extended(width, height, TERVOLIN_COMP_YUV444A);
        out.color_space = kMatrices[m].colorSpace;
        out.range = kMatrices[m].range;
        const void* header = nullptr;
        int32_t maxFrameSize = 0, size = 0;
        ASSERT_EQ(tervolin_compress_begin(handle, AsFrameType(in), AsFrameType(out), &header,
                                          nullptr, &maxFrameSize),
                  TERVOLIN_OK);
        const Bytes headerCopy(static_cast<const uint8_t*>(header),
                               static_cast<const uint8_t*>(header) + 32);
        Bytes coded(static_cast<size_t>(maxFrameSize));
        ASSERT_EQ(tervolin_compress(handle, &frame.planes, coded.data(), &size), TERVOLIN_OK);
        ASSERT_EQ(tervolin_compress_end(handle), TERVOLIN_OK);
        TervolinFrameType same = {0, 0, TERVOLIN_ABGR};
        ASSERT_EQ(tervolin_decompress_begin(handle, headerCopy.data(), 32, &same, nullptr),
                  TERVOLIN_OK);
        CallerFrame decoded(TERVOLIN_ABGR, width, height, 8, 0, 2);
        ASSERT_EQ(tervolin_decompress(handle, coded.data(), size, &decoded.planes), TERVOLIN_OK);
        ASSERT_EQ(tervolin_decompress_end(handle), TERVOLIN_OK);
        int worst = 0;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < 4 * width; ++x) {
                const int diff = std::abs(decoded.Row(0, y)[x] - frame.Row(0, y)[x]);
                // Alpha bytes must match exactly, while colour bytes only need to stay within the
                // tolerance. worst also takes in the alpha differences, which by then are 0.
                if (x % 4 == 0) {
                    ASSERT_EQ(diff, 0) << "alpha at " << x / 4 << "," << y;
                }
                worst = std::max(worst, diff);
            }
        }
        EXPECT_LE(worst, tolerance[m]);
    }
}

}  // namespace
