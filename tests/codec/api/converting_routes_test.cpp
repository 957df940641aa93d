// Routes that resample or drop chroma, through the exports only, against a
// reference written here from the resampling formulas: the luma plane comes
// back exactly and each chroma plane as the formulas give it, for
// progressive and interlaced frames (each field resampled on its own), with
// the same bytes on 1 and 8 threads. Also the frame sizes, flip requests and
// plane layouts these routes refuse.
#include <tervolin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "support/chroma_reference.h"
#include "support/interface_fixture.h"

namespace {

using chroma_reference::DoubleColumns;
using chroma_reference::DoubleRows;
using chroma_reference::HalveColumns;
using chroma_reference::HalveRows;
using chroma_reference::PerField;
using chroma_reference::Plane;

// ---- Frames in caller memory ----

// A picture as three planes, Y, U, V.
struct Picture {
    // Luma first, then the two chroma planes. The chroma planes share one size, which can differ
    // from the luma plane's.
    Plane y, u, v;
};

// One Mersenne Twister seeded with seed fills Y, then U, then V, each sample being the low byte of
// a 32-bit draw. The same seed always gives the same picture, and the chroma size must be passed
// in because it depends on the format.
Picture RandomPicture(int32_t width, int32_t height, int32_t chromaWidth, int32_t chromaHeight,
                      uint32_t seed) {
    std::mt19937 random(seed);
    Picture p{Plane(width, height), Plane(chromaWidth, chromaHeight),
              Plane(chromaWidth, chromaHeight)};
    for (Plane* plane : {&p.y, &p.u, &p.v})
        for (uint8_t& s : plane->samples)
            s = static_cast<uint8_t>(random());
    return p;
}

// Packed formats keep every sample in one plane of pixel pairs, two bytes per pixel. Frame, Store
// and Load each branch on this.
bool IsPacked(int32_t format) {
    return format == TERVOLIN_YUY2 || format == TERVOLIN_UYVY;
}

// A frame's bytes in the layout of `format` (I444, I420, YUY2 or UYVY), with
// tight pitches.
struct Frame {
    // The planes start zero-filled. A packed frame gets one plane with 2*w bytes per row. A planar
    // frame gets three planes, and only I420 halves the chroma in both directions.
    Frame(int32_t f, int32_t w, int32_t h) : format(f), width(w), height(h) {
        const bool half = format == TERVOLIN_I420;
        if (IsPacked(format)) {
            planes.emplace_back(static_cast<size_t>(2 * w) * h, 0);
            pitches.push_back(2 * w);
            return;
        }
        for (int p = 0; p < 3; ++p) {
            // p && half keeps plane 0 at full size. The halving uses integer division, so 200x88
            // I420 gives planes of 200x88, 100x44 and 100x44.
            const int32_t pw = p && half ? w / 2 : w, ph = p && half ? h / 2 : h;
            planes.emplace_back(static_cast<size_t>(pw) * ph, 0);
            pitches.push_back(pw);
        }
    }
    // Each used plane passes its data, its pitch and its buffer's byte size. Planes past
    // planes.size() stay zeroed from the value-initialisation, so a packed frame describes only
    // plane 0.
    TervolinPlanes Planes() {
        TervolinPlanes out{};
        for (size_t p = 0; p < planes.size(); ++p)
            out.plane[p] = {planes[p].data(), pitches[p], static_cast<int32_t>(planes[p].size())};
        return out;
    }
    // Byte offsets of Y0, U, Y1, V within a pixel pair.
    int Offset(int which) const {
        // YUY2 stores Y0 U Y1 V. UYVY swaps the bytes within each pair of those, giving U Y0 V Y1,
        // so which selects the role and the table gives its byte.
        static const int yuy2[4] = {0, 1, 2, 3}, uyvy[4] = {1, 0, 3, 2};
        return (format == TERVOLIN_UYVY ? uyvy : yuy2)[which];
    }

