// Every pair of a pixel format and a compressed format the library serves,
// in both directions, through the exports only, against a reference written
// here from the formulas (the colour matrices' constants copied below, the
// chroma resampling of support/chroma_reference.h): formula, then
// resampling, then formula, one sample at a time.
//
// Compressing, the compressed planes are read back exactly through the
// compressed format's lossless observer (a pixel format whose own format it
// is); decompressing, the stream is made from reference planes through that
// observer. Both directions must match the reference byte for byte, for a
// natural picture and a saturated chart with sharp edges, at several sizes;
// at the large size, 1 and 8 threads, two caller layouts and vertical flip
// give the same bytes.
#include <tervolin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "support/caller_frame.h"
#include "support/chroma_reference.h"
#include "support/interface_fixture.h"
#include "support/sweep_scale.h"

namespace {

using chroma_reference::DoubleColumns;
using chroma_reference::DoubleRows;
using chroma_reference::HalveColumns;
using chroma_reference::HalveRows;
using chroma_reference::PerField;
using chroma_reference::Plane;
using interface_test::AsFrameType;
using interface_test::CallerFrame;
using interface_test::Extended;
using interface_test::Stream;
using Bytes = std::vector<uint8_t>;

// ---- Formats ----------------------------------------------------------------

enum class Sampling { k444, k422, k420, k400 };

// Where a pixel format keeps its components. RGB layouts hold R, G, B and
// alpha; YUV layouts Y, U, V and alpha. Packed layouts give the byte of each
// component within a pixel (4:2:2 pairs: Y0, U, Y1, V within two pixels),
// planar ones the plane; -1: absent.
struct Layout {
    int32_t format;
    bool rgb;
    int32_t pixelBytes;  // 0: planar
    int8_t at[4];
    int8_t filler;  // the byte written as 255, or -1
    Sampling sampling;
};

// clang-format off
constexpr Layout kLayouts[] = {
    {TERVOLIN_BGRX, true, 4, {2, 1, 0, -1}, 3, Sampling::k444},
    {TERVOLIN_XRGB, true, 4, {1, 2, 3, -1}, 0, Sampling::k444},
    {TERVOLIN_RGBX, true, 4, {0, 1, 2, -1}, 3, Sampling::k444},
    {TERVOLIN_XBGR, true, 4, {3, 2, 1, -1}, 0, Sampling::k444},
    {TERVOLIN_BGRA, true, 4, {2, 1, 0, 3}, -1, Sampling::k444},
    {TERVOLIN_ARGB, true, 4, {1, 2, 3, 0}, -1, Sampling::k444},
    {TERVOLIN_RGBA, true, 4, {0, 1, 2, 3}, -1, Sampling::k444},
    {TERVOLIN_ABGR, true, 4, {3, 2, 1, 0}, -1, Sampling::k444},
    {TERVOLIN_RGB, true, 3, {0, 1, 2, -1}, -1, Sampling::k444},
    {TERVOLIN_BGR, true, 3, {2, 1, 0, -1}, -1, Sampling::k444},
    {TERVOLIN_V308, false, 3, {1, 2, 0, -1}, -1, Sampling::k444},
    {TERVOLIN_V408X, false, 4, {1, 0, 2, -1}, 3, Sampling::k444},
    {TERVOLIN_VUYX, false, 4, {2, 1, 0, -1}, 3, Sampling::k444},
    {TERVOLIN_AYUV, false, 4, {1, 2, 3, 0}, -1, Sampling::k444},
    {TERVOLIN_V408A, false, 4, {1, 0, 2, 3}, -1, Sampling::k444},
    {TERVOLIN_VUYA, false, 4, {2, 1, 0, 3}, -1, Sampling::k444},
    {TERVOLIN_YUY2, false, 2, {0, 1, 2, 3}, -1, Sampling::k422},
    {TERVOLIN_UYVY, false, 2, {1, 0, 3, 2}, -1, Sampling::k422},
    {TERVOLIN_I444, false, 0, {0, 1, 2, -1}, -1, Sampling::k444},
    {TERVOLIN_YV24, false, 0, {0, 2, 1, -1}, -1, Sampling::k444},
    {TERVOLIN_I420, false, 0, {0, 1, 2, -1}, -1, Sampling::k420},
    {TERVOLIN_YV12, false, 0, {0, 2, 1, -1}, -1, Sampling::k420},
    {TERVOLIN_Y8, false, 0, {0, -1, -1, -1}, -1, Sampling::k400},
};
// clang-format on

bool HasAlpha(const Layout& l) {
    return l.pixelBytes == 4 && l.at[3] >= 0;
}

const Layout& LayoutOf(int32_t format) {
    for (const Layout& l : kLayouts)
        if (l.format == format) return l;
    ADD_FAILURE() << "no layout for " << format;
    return kLayouts[0];
}

struct Compressed {
    int32_t format;
    bool rgb, alpha;
    Sampling sampling;
    int32_t observer;  // the pixel format that carries its planes unchanged
    int32_t defaultFormat;
};

constexpr Compressed kCompressed[] = {
    {TERVOLIN_COMP_RGB, true, false, Sampling::k444, TERVOLIN_RGBX, TERVOLIN_BGRX},
    {TERVOLIN_COMP_RGBA, true, true, Sampling::k444, TERVOLIN_RGBA, TERVOLIN_BGRA},
    {TERVOLIN_COMP_YUV444, false, false, Sampling::k444, TERVOLIN_I444, TERVOLIN_YV24},
    {TERVOLIN_COMP_YUV422, false, false, Sampling::k422, TERVOLIN_YUY2, TERVOLIN_YUY2},
    {TERVOLIN_COMP_YUV420, false, false, Sampling::k420, TERVOLIN_I420, TERVOLIN_YV12},
    {TERVOLIN_COMP_YUV444A, false, true, Sampling::k444, TERVOLIN_AYUV, TERVOLIN_AYUV},
    {TERVOLIN_COMP_YUV400, false, false, Sampling::k400, TERVOLIN_Y8, TERVOLIN_Y8},
};

const Compressed& CompressedOf(int32_t format) {
    for (const Compressed& c : kCompressed)
        if (c.format == format) return c;
    ADD_FAILURE() << "no compressed format " << format;
    return kCompressed[0];
}

struct Pair {
    int32_t pixel, compressed;
};

// The 72 pairs.
std::vector<Pair> AllPairs() {
    const std::pair<int32_t, std::vector<int32_t>> byCompressed[] = {
        {TERVOLIN_COMP_RGB,
         {TERVOLIN_BGRX, TERVOLIN_XRGB, TERVOLIN_RGBX, TERVOLIN_XBGR, TERVOLIN_RGB, TERVOLIN_BGR}},
        {TERVOLIN_COMP_RGBA, {TERVOLIN_BGRA, TERVOLIN_ARGB, TERVOLIN_RGBA, TERVOLIN_ABGR}},
        {TERVOLIN_COMP_YUV444,
         {TERVOLIN_YV24, TERVOLIN_I444, TERVOLIN_RGB, TERVOLIN_BGR, TERVOLIN_V308, TERVOLIN_BGRX,
          TERVOLIN_XRGB, TERVOLIN_RGBX, TERVOLIN_XBGR, TERVOLIN_V408X, TERVOLIN_VUYX}},
        {TERVOLIN_COMP_YUV422,
         {TERVOLIN_YV24, TERVOLIN_I444, TERVOLIN_YUY2, TERVOLIN_UYVY, TERVOLIN_RGB, TERVOLIN_BGR,
          TERVOLIN_V308, TERVOLIN_BGRX, TERVOLIN_XRGB, TERVOLIN_RGBX, TERVOLIN_XBGR, TERVOLIN_V408X,
          TERVOLIN_VUYX}},
        {TERVOLIN_COMP_YUV420,
         {TERVOLIN_YV24, TERVOLIN_I444, TERVOLIN_YV12, TERVOLIN_I420, TERVOLIN_YUY2, TERVOLIN_UYVY,
          TERVOLIN_RGB, TERVOLIN_BGR, TERVOLIN_V308, TERVOLIN_BGRX, TERVOLIN_XRGB, TERVOLIN_RGBX,
          TERVOLIN_XBGR, TERVOLIN_V408X, TERVOLIN_VUYX}},
        {TERVOLIN_COMP_YUV444A,
         {TERVOLIN_AYUV, TERVOLIN_V408A, TERVOLIN_VUYA, TERVOLIN_BGRA, TERVOLIN_ARGB, TERVOLIN_RGBA,
          TERVOLIN_ABGR}},
        {TERVOLIN_COMP_YUV400,
         {TERVOLIN_Y8, TERVOLIN_YV24, TERVOLIN_I444, TERVOLIN_YV12, TERVOLIN_I420, TERVOLIN_YUY2,
          TERVOLIN_UYVY, TERVOLIN_RGB, TERVOLIN_BGR, TERVOLIN_V308, TERVOLIN_BGRX, TERVOLIN_XRGB,
          TERVOLIN_RGBX, TERVOLIN_XBGR, TERVOLIN_V408X, TERVOLIN_VUYX}},
    };
    std::vector<Pair> pairs;
    for (const auto& [compressed, pixels] : byCompressed)
        for (const int32_t pixel : pixels)
            pairs.push_back({pixel, compressed});
    return pairs;
}

// The pixel format a format's default route leads to.
int32_t NativeOf(int32_t pixel) {
    const Layout& l = LayoutOf(pixel);
    if (l.rgb) return HasAlpha(l) ? TERVOLIN_COMP_RGBA : TERVOLIN_COMP_RGB;
    if (HasAlpha(l)) return TERVOLIN_COMP_YUV444A;
    switch (l.sampling) {
        case Sampling::k422:
            return TERVOLIN_COMP_YUV422;
        case Sampling::k420:
            return TERVOLIN_COMP_YUV420;
        case Sampling::k400:
            return TERVOLIN_COMP_YUV400;
        default:
            return TERVOLIN_COMP_YUV444;
    }
}

// ---- The reference ----------------------------------------------------------

// The constants of one matrix: forward rows of R, G, B; the luma offset; and
// the inverse Y scale and factors (R of Cr, G of Cb and Cr, B of Cb).
struct Coefficients {
    int y[3], cb[3], cr[3], lumaOffset, lumaScale, rCr, gCb, gCr, bCb;
};

// BT.601 full, BT.709 full, BT.601 limited, BT.709 limited.
constexpr Coefficients kCoefficients[4] = {
    {{2449, 4809, 934},
     {-1376, -2702, 4080},
     {4080, -3415, -662},
     0,
     8192,
     11530,
     -2829,
     -5872,
     14573},
    {{1742, 5859, 591},
     {-934, -3144, 4080},
     {4080, -3705, -373},
     0,
     8192,
     12952,
     -1540,
     -3849,
     15261},
    {{2104, 4130, 802},
     {-1213, -2383, 3598},
     {3598, -3012, -584},
     16,
     9539,
     13075,
     -3208,
     -6659,
     16525},
    {{1496, 5032, 508},
     {-823, -2773, 3598},
     {3598, -3267, -329},
     16,
     9539,
     14686,
     -1746,
     -4365,
     17305},
};

// The colour space and range that select each matrix.
constexpr int32_t kColorSpace[4] = {1, 2, 1, 2};
constexpr int32_t kRange[4] = {2, 2, 1, 1};

int Descale(int sum) {
    return (sum + 4096) >> 13;  // arithmetic: the floor
}
uint8_t Clamp(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// A picture as the components of its layout: R, G, B or Y, U, V, and alpha
// (empty when absent); chroma at the picture's sampling.
struct Picture {
    bool rgb = true;
    Sampling sampling = Sampling::k444;
    std::vector<Plane> c;  // 3 or 4 (alpha)

    bool operator==(const Picture& o) const {
        return rgb == o.rgb && sampling == o.sampling && c == o.c;
    }
};

void ChromaSize(Sampling s, int32_t w, int32_t h, int32_t* cw, int32_t* ch) {
    *cw = s == Sampling::k444 ? w : s == Sampling::k400 ? 0 : w / 2;
    *ch = s == Sampling::k420 ? h / 2 : s == Sampling::k400 ? 0 : h;
}

Picture RgbToYuv(const Picture& in, int m) {
    const Coefficients& k = kCoefficients[m];
    Picture out{false, Sampling::k444, in.c};
    const Plane& r = in.c[0];
    for (int32_t y = 0; y < r.height; ++y) {
        for (int32_t x = 0; x < r.width; ++x) {
            const int R = in.c[0].At(x, y), G = in.c[1].At(x, y), B = in.c[2].At(x, y);
            out.c[0].At(x, y) =
                static_cast<uint8_t>(Descale(k.y[0] * R + k.y[1] * G + k.y[2] * B) + k.lumaOffset);
            out.c[1].At(x, y) =
                static_cast<uint8_t>(Descale(k.cb[0] * R + k.cb[1] * G + k.cb[2] * B) + 128);
            out.c[2].At(x, y) =
                static_cast<uint8_t>(Descale(k.cr[0] * R + k.cr[1] * G + k.cr[2] * B) + 128);
        }
    }
    return out;
}

Picture YuvToRgb(const Picture& in, int m) {
    const Coefficients& k = kCoefficients[m];
    Picture out{true, Sampling::k444, in.c};
    for (int32_t y = 0; y < in.c[0].height; ++y) {
        for (int32_t x = 0; x < in.c[0].width; ++x) {
            const int luma = k.lumaScale * (in.c[0].At(x, y) - k.lumaOffset);
            const int cb = in.c[1].At(x, y) - 128, cr = in.c[2].At(x, y) - 128;
            out.c[0].At(x, y) = Clamp(Descale(luma + k.rCr * cr));
            out.c[1].At(x, y) = Clamp(Descale(luma + k.gCb * cb + k.gCr * cr));
            out.c[2].At(x, y) = Clamp(Descale(luma + k.bCb * cb));
        }
    }
    return out;
}

// YUV chroma from the picture's sampling to `to`: halved when compressing,
// doubled when decompressing, dropped to or filled from greyscale; each
// field on its own when interlaced.
Picture Resample(const Picture& in, Sampling to, bool interlaced) {
    Picture out = in;
    out.sampling = to;
    if (in.sampling == to) return out;
    const int32_t w = in.c[0].width, h = in.c[0].height;
    for (int k = 1; k < 3; ++k) {
        const auto resample = [&](const Plane& p) -> Plane {
            switch (in.sampling) {
                case Sampling::k444:
                    return to == Sampling::k422 ? HalveColumns(p) : HalveColumns(HalveRows(p));
                case Sampling::k422:
                    return to == Sampling::k420 ? HalveRows(p) : DoubleColumns(p);
                default:  // 4:2:0
                    return to == Sampling::k422 ? DoubleRows(p) : DoubleRows(DoubleColumns(p));
            }
        };
        if (to == Sampling::k400) {
            out.c[k] = Plane(0, 0);
        } else if (in.sampling == Sampling::k400) {
            int32_t cw = 0, ch = 0;
            ChromaSize(to, w, h, &cw, &ch);
            out.c[k] = Plane(cw, ch, 128);
        } else {
            out.c[k] = PerField(in.c[k], interlaced, resample);
        }
    }
    return out;
}

// What the compressed format holds for a picture of a pixel format.
Picture ExpectCompressed(const Picture& source, const Compressed& c, int m, bool interlaced) {
    if (c.rgb) return source;
    const Picture yuv = source.rgb ? RgbToYuv(source, m) : source;
    return Resample(yuv, c.sampling, interlaced);
}

// What a pixel format of `layout` receives from the compressed planes.
Picture ExpectDecompressed(const Picture& planes, const Layout& layout, int m, bool interlaced) {
    if (planes.rgb) return planes;
    const Picture yuv = Resample(planes, layout.rgb ? Sampling::k444 : layout.sampling, interlaced);
    return layout.rgb ? YuvToRgb(yuv, m) : yuv;
}

// ---- Pictures and frames ----------------------------------------------------

enum class Content { kNatural, kChart };

// A cheap deterministic generator for large pictures.
struct XorShift {
    uint32_t state;
    uint32_t operator()() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// Planes of the sizes of a picture's components, zero.
Picture EmptyPicture(bool rgb, Sampling sampling, bool alpha, int32_t w, int32_t h) {
    Picture p{rgb, sampling, {}};
    int32_t cw = w, ch = h;
    if (!rgb) ChromaSize(sampling, w, h, &cw, &ch);
    for (int k = 0; k < (alpha ? 4 : 3); ++k) {
        const bool chroma = k == 1 || k == 2;
        p.c.emplace_back(chroma ? cw : w, chroma ? ch : h);
    }
    return p;
}

// A picture of `layout`'s components (or of a compressed format's): smooth
// gradients with noise, or blocks of saturated values with sharp edges.
Picture MakePicture(bool rgb, Sampling sampling, bool alpha, int32_t w, int32_t h, Content content,
                    uint32_t seed) {
    Picture p = EmptyPicture(rgb, sampling, alpha, w, h);
    XorShift random{seed * 2654435761u | 1u};
    constexpr uint8_t kSaturated[] = {0, 255, 0, 255, 16, 235, 240, 1, 128};
    for (size_t k = 0; k < p.c.size(); ++k) {
        Plane& plane = p.c[k];
        const int32_t block = 1 + static_cast<int32_t>(random() % 7);
        uint8_t palette[64];
        for (uint8_t& v : palette)
            v = kSaturated[random() % std::size(kSaturated)];
        for (int32_t y = 0; y < plane.height; ++y) {
            for (int32_t x = 0; x < plane.width; ++x) {
                plane.At(x, y) =
                    content == Content::kChart
                        ? palette[(x / block * 7 + y / block * 3) % 64]
                        : static_cast<uint8_t>((x * 3 + y * 5 + static_cast<int>(k) * 60) / 4 +
                                               random() % 9);
            }
        }
    }
    return p;
}

Picture PictureOf(const Layout& l, int32_t w, int32_t h, Content content, uint32_t seed) {
    return MakePicture(l.rgb, l.sampling, HasAlpha(l), w, h, content, seed);
}

// The pixel at (x, y) of a packed frame.
uint8_t* PixelAt(const CallerFrame& f, const Layout& l, int32_t x, int32_t y) {
    return f.Row(0, y) + l.pixelBytes * x;
}

// Writes the picture into the frame in `layout` (rows bottom-up when
// `mirrored`); the filler byte gets 255.
void Store(const Picture& p, const Layout& l, CallerFrame& f, bool mirrored = false) {
    const int32_t w = p.c[0].width, h = p.c[0].height;
    const auto row = [&](int32_t y) { return mirrored ? h - 1 - y : y; };
    for (int32_t y = 0; y < h; ++y) {
        if (l.pixelBytes == 0) {
            for (int k = 0; k < 3 && l.at[k] >= 0; ++k)
                if (y < p.c[k].height)
                    std::copy_n(p.c[k].samples.data() + static_cast<size_t>(y) * p.c[k].width,
                                p.c[k].width, f.Row(l.at[k], mirrored ? p.c[k].height - 1 - y : y));
            continue;
        }
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* pixel = PixelAt(f, l, x, row(y));
            if (l.pixelBytes == 2) {
                pixel = f.Row(0, row(y)) + 4 * (x / 2);
                pixel[l.at[x % 2 ? 2 : 0]] = p.c[0].At(x, y);
                pixel[l.at[1]] = p.c[1].At(x / 2, y);
                pixel[l.at[3]] = p.c[2].At(x / 2, y);
                continue;
            }
            for (int k = 0; k < 4; ++k)
                if (l.at[k] >= 0) pixel[l.at[k]] = p.c[k].At(x, y);
            if (l.filler >= 0) pixel[l.filler] = 255;
        }
    }
}

Picture Load(const CallerFrame& f, const Layout& l, int32_t w, int32_t h) {
    Picture p = EmptyPicture(l.rgb, l.sampling, HasAlpha(l), w, h);
    for (int k = 0; k < static_cast<int>(p.c.size()); ++k) {
        Plane& plane = p.c[k];
        for (int32_t y = 0; y < plane.height; ++y) {
            for (int32_t x = 0; x < plane.width; ++x) {
                if (l.pixelBytes == 0) {
                    plane.At(x, y) = f.Row(l.at[k], y)[x];
                } else if (l.pixelBytes == 2) {
                    const uint8_t* pair = f.Row(0, y) + 4 * (k == 0 ? x / 2 : x);
                    plane.At(x, y) = pair[k == 0 ? l.at[x % 2 ? 2 : 0] : l.at[k == 1 ? 1 : 3]];
                } else {
                    plane.At(x, y) = PixelAt(f, l, x, y)[l.at[k]];
                }
            }
        }
    }
    return p;
}

// ---- Streams ----------------------------------------------------------------

struct Options {
    int m = 3;  // matrix index
    bool interlaced = false, flip = false;
    int32_t threads = 1;
};

// Caller layouts: tight rows at a 64-byte boundary, or padded rows at an
// odd phase (multiples of 4, as packed layouts need).
struct CallerLayout {
    int32_t extraPitch, offset;
};
constexpr CallerLayout kTight{0, 0}, kPadded{68, 12};

class RouteMatrix : public interface_test::OpenInstance {
protected:
    Stream Compress(const CallerFrame& frame, int32_t pixel, int32_t compressed, int32_t w,
                    int32_t h, const Options& o) {
        EXPECT_EQ(tervolin_set_param_value(handle, TERVOLIN_NUM_THREADS, o.threads), TERVOLIN_OK);
        const bool rgbTarget = CompressedOf(compressed).rgb;
        TervolinFrameTypeEx in = Extended(w, h, pixel, o.interlaced ? 1 : 0);
        TervolinFrameTypeEx out = Extended(w, h, compressed);
        if (!rgbTarget) {
            out.color_space = kColorSpace[o.m];
            out.range = kRange[o.m];
            if (!LayoutOf(pixel).rgb) {
                in.color_space = out.color_space;
                in.range = out.range;
            }
        }
        in.flags = o.flip ? TERVOLIN_FLAG_FLIP : 0;
        return CompressOneFrame(in, out, frame.planes);
    }

    CallerFrame Decompress(const Stream& s, int32_t pixel, int32_t w, int32_t h, CallerLayout at,
                           const Options& o) {
        EXPECT_EQ(tervolin_set_param_value(handle, TERVOLIN_NUM_THREADS, o.threads), TERVOLIN_OK);
        CallerFrame frame(pixel, w, h, at.extraPitch, at.offset, 9);
        TervolinFrameTypeEx out = Extended(0, 0, pixel);
        out.flags = o.flip ? TERVOLIN_FLAG_FLIP : 0;
        EXPECT_EQ(tervolin_decompress_begin(handle, s.header.data(),
                                            static_cast<int32_t>(s.header.size()), AsFrameType(out),
                                            nullptr),
                  TERVOLIN_OK);
        EXPECT_EQ(tervolin_decompress(handle, s.frame.data(), static_cast<int32_t>(s.frame.size()),
                                      &frame.planes),
                  TERVOLIN_OK);
        EXPECT_EQ(tervolin_decompress_end(handle), TERVOLIN_OK);
        return frame;
    }

    bool SupportsFlip(int32_t pixel) {
        int32_t value = pixel;
        EXPECT_EQ(tervolin_get_param(handle, TERVOLIN_SUPPORTS_FLIP, &value, 4), TERVOLIN_OK);
        return value != 0;
    }

    // P to C, observed; with `variants`, also on 8 threads, from padded rows
    // and (where allowed) flipped from a mirrored frame, all to the same
    // bytes.
    void CheckCompress(const Pair& pair, int32_t w, int32_t h, Content content, const Options& o,
                       bool variants) {
        const Layout& l = LayoutOf(pair.pixel);
        const Compressed& c = CompressedOf(pair.compressed);
        const Picture source = PictureOf(l, w, h, content, 17u * w + h);
        CallerFrame frame(pair.pixel, w, h, kTight.extraPitch, kTight.offset, 1);
        Store(source, l, frame);
        const Stream s = Compress(frame, pair.pixel, pair.compressed, w, h, o);
        const CallerFrame observed = Decompress(s, c.observer, w, h, kTight, Options{});
        ASSERT_TRUE(Load(observed, LayoutOf(c.observer), w, h) ==
                    ExpectCompressed(source, c, o.m, o.interlaced))
            << "compressed planes differ from the reference";
        if (!variants) return;
        CallerFrame padded(pair.pixel, w, h, kPadded.extraPitch, kPadded.offset, 2);
        Store(source, l, padded);
        Options threads = o;
        threads.threads = 8;
        EXPECT_EQ(Compress(padded, pair.pixel, pair.compressed, w, h, threads).frame, s.frame)
            << "8 threads, padded rows";
        if (!SupportsFlip(pair.pixel)) return;
        CallerFrame mirrored(pair.pixel, w, h, kTight.extraPitch, kTight.offset, 3);
        Store(source, l, mirrored, true);
        Options flip = o;
        flip.flip = true;
        EXPECT_EQ(Compress(mirrored, pair.pixel, pair.compressed, w, h, flip).frame, s.frame)
            << "flipped";
    }

    // C built from reference planes through its observer, decoded to P.
    void CheckDecompress(const Pair& pair, int32_t w, int32_t h, Content content, const Options& o,
                         bool variants) {
        const Layout& l = LayoutOf(pair.pixel);
        const Compressed& c = CompressedOf(pair.compressed);
        const Layout& observer = LayoutOf(c.observer);
        const Picture planes = PictureOf(observer, w, h, content, 31u * w + h);
        CallerFrame source(c.observer, w, h, kTight.extraPitch, kTight.offset, 1);
        Store(planes, observer, source);
        const Stream s = Compress(source, c.observer, pair.compressed, w, h, o);
        CallerFrame expected(pair.pixel, w, h, kTight.extraPitch, kTight.offset, 4);
        const Picture out = ExpectDecompressed(planes, l, o.m, o.interlaced);
        Store(out, l, expected);
        ASSERT_TRUE(Decompress(s, pair.pixel, w, h, kTight, o).SameRows(expected))
            << "decoded frame differs from the reference";
        if (!variants) return;
        Options threads = o;
        threads.threads = 8;
        EXPECT_TRUE(Decompress(s, pair.pixel, w, h, kPadded, threads).SameRows(expected))
            << "8 threads, padded rows";
        if (!SupportsFlip(pair.pixel)) return;
        Store(out, l, expected, true);
        Options flip = o;
        flip.flip = true;
        EXPECT_TRUE(Decompress(s, pair.pixel, w, h, kTight, flip).SameRows(expected)) << "flipped";
    }

    void CheckPair(const Pair& pair, int32_t w, int32_t h, Content content, const Options& o,
                   bool variants) {
        SCOPED_TRACE(::testing::Message()
                     << tervolin_get_string(1, pair.pixel) << " <-> "
                     << tervolin_get_string(1, pair.compressed) << ", " << w << "x" << h
                     << (content == Content::kChart ? " chart" : " natural") << ", matrix " << o.m
                     << (o.interlaced ? ", interlaced" : ""));
        CheckCompress(pair, w, h, content, o, variants);
        CheckDecompress(pair, w, h, content, o, variants);
    }
};

constexpr bool kEmulated = sweep_scale::kEmulated;

// Under the sanitizers the 1080p runs of all 72 pairs take minutes (more than
// ten under the thread sanitizer); there every ninth pair takes them, which
// still meets both pictures and all four matrices at 1 and 8 threads.
constexpr int kLargeEvery = sweep_scale::kSanitized ? 9 : 1;

// Every pair, both directions, both pictures at the small sizes and one of
// them, by turns, at 1080p; the matrix changes from pair to pair so each
// meets all four.
TEST_F(RouteMatrix, EveryPairMatchesTheReference) {
    const std::vector<Pair> pairs = AllPairs();
    ASSERT_EQ(pairs.size(), 72u);
    int index = 0;
    for (const Pair& pair : pairs) {
        Options o;
        o.m = index++ % 4;
        for (const Content content : {Content::kNatural, Content::kChart}) {
            CheckPair(pair, 4, 4, content, o, false);
            CheckPair(pair, 6, 30, content, o, false);
        }
        const Content large = index % 2 ? Content::kNatural : Content::kChart;
        if (!kEmulated && index % kLargeEvery == 0) CheckPair(pair, 1920, 1080, large, o, true);
        if (HasFailure()) return;
    }
}

// Interlaced 4:2:0: chroma resampled field by field, on every route through
// COMP_YUV420.
TEST_F(RouteMatrix, Interlaced420) {
    int index = 0;
    for (const Pair& pair : AllPairs()) {
        if (pair.compressed != TERVOLIN_COMP_YUV420) continue;
        Options o;
        o.m = index++ % 4;
        o.interlaced = true;
        CheckPair(pair, 64, 40, Content::kNatural, o, false);
        CheckPair(pair, 8, 4, Content::kChart, o, false);
        if (HasFailure()) return;
    }
}

TEST_F(RouteMatrix, LargeFrames) {
    if (kEmulated) GTEST_SKIP() << "too large for the emulated leg";
    for (const Pair pair :
         {Pair{TERVOLIN_BGRX, TERVOLIN_COMP_YUV420}, Pair{TERVOLIN_RGB, TERVOLIN_COMP_YUV422},
          Pair{TERVOLIN_ABGR, TERVOLIN_COMP_YUV444A}}) {
        CheckPair(pair, 4096, 2160, Content::kNatural, Options{}, true);
    }
}

// The query accepts exactly the 72 pairs and each pixel format's default
// route, and resolves the defaults both ways.
TEST_F(RouteMatrix, QueriesAndDefaults) {
    std::set<std::pair<int32_t, int32_t>> served;
    for (const Pair& p : AllPairs())
        served.insert({p.pixel, p.compressed});
    std::set<int32_t> pixelFormats;
    for (const Layout& l : kLayouts)
        pixelFormats.insert(l.format);
    for (int32_t source = 1; source <= 58; ++source) {
        for (int32_t target = 101; target <= 123; ++target) {
            const TervolinFrameType in = {64, 64, source};
            TervolinFrameType out = {0, 0, target};
            EXPECT_EQ(tervolin_compress_query(handle, &in, &out, nullptr, nullptr),
                      served.count({source, target}) ? TERVOLIN_OK : TERVOLIN_INVALID_FORMAT)
                << source << " to " << target;
        }
        const TervolinFrameType in = {64, 64, source};
        TervolinFrameType out = {0, 0, TERVOLIN_ANY};
        const TervolinResult r = tervolin_compress_query(handle, &in, &out, nullptr, nullptr);
        if (pixelFormats.count(source)) {
            EXPECT_EQ(r, TERVOLIN_OK) << source;
            EXPECT_EQ(out.format, NativeOf(source)) << source;
        } else {
            EXPECT_EQ(r, TERVOLIN_INVALID_FORMAT) << source;
        }
    }
    for (const Compressed& c : kCompressed) {
        const Layout& observer = LayoutOf(c.observer);
        CallerFrame frame(c.observer, 8, 8, 0, 0, 1);
        Store(PictureOf(observer, 8, 8, Content::kNatural, 1), observer, frame);
        const Stream s = Compress(frame, c.observer, c.format, 8, 8, Options{});
        TervolinFrameType out = {0, 0, TERVOLIN_ANY};
        EXPECT_EQ(tervolin_decompress_query(handle, s.header.data(),
                                            static_cast<int32_t>(s.header.size()), &out, nullptr),
                  TERVOLIN_OK);
        EXPECT_EQ(out.format, c.defaultFormat) << c.format;
    }
}

// Sizes the route's chroma sampling cannot take are refused: 4:2:2 and
// 4:2:0 want an even width, 4:2:0 an even height, and interlaced 4:2:0 a
// height that is a multiple of 4.
TEST_F(RouteMatrix, SizesTheSamplingRefuses) {
    const struct {
        int32_t pixel, compressed, width, height, interlace;
        TervolinResult expected;
    } cases[] = {
        {TERVOLIN_BGRX, TERVOLIN_COMP_YUV422, 63, 32, 0, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_XBGR, TERVOLIN_COMP_YUV420, 63, 32, 0, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_RGBX, TERVOLIN_COMP_YUV420, 64, 31, 0, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_XRGB, TERVOLIN_COMP_YUV420, 64, 30, 1, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_RGB, TERVOLIN_COMP_YUV422, 63, 32, 0, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_V308, TERVOLIN_COMP_YUV420, 64, 30, 1, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_V408X, TERVOLIN_COMP_YUV422, 63, 32, 0, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_VUYX, TERVOLIN_COMP_YUV420, 64, 31, 0, TERVOLIN_INVALID_FORMAT},
        {TERVOLIN_BGRX, TERVOLIN_COMP_YUV420, 64, 32, 1, TERVOLIN_OK},
        {TERVOLIN_BGR, TERVOLIN_COMP_YUV422, 64, 31, 0, TERVOLIN_OK},
        {TERVOLIN_BGRX, TERVOLIN_COMP_YUV444, 63, 31, 0, TERVOLIN_OK},
        {TERVOLIN_XBGR, TERVOLIN_COMP_YUV400, 63, 31, 0, TERVOLIN_OK},
        {TERVOLIN_ABGR, TERVOLIN_COMP_YUV444A, 63, 30, 1, TERVOLIN_OK},
    };
    for (const auto& c : cases) {
        const TervolinFrameTypeEx in = Extended(c.width, c.height, c.pixel, c.interlace);
        TervolinFrameType out = {c.width, c.height, c.compressed};
        EXPECT_EQ(tervolin_compress_query(handle, AsFrameType(in), &out, nullptr, nullptr),
                  c.expected)
            << tervolin_get_string(1, c.pixel) << " to " << tervolin_get_string(1, c.compressed)
            << " " << c.width << "x" << c.height << " interlace " << c.interlace;
    }
}

// An RGB output takes only BT.709 full range, whatever the stream's matrix.
TEST_F(RouteMatrix, RgbOutputsOfYuvStreams) {
    const Layout& i444 = LayoutOf(TERVOLIN_I444);
    CallerFrame frame(TERVOLIN_I444, 8, 8, 0, 0, 1);
    Store(PictureOf(i444, 8, 8, Content::kNatural, 1), i444, frame);
    Options o;
    o.m = 2;  // BT.601 limited
    const Stream s = Compress(frame, TERVOLIN_I444, TERVOLIN_COMP_YUV444, 8, 8, o);
    const struct {
        int32_t colorSpace, range;
        TervolinResult expected;
    } cases[] = {{1, 0, TERVOLIN_COLOR_SPACE_NOT_SUPPORTED},
                 {0, 1, TERVOLIN_RANGE_NOT_SUPPORTED},
                 {2, 2, TERVOLIN_OK},
                 {0, 0, TERVOLIN_OK}};
    for (const auto& c : cases) {
        TervolinFrameTypeEx out = Extended(0, 0, TERVOLIN_XRGB);
        out.color_space = c.colorSpace;
        out.range = c.range;
        EXPECT_EQ(tervolin_decompress_query(handle, s.header.data(),
                                            static_cast<int32_t>(s.header.size()), AsFrameType(out),
                                            nullptr),
                  c.expected)
            << c.colorSpace << " " << c.range;
    }
}

}  // namespace
