#include "bench_formats.h"

#include <tervolin.h>

#include <algorithm>
#include <cmath>

#include "checked_frame.h"

namespace bench {
namespace {

uint8_t ClampByte(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// What a byte or plane of a format holds: a BT.709 limited-range Y, Cb or
// Cr, the picture's R, G or B, an opaque filler byte, or the matte's alpha.
enum Sample { kY, kCb, kCr, kR, kG, kB, kX, kA };

// BT.709 limited-range Y, Cb or Cr (`sample`) of one RGB pixel.
uint8_t YuvSample(const uint8_t* p, Sample sample) {
    const double r = p[0], g = p[1], b = p[2];
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    if (sample == kY) return ClampByte(16 + luma * 219 / 255);
    const double difference = sample == kCb ? (b - luma) / 1.8556 : (r - luma) / 1.5748;
    return ClampByte(128 + difference * 224 / 255);
}

// A radial key: opaque over the centre, fading smoothly to transparent in the
// corners, so that alpha is as smooth (and compresses) as a real matte.
uint8_t MatteAlpha(int width, int height, int x, int y) {
    const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
    const double distance = std::sqrt((dx * dx + dy * dy) * 2);  // 1 at the corners
    const double t = std::clamp((distance - 0.4) / 0.5, 0.0, 1.0);
    return ClampByte(255 * (1 - t * t * (3 - 2 * t)));
}

uint8_t SampleAt(const RgbImage& image, int x, int y, Sample sample) {
    const uint8_t* rgb = image.At(x, y);
    switch (sample) {
        case kY:
        case kCb:
        case kCr:
            return YuvSample(rgb, sample);
        case kR:
        case kG:
        case kB:
            return rgb[sample - kR];
        case kX:
            return 255;
        case kA:
            return MatteAlpha(image.width, image.height, x, y);
    }
    return 0;
}

// Planar YUV and greyscale: plane p holds sample kPlanes[p]; a subsampled
// plane takes the top-left pixel of each block it covers.
template <Sample... kPlanes>
void FillYuvPlanes(const RgbImage& image, CheckedFrame& frame) {
    constexpr Sample samples[] = {kPlanes...};
    for (int p = 0; p < static_cast<int>(sizeof...(kPlanes)); ++p) {
        const PlaneShape& shape = frame.Recipe().planes[p];
        for (int y = 0; y < frame.Rows(p); ++y) {
            uint8_t* row = frame.Row(p, y);
            for (int x = 0; x < frame.RowBytes(p); ++x)
                row[x] = YuvSample(image.At(x << shape.xShift, y << shape.yShift), samples[p]);
        }
    }
}

// Packed 4:2:2 (YUY2 Y0 U Y1 V, UYVY U Y0 V Y1): each pixel pair shares the
// average of its two pixels' chroma.
template <bool kUyvy>
void FillPacked422(const RgbImage& image, CheckedFrame& frame) {
    for (int y = 0; y < frame.Rows(0); ++y) {
        uint8_t* row = frame.Row(0, y);
        for (int x = 0; x + 1 < image.width; x += 2) {
            const uint8_t* left = image.At(x, y);
            const uint8_t* right = image.At(x + 1, y);
            const uint8_t pair[4] = {
                YuvSample(left, kY),
                static_cast<uint8_t>((YuvSample(left, kCb) + YuvSample(right, kCb) + 1) / 2),
                YuvSample(right, kY),
                static_cast<uint8_t>((YuvSample(left, kCr) + YuvSample(right, kCr) + 1) / 2)};
            for (int i = 0; i < 4; ++i)
                row[2 * x + (kUyvy ? i ^ 1 : i)] = pair[i];
        }
    }
}

// Packed 3- and 4-byte pixels: byte i of each pixel holds kBytes[i].
template <Sample... kBytes>
void FillPacked(const RgbImage& image, CheckedFrame& frame) {
    constexpr Sample order[] = {kBytes...};
    constexpr int kBytesPerPixel = sizeof...(kBytes);
    for (int y = 0; y < frame.Rows(0); ++y) {
        uint8_t* row = frame.Row(0, y);
        for (int x = 0; x < image.width; ++x) {
            for (int i = 0; i < kBytesPerPixel; ++i)
                row[kBytesPerPixel * x + i] = SampleAt(image, x, y, order[i]);
        }
    }
}

constexpr PlaneShape kFull{1, 0, 0};
constexpr PlaneShape kPacked422{2, 0, 0};
constexpr PlaneShape kPacked24{3, 0, 0};
constexpr PlaneShape kPacked32{4, 0, 0};
constexpr PlaneShape kQuarter{1, 1, 1};

constexpr FormatRecipe kRecipes[] = {
    {TERVOLIN_Y8, 1, 1, 1, {kFull}, FillYuvPlanes<kY>},
    {TERVOLIN_I420, 2, 2, 3, {kFull, kQuarter, kQuarter}, FillYuvPlanes<kY, kCb, kCr>},
    {TERVOLIN_YV12, 2, 2, 3, {kFull, kQuarter, kQuarter}, FillYuvPlanes<kY, kCr, kCb>},
    {TERVOLIN_I444, 1, 1, 3, {kFull, kFull, kFull}, FillYuvPlanes<kY, kCb, kCr>},
    {TERVOLIN_YV24, 1, 1, 3, {kFull, kFull, kFull}, FillYuvPlanes<kY, kCr, kCb>},
    {TERVOLIN_YUY2, 2, 1, 1, {kPacked422}, FillPacked422<false>},
    {TERVOLIN_UYVY, 2, 1, 1, {kPacked422}, FillPacked422<true>},
    {TERVOLIN_RGB, 1, 1, 1, {kPacked24}, FillPacked<kR, kG, kB>},
    {TERVOLIN_BGR, 1, 1, 1, {kPacked24}, FillPacked<kB, kG, kR>},
    {TERVOLIN_V308, 1, 1, 1, {kPacked24}, FillPacked<kCr, kY, kCb>},
    {TERVOLIN_RGBX, 1, 1, 1, {kPacked32}, FillPacked<kR, kG, kB, kX>},
    {TERVOLIN_XRGB, 1, 1, 1, {kPacked32}, FillPacked<kX, kR, kG, kB>},
    {TERVOLIN_BGRX, 1, 1, 1, {kPacked32}, FillPacked<kB, kG, kR, kX>},
    {TERVOLIN_XBGR, 1, 1, 1, {kPacked32}, FillPacked<kX, kB, kG, kR>},
    {TERVOLIN_RGBA, 1, 1, 1, {kPacked32}, FillPacked<kR, kG, kB, kA>},
    {TERVOLIN_ARGB, 1, 1, 1, {kPacked32}, FillPacked<kA, kR, kG, kB>},
    {TERVOLIN_BGRA, 1, 1, 1, {kPacked32}, FillPacked<kB, kG, kR, kA>},
    {TERVOLIN_ABGR, 1, 1, 1, {kPacked32}, FillPacked<kA, kB, kG, kR>},
    {TERVOLIN_V408X, 1, 1, 1, {kPacked32}, FillPacked<kCb, kY, kCr, kX>},
    {TERVOLIN_VUYX, 1, 1, 1, {kPacked32}, FillPacked<kCr, kCb, kY, kX>},
    {TERVOLIN_V408A, 1, 1, 1, {kPacked32}, FillPacked<kCb, kY, kCr, kA>},
    {TERVOLIN_AYUV, 1, 1, 1, {kPacked32}, FillPacked<kA, kY, kCb, kCr>},
    {TERVOLIN_VUYA, 1, 1, 1, {kPacked32}, FillPacked<kCr, kCb, kY, kA>},
};

std::string MultipleText(int multiple) {
    return multiple == 2 ? "even" : "a multiple of " + std::to_string(multiple);
}

}  // namespace

const FormatRecipe* FindRecipe(int32_t format) {
    for (const FormatRecipe& recipe : kRecipes) {
        if (recipe.format == format) return &recipe;
    }
    return nullptr;
}

std::string SizeRuleBroken(const FormatRecipe& recipe, int width, int height) {
    const bool widthBroken = width % recipe.widthMultiple != 0;
    const bool heightBroken = height % recipe.heightMultiple != 0;
    if (widthBroken && heightBroken && recipe.widthMultiple == recipe.heightMultiple)
        return "width and height must be " + MultipleText(recipe.widthMultiple);
    if (widthBroken && heightBroken) {
        return "width must be " + MultipleText(recipe.widthMultiple) + " and height " +
               MultipleText(recipe.heightMultiple);
    }
    if (widthBroken) return "width must be " + MultipleText(recipe.widthMultiple);
    if (heightBroken) return "height must be " + MultipleText(recipe.heightMultiple);
    return {};
}

}  // namespace bench
