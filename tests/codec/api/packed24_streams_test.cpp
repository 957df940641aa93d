// 3-byte packed frames through the exports: colour values observed through
// the planar and greyscale formats, the choice of matrix, and frames the
// library must refuse without losing the stream.
#include <tervolin.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/caller_frame.h"
#include "support/interface_fixture.h"
#include "support/unfit_planes.h"

namespace {

using interface_test::AsFrameType;
using interface_test::CallerFrame;
using interface_test::Extended;
using interface_test::Stream;
using Pixel = std::array<int, 3>;

// 40 pixels a row: heads, kernel steps and tails all occur.
constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 8;

// A frame whose every pixel has the bytes `pixel` (packed formats) or the
// plane samples `pixel` (planar; Y8 takes the first).
CallerFrame Uniform(int32_t format, Pixel pixel) {
    CallerFrame frame(format, kWidth, kHeight, 4, 4, 1);
    const bool packed = frame.geometry.unit == 4;
    for (int32_t p = 0; p < frame.geometry.count; ++p)
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < frame.geometry.rowBytes[p]; ++x)
                frame.Row(p, y)[x] = static_cast<uint8_t>(packed ? pixel[x % 3] : pixel[p]);
    return frame;
}

// The value every pixel of a decoded frame has; -1 entries when they differ.
Pixel UniformValue(const CallerFrame& frame) {
    const bool packed = frame.geometry.unit == 4;
    Pixel value = {};
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t p = packed || k >= frame.geometry.count ? 0 : k;
        value[k] = packed ? frame.Row(0, 0)[k] : frame.Row(p, 0)[0];
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = packed ? k : 0; x < frame.geometry.rowBytes[p]; x += packed ? 3 : 1)
                if (frame.Row(p, y)[x] != value[k]) value[k] = -1;
    }
    if (frame.geometry.count == 1 && !packed) value[1] = value[2] = 0;
    return value;
}

class Packed24Streams : public interface_test::OpenInstance {
protected:
    // Compresses a uniform frame of `format` to `target` with the colour
    // space and range given to the target (and to a YUV source, which must
    // match it).
    Stream Compress(int32_t format, Pixel pixel, int32_t target, int32_t colorSpace,
                    int32_t range) {
        TervolinFrameTypeEx in = Extended(kWidth, kHeight, format);
        if (format == TERVOLIN_I444 || format == TERVOLIN_Y8) {
            in.color_space = colorSpace;
            in.range = range;
        }
        TervolinFrameTypeEx out = Extended(kWidth, kHeight, target);
        out.color_space = colorSpace;
        out.range = range;
        return CompressOneFrame(in, out, Uniform(format, pixel).planes);
    }

    // Decodes a stream into `format`, colour space and range from its header.
    Pixel Decompress(const Stream& s, int32_t format) {
        TervolinFrameType out = {0, 0, format};
        CallerFrame frame(format, kWidth, kHeight, 0, 0, 2);
        EXPECT_EQ(tervolin_decompress_begin(handle, s.header.data(),
                                            static_cast<int32_t>(s.header.size()), &out, nullptr),
                  TERVOLIN_OK);
        EXPECT_EQ(tervolin_decompress(handle, s.frame.data(), static_cast<int32_t>(s.frame.size()),
                                      &frame.planes),
                  TERVOLIN_OK);
        EXPECT_EQ(tervolin_decompress_end(handle), TERVOLIN_OK);
        return UniformValue(frame);
    }

    Pixel Transcode(int32_t format, Pixel pixel, int32_t target, int32_t colorSpace, int32_t range,
                    int32_t outFormat) {
        return Decompress(Compress(format, pixel, target, colorSpace, range), outFormat);
    }
};

constexpr int32_t kFull = 2, kLimited = 1;

