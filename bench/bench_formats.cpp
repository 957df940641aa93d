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

enum Sample { kY, kCb, kCr };

// BT.709 limited-range Y, Cb or Cr of one RGB pixel.
uint8_t YuvSample(const uint8_t* p, Sample sample) {
    const double r = p[0], g = p[1], b = p[2];
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    switch (sample) {
        case kY:
            return ClampByte(16 + luma * 219 / 255);
        case kCb:
            return ClampByte(128 + (b - luma) / 1.8556 * 224 / 255);
        case kCr:
            return ClampByte(128 + (r - luma) / 1.5748 * 224 / 255);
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

// Packed 3-byte pixels: byte i of each pixel is `kByte(rgb, i)`.
template <uint8_t (*kByte)(const uint8_t* rgb, int i)>
void FillPacked24(const RgbImage& image, CheckedFrame& frame) {
    for (int y = 0; y < frame.Rows(0); ++y) {
        uint8_t* row = frame.Row(0, y);
        for (int x = 0; x < image.width; ++x) {
            for (int i = 0; i < 3; ++i)
                row[3 * x + i] = kByte(image.At(x, y), i);
        }
    }
}

// RGB keeps the picture's byte order, BGR reverses it.
template <bool kBgr>
uint8_t RgbByte(const uint8_t* rgb, int i) {
    return rgb[kBgr ? 2 - i : i];
}

// V308: Cr, Y, Cb.
uint8_t V308Byte(const uint8_t* rgb, int i) {
    constexpr Sample kOrder[] = {kCr, kY, kCb};
    return YuvSample(rgb, kOrder[i]);
}

constexpr PlaneShape kFull{1, 0, 0};
constexpr PlaneShape kPacked422{2, 0, 0};
constexpr PlaneShape kPacked24{3, 0, 0};
constexpr PlaneShape kHalf{1, 1, 0};
constexpr PlaneShape kQuarter{1, 1, 1};

constexpr FormatRecipe kRecipes[] = {
    {TERVOLIN_Y8, 1, 1, 1, {kFull}, FillYuvPlanes<kY>},
    {TERVOLIN_I420, 2, 2, 3, {kFull, kQuarter, kQuarter}, FillYuvPlanes<kY, kCb, kCr>},
    {TERVOLIN_YV12, 2, 2, 3, {kFull, kQuarter, kQuarter}, FillYuvPlanes<kY, kCr, kCb>},
    {TERVOLIN_I444, 1, 1, 3, {kFull, kFull, kFull}, FillYuvPlanes<kY, kCb, kCr>},
    {TERVOLIN_YV24, 1, 1, 3, {kFull, kFull, kFull}, FillYuvPlanes<kY, kCr, kCb>},
    {TERVOLIN_YUY2, 2, 1, 1, {kPacked422}, FillPacked422<false>},
    {TERVOLIN_UYVY, 2, 1, 1, {kPacked422}, FillPacked422<true>},
    {TERVOLIN_RGB, 1, 1, 1, {kPacked24}, FillPacked24<RgbByte<false>>},
    {TERVOLIN_BGR, 1, 1, 1, {kPacked24}, FillPacked24<RgbByte<true>>},
    {TERVOLIN_V308, 1, 1, 1, {kPacked24}, FillPacked24<V308Byte>},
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