    // A planar frame takes the picture's planes as whole vectors, so their sizes must already
    // match the frame's; RandomPicture built from ChromaSize ensures this. A packed frame
    // interleaves the samples, with chroma (k, y) shared by pixels 2k and 2k+1 of row y.
    void Store(const Picture& p) {
        if (!IsPacked(format)) {
            planes[0] = p.y.samples, planes[1] = p.u.samples, planes[2] = p.v.samples;
            return;
        }
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t k = 0; k < width / 2; ++k) {
                // With a tight pitch, row y starts at y * 2 * width bytes and pair k starts 4k
                // bytes into it. For width 200, pair 3 of row 1 begins at byte 412.
                uint8_t* pair = &planes[0][static_cast<size_t>(y) * 2 * width + 4 * k];
                pair[Offset(0)] = p.y.At(2 * k, y);
                pair[Offset(1)] = p.u.At(k, y);
                pair[Offset(2)] = p.y.At(2 * k + 1, y);
                pair[Offset(3)] = p.v.At(k, y);
            }
        }
    }
    // Load is the inverse of Store. A packed frame always comes back as a 4:2:2 picture, with
    // chroma at half width and full height.
    Picture Load() const {
        if (!IsPacked(format)) {
            const bool half = format == TERVOLIN_I420;
            Picture p{Plane(width, height),
                      Plane(half ? width / 2 : width, half ? height / 2 : height),
                      Plane(half ? width / 2 : width, half ? height / 2 : height)};
            p.y.samples = planes[0], p.u.samples = planes[1], p.v.samples = planes[2];
            return p;
        }
        Picture p{Plane(width, height), Plane(width / 2, height), Plane(width / 2, height)};
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t k = 0; k < width / 2; ++k) {
                const uint8_t* pair = &planes[0][static_cast<size_t>(y) * 2 * width + 4 * k];
                p.y.At(2 * k, y) = pair[Offset(0)];
                p.u.At(k, y) = pair[Offset(1)];
                p.y.At(2 * k + 1, y) = pair[Offset(2)];
                p.v.At(k, y) = pair[Offset(3)];
            }
        }
        return p;
    }

    int32_t format, width, height;
    std::vector<std::vector<uint8_t>> planes;
    std::vector<int32_t> pitches;
};

// The open codec handle comes from the OpenInstance fixture. Each round trip runs a full compress
// stream and then a full decompress stream on that one handle.
class ConvertingRoutes : public interface_test::OpenInstance {
protected:
    // Compresses `in` to `compressed` and decompresses it into a frame of
    // `outFormat`; returns that frame's picture and the compressed bytes.
    Picture RoundTrip(Frame& in, int32_t compressed, int32_t outFormat, bool interlaced,
                      int32_t threads, std::vector<uint8_t>* frameBytes = nullptr) {
        // The output frame has the input's width and height, in the layout of outFormat.
        Frame out(outFormat, in.width, in.height);
        EXPECT_EQ(tervolin_set_param_value(handle, TERVOLIN_NUM_THREADS, threads), TERVOLIN_OK);
        const TervolinFrameTypeEx type =
            interface_test::Extended(in.width, in.height, in.format, interlaced ? 1 : 0);
        TervolinFrameType target = {in.width, in.height, compressed};
        const void* header = nullptr;
        int32_t headerSize = 0, maxFrameSize = 0, size = 0;
        EXPECT_EQ(tervolin_compress_begin(handle, interface_test::AsFrameType(type), &target,
                                          &header, &headerSize, &maxFrameSize),
                  TERVOLIN_OK);
        // If begin gives no header there is nothing to decode. The zero-filled output is returned,
        // so the picture comparisons fail instead of the test crashing.
        if (header == nullptr) return out.Load();
        // The header is copied before compress_end and only this copy is used afterwards, so
        // decoding does not rely on the returned pointer staying valid.
        const std::vector<uint8_t> headerCopy(static_cast<const uint8_t*>(header),
                                              static_cast<const uint8_t*>(header) + headerSize);
        // The buffer is sized to the maximum from begin, then cut to the size the frame actually
        // took.
        std::vector<uint8_t> bytes(static_cast<size_t>(maxFrameSize));
        TervolinPlanes inPlanes = in.Planes();
        EXPECT_EQ(tervolin_compress(handle, &inPlanes, bytes.data(), &size), TERVOLIN_OK);
        EXPECT_EQ(tervolin_compress_end(handle), TERVOLIN_OK);
        bytes.resize(static_cast<size_t>(size));

        // Only the pixel format is requested for the decoded frame; width and height are passed as
        // 0.
        TervolinFrameType outType = {0, 0, outFormat};
        EXPECT_EQ(
            tervolin_decompress_begin(handle, headerCopy.data(), headerSize, &outType, nullptr),
            TERVOLIN_OK);
        TervolinPlanes outPlanes = out.Planes();
        EXPECT_EQ(tervolin_decompress(handle, bytes.data(), size, &outPlanes), TERVOLIN_OK);
        EXPECT_EQ(tervolin_decompress_end(handle), TERVOLIN_OK);
        // The compressed bytes are handed back so the caller can compare the 1-thread and 8-thread
        // streams byte for byte.
        if (frameBytes) *frameBytes = bytes;
        return out.Load();
    }
};