TEST_F(Packed24Streams, KnownValues) {
    const struct {
        int32_t format;
        Pixel pixel;
        int32_t target, colorSpace, range, outFormat;
        Pixel expected;
    } cases[] = {
        // clang-format off
        // Red in both byte orders, BT.601 full range.
        {TERVOLIN_RGB, {255, 0, 0}, TERVOLIN_COMP_YUV444, 1, kFull, TERVOLIN_I444, {76, 85, 255}},
        {TERVOLIN_BGR, {0, 0, 255}, TERVOLIN_COMP_YUV444, 1, kFull, TERVOLIN_I444, {76, 85, 255}},
        {TERVOLIN_I444, {81, 90, 240}, TERVOLIN_COMP_YUV444, 1, kFull, TERVOLIN_BGR, {13, 14, 239}},
        {TERVOLIN_I444, {81, 90, 240}, TERVOLIN_COMP_YUV444, 1, kFull, TERVOLIN_RGB, {239, 14, 13}},
        // Red to luma with each matrix.
        {TERVOLIN_RGB, {255, 0, 0}, TERVOLIN_COMP_YUV400, 1, kFull, TERVOLIN_Y8, {76, 0, 0}},
        {TERVOLIN_RGB, {255, 0, 0}, TERVOLIN_COMP_YUV400, 2, kFull, TERVOLIN_Y8, {54, 0, 0}},
        {TERVOLIN_RGB, {255, 0, 0}, TERVOLIN_COMP_YUV400, 1, kLimited, TERVOLIN_Y8, {81, 0, 0}},
        {TERVOLIN_BGR, {0, 0, 255}, TERVOLIN_COMP_YUV400, 2, kLimited, TERVOLIN_Y8, {63, 0, 0}},
        // Colour space 0 is BT.709.
        {TERVOLIN_RGB, {255, 0, 0}, TERVOLIN_COMP_YUV444, 0, kFull, TERVOLIN_I444, {54, 99, 255}},
        // Grey from luma: Y itself in full range, expanded in limited range.
        {TERVOLIN_Y8, {77, 0, 0}, TERVOLIN_COMP_YUV400, 1, kFull, TERVOLIN_RGB, {77, 77, 77}},
        {TERVOLIN_Y8, {16, 0, 0}, TERVOLIN_COMP_YUV400, 2, kLimited, TERVOLIN_RGB, {0, 0, 0}},
        {TERVOLIN_Y8, {128, 0, 0}, TERVOLIN_COMP_YUV400, 2, kLimited, TERVOLIN_BGR, {130, 130, 130}},
        {TERVOLIN_Y8, {235, 0, 0}, TERVOLIN_COMP_YUV400, 1, kLimited, TERVOLIN_RGB, {255, 255, 255}},
        // Luma with neutral chroma.
        {TERVOLIN_Y8, {77, 0, 0}, TERVOLIN_COMP_YUV400, 2, kLimited, TERVOLIN_V308, {128, 77, 128}},
        // Packed YUV keeps its bytes; V308 luma is byte 1.
        {TERVOLIN_V308, {10, 20, 30}, TERVOLIN_COMP_YUV444, 2, kLimited, TERVOLIN_I444, {20, 30, 10}},
        {TERVOLIN_V308, {10, 20, 30}, TERVOLIN_COMP_YUV400, 2, kLimited, TERVOLIN_Y8, {20, 0, 0}},
        // RGB decoded as BGR swaps the bytes.
        {TERVOLIN_RGB, {1, 2, 3}, TERVOLIN_COMP_RGB, 2, kFull, TERVOLIN_BGR, {3, 2, 1}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << tervolin_get_string(1, c.format) << " to "
                     << tervolin_get_string(1, c.target) << " colour space " << c.colorSpace
                     << " range " << c.range << " as " << tervolin_get_string(1, c.outFormat));
        EXPECT_EQ(Transcode(c.format, c.pixel, c.target, c.colorSpace, c.range, c.outFormat),
                  c.expected);
    }
}

// A stream decodes with its own header's matrix, whatever the instance was
// last configured with.
TEST_F(Packed24Streams, DecodeUsesTheStreamsMatrix) {
    const Stream s = Compress(TERVOLIN_I444, {81, 90, 240}, TERVOLIN_COMP_YUV444, 1, kFull);
    TervolinFrameTypeEx in = Extended(kWidth, kHeight, TERVOLIN_RGB);
    TervolinFrameTypeEx out = Extended(kWidth, kHeight, TERVOLIN_COMP_YUV444);
    out.color_space = 2;
    out.range = kLimited;
    ASSERT_EQ(tervolin_compress_query(handle, AsFrameType(in), AsFrameType(out), nullptr, nullptr),
              TERVOLIN_OK);
    EXPECT_EQ(Decompress(s, TERVOLIN_BGR), (Pixel{13, 14, 239}));
}

TEST_F(Packed24Streams, RefusedFrameTypes) {
    const struct {
        int32_t width, height;
        uint32_t flags;
        int32_t colorSpace, range;
        TervolinResult expected;
    } cases[] = {
        {3, 8, 0, 0, 0, TERVOLIN_INVALID_FORMAT},
        {8, 3, 0, 0, 0, TERVOLIN_INVALID_FORMAT},
        {8, 8, 2, 0, 0, TERVOLIN_16U_MAX_32768_NOT_SUPPORTED},
        {8, 8, 0, 1, 0, TERVOLIN_COLOR_SPACE_NOT_SUPPORTED},  // an RGB source is not BT.601
        {8, 8, 0, 0, 1, TERVOLIN_RANGE_NOT_SUPPORTED},        // nor limited range
        {8, 8, 1, 0, 0, TERVOLIN_OK},                         // flip is accepted
    };
    for (const int32_t format : {TERVOLIN_RGB, TERVOLIN_BGR}) {
        for (const auto& c : cases) {
            TervolinFrameTypeEx in = Extended(c.width, c.height, format);
            in.flags = c.flags;
            in.color_space = c.colorSpace;
            in.range = c.range;
            EXPECT_EQ(tervolin_compress_query(handle, AsFrameType(in), nullptr, nullptr, nullptr),
                      c.expected)
                << format << " " << c.width << "x" << c.height << " flags " << c.flags;
        }
    }
}

// Planes that do not fit fail with -7 and size 0, write nothing, and the
// stream goes on with the next frame; the same holds when decoding.
TEST_F(Packed24Streams, PlanesThatDoNotFit) {
    const CallerFrame good = Uniform(TERVOLIN_BGR, {1, 2, 3});
    const Stream s = Compress(TERVOLIN_BGR, {1, 2, 3}, TERVOLIN_COMP_RGB, 2, kFull);
    CallerFrame decoded = Uniform(TERVOLIN_BGR, {9, 9, 9});
    interface_test::ExpectUnfitPlanesRefused(handle, {kWidth, kHeight, TERVOLIN_BGR}, good,
                                             s.header, s.frame, decoded, good);
}

}  // namespace
