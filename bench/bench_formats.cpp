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

constexpr PlaneShape kFull{1, 0, 0};
constexpr PlaneShape kHalf{1, 1, 0};
constexpr PlaneShape kQuarter{1, 1, 1};

constexpr FormatRecipe kRecipes[] = {
    {TERVOLIN_Y8, 1, 1, 1, {kFull}, FillYuvPlanes<kY>},
    {TERVOLIN_I420, 2, 2, 3, {kFull, kQuarter, kQuarter}, FillYuvPlanes<kY, kCb, kCr>},
    {TERVOLIN_YV12, 2, 2, 3, {kFull, kQuarter, kQuarter}, FillYuvPlanes<kY, kCr, kCb>},
    {TERVOLIN_I444, 1, 1, 3, {kFull, kFull, kFull}, FillYuvPlanes<kY, kCb, kCr>},
    {TERVOLIN_YV24, 1, 1, 3, {kFull, kFull, kFull}, FillYuvPlanes<kY, kCr, kCb>},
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