// One route: the input pixel format, the compressed family, the output pixel format and the chroma
// the output should hold.
struct Conversion {
    const char* name;
    int32_t inFormat, compressed, outFormat;
    // The chroma plane that comes back, from the chroma plane that went in.
    std::function<Plane(const Plane&, bool interlaced)> expected;
};

// The chroma sampling of a pixel format: columns and rows per chroma sample.
void ChromaSize(int32_t format, int32_t w, int32_t h, int32_t* cw, int32_t* ch) {
    *cw = format == TERVOLIN_I444 ? w : w / 2;
    *ch = format == TERVOLIN_I420 ? h / 2 : h;
}

TEST_F(ConvertingRoutes, ChromaFollowsTheFormulas) {
    // fielded turns a one-plane resampler into the two-argument form of expected, passing the
    // interlace flag to PerField with it.
    const auto fielded = [](auto resample) {
        return [resample](const Plane& p, bool interlaced) {
            return PerField(p, interlaced, resample);
        };
    };
    // Each expected plane must come out at the output format's chroma size. YUY2 to 4:2:0 as I420
    // halves 100x88 chroma rows to 100x44, which matches I420. UYVY to 4:2:0 as UYVY halves rows,
    // then doubles them back to 88, because UYVY carries 4:2:2. Greyscale routes keep the input
    // layout and expect chroma filled with 128.
    const Conversion conversions[] = {
        {"I444 to 4:2:2, as YUY2", TERVOLIN_I444, TERVOLIN_COMP_YUV422, TERVOLIN_YUY2,
         fielded(HalveColumns)},
        {"I444 to 4:2:0, as I420", TERVOLIN_I444, TERVOLIN_COMP_YUV420, TERVOLIN_I420,
         fielded([](const Plane& p) { return HalveColumns(HalveRows(p)); })},
        {"YUY2 to 4:2:2, as I444", TERVOLIN_YUY2, TERVOLIN_COMP_YUV422, TERVOLIN_I444,
         fielded(DoubleColumns)},
        {"I420 to 4:2:0, as I444", TERVOLIN_I420, TERVOLIN_COMP_YUV420, TERVOLIN_I444,
         fielded([](const Plane& p) { return DoubleRows(DoubleColumns(p)); })},
        {"YUY2 to 4:2:0, as I420", TERVOLIN_YUY2, TERVOLIN_COMP_YUV420, TERVOLIN_I420,
         fielded(HalveRows)},
        {"UYVY to 4:2:0, as UYVY", TERVOLIN_UYVY, TERVOLIN_COMP_YUV420, TERVOLIN_UYVY,
         fielded([](const Plane& p) { return DoubleRows(HalveRows(p)); })},
        {"I420 to 4:2:0, as YUY2", TERVOLIN_I420, TERVOLIN_COMP_YUV420, TERVOLIN_YUY2,
         fielded(DoubleRows)},
        {"I444 to greyscale, as I444", TERVOLIN_I444, TERVOLIN_COMP_YUV400, TERVOLIN_I444,
         [](const Plane& p, bool) { return Plane(p.width, p.height, 128); }},
        {"I420 to greyscale, as I420", TERVOLIN_I420, TERVOLIN_COMP_YUV400, TERVOLIN_I420,
         [](const Plane& p, bool) { return Plane(p.width, p.height, 128); }},
        {"YUY2 to greyscale, as YUY2", TERVOLIN_YUY2, TERVOLIN_COMP_YUV400, TERVOLIN_YUY2,
         [](const Plane& p, bool) { return Plane(p.width, p.height, 128); }},
        {"UYVY to greyscale, as UYVY", TERVOLIN_UYVY, TERVOLIN_COMP_YUV400, TERVOLIN_UYVY,
         [](const Plane& p, bool) { return Plane(p.width, p.height, 128); }},
    };
    // Three slices and a short one; as fields, 4:2:0 chroma of 22 rows.
    const int32_t width = 200, height = 88;
    // Every route runs both progressive and interlaced, and each run does two round trips, one on
    // 1 thread and one on 8.
    for (const Conversion& c : conversions) {
        for (const bool interlaced : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (interlaced ? " interlaced" : ""));
            int32_t cw = 0, ch = 0;
            ChromaSize(c.inFormat, width, height, &cw, &ch);
            Frame in(c.inFormat, width, height);
            // The seed depends on the input format, so different input formats get different
            // pictures, but the interlaced and progressive runs of one route share a picture.
            const Picture picture = RandomPicture(width, height, cw, ch, 5u + c.inFormat);
            in.Store(picture);
            std::vector<uint8_t> oneThread, eightThreads;
            const Picture out = RoundTrip(in, c.compressed, c.outFormat, interlaced, 1, &oneThread);
            const Picture again =
                RoundTrip(in, c.compressed, c.outFormat, interlaced, 8, &eightThreads);
            // The thread count must not change the compressed stream at all.
            EXPECT_TRUE(oneThread == eightThreads) << "compressed bytes differ with 8 threads";
            // Luma goes through every route untouched.
            EXPECT_TRUE(out.y == picture.y);
            EXPECT_TRUE(out.u == c.expected(picture.u, interlaced));
            EXPECT_TRUE(out.v == c.expected(picture.v, interlaced));
            EXPECT_TRUE(again.u == out.u && again.v == out.v && again.y == out.y)
                << "decoded bytes differ with 8 threads";
        }
    }
}

// Sizes and layouts the routes cannot take lose nothing: the query or the
// begin refuses them, or the frame call does, and the stream goes on.
TEST_F(ConvertingRoutes, RefusedFramesAndLayouts) {
    // A frame size or interlace setting for one route, with the result that both query and begin
    // must give.
    struct Size {
        int32_t format, compressed, width, height, interlace;
        TervolinResult expected;
    };
    // Odd widths are refused wherever columns are packed or halved. Odd heights are refused only
    // for 4:2:0. Interlaced 4:2:0 at 64x30 is refused because each field has 15 rows, while 32
    // rows give fields of 16 and are accepted. Greyscale from I444 accepts 63x31 because no chroma
    // is resampled.
    const Size sizes[] = {
        {TERVOLIN_YUY2, TERVOLIN_COMP_YUV422, 63, 32, 0, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_UYVY, TERVOLIN_ANY, 63, 32, 0, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_YUY2, TERVOLIN_COMP_YUV400, 63, 32, 0, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_I444, TERVOLIN_COMP_YUV422, 63, 32, 0, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_I444, TERVOLIN_COMP_YUV420, 64, 31, 0, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_YUY2, TERVOLIN_COMP_YUV420, 64, 31, 0, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_YUY2, TERVOLIN_COMP_YUV420, 64, 30, 1, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_I444, TERVOLIN_COMP_YUV420, 64, 30, 1, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_YUY2, TERVOLIN_COMP_YUV422, 64, 31, 0, TERVOLIN_OK},
        {TERVOLIN_YUY2, TERVOLIN_COMP_YUV420, 64, 32, 1, TERVOLIN_OK},
        {TERVOLIN_I444, TERVOLIN_COMP_YUV400, 63, 31, 0, TERVOLIN_OK},
    };
    for (const Size& s : sizes) {
        SCOPED_TRACE(::testing::Message() << tervolin_get_string(1, s.format) << " " << s.width
                                          << "x" << s.height << " interlace " << s.interlace);
        const TervolinFrameTypeEx in =
            interface_test::Extended(s.width, s.height, s.format, s.interlace);
        TervolinFrameType out = {s.width, s.height, s.compressed};
        EXPECT_EQ(tervolin_compress_query(handle, interface_test::AsFrameType(in), &out, nullptr,
                                          nullptr),
                  s.expected);
        EXPECT_EQ(tervolin_compress_begin(handle, interface_test::AsFrameType(in), &out, nullptr,
                                          nullptr, nullptr),
                  s.expected);
        // compress_end is called after every case, even after begin refused, so the next case
        // starts with no stream open. Its result is not checked.
        tervolin_compress_end(handle);
    }

    // Bottom-up packed 4:2:2 is refused.
    for (const int32_t format : {TERVOLIN_YUY2, TERVOLIN_UYVY}) {
        TervolinFrameTypeEx flipped = interface_test::Extended(64, 32, format);
        // The flip request alone is refused at query time; no target format is given.
        flipped.flags = 1;
        EXPECT_EQ(tervolin_compress_query(handle, interface_test::AsFrameType(flipped), nullptr,
                                          nullptr, nullptr),
                  TERVOLIN_FLIP_NOT_SUPPORTED);
    }

    // Pointers and pitches that are not multiples of 4.
    const TervolinFrameType yuy2 = {64, 32, TERVOLIN_YUY2};
    // The frame is 64 pixels of YUY2, 128 bytes per row. The buffer holds 5128 bytes, so offset 4
    // with pitch 132 still fits: 4 + 132 * 31 + 128 = 4224.
    int32_t maxFrameSize = 0, size = 0;
    ASSERT_EQ(tervolin_compress_begin(handle, &yuy2, nullptr, nullptr, nullptr, &maxFrameSize),
              TERVOLIN_OK);
    std::vector<uint8_t> image(160 * 32 + 8), out(static_cast<size_t>(maxFrameSize));
    const auto compress = [&](size_t offset, int32_t pitch) {
        TervolinPlanes planes{};
        // The plane size covers 31 full pitches plus one last row of 128 bytes.
        planes.plane[0] = {image.data() + offset, pitch, pitch * 31 + 128};
        return tervolin_compress(handle, &planes, out.data(), &size);
    };
    // Offset 2 misaligns the pointer and pitch 130 is not a multiple of 4, so both are refused
    // even though the data would fit.
    EXPECT_EQ(compress(2, 128), TERVOLIN_INVALID_FRAME_DATA);
    EXPECT_EQ(compress(0, 130), TERVOLIN_INVALID_FRAME_DATA);
    EXPECT_EQ(compress(0, 124), TERVOLIN_INVALID_FRAME_DATA);  // shorter than a row
    // An aligned offset and pitch succeed after three refused frames, showing the stream stayed
    // usable.
    EXPECT_EQ(compress(4, 132), TERVOLIN_OK);
    EXPECT_EQ(tervolin_compress_end(handle), TERVOLIN_OK);
}

}  // namespace
