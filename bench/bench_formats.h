// The pixel formats the bench tool can make from its picture: one recipe per
// format, each giving the layout of the format's planes, the sizes it allows
// and how its samples are derived from RGB. A format without a recipe is
// listed by the tool but not measured.
#pragma once

#include <cstdint>
#include <string>

#include "bench_image.h"

namespace bench {

class CheckedFrame;

// One plane of a format: bytes per pixel at the plane's own resolution and
// the subsampling (plane width = frame width >> xShift).
struct PlaneShape {
    int bytesPerPixel = 0;
    int xShift = 0;
    int yShift = 0;
};

struct FormatRecipe {
    int32_t format;
    int widthMultiple;  // the frame sizes the format allows
    int heightMultiple;
    int planeCount;
    PlaneShape planes[4];
    // Writes the picture (of the frame's size) into the frame's rows.
    void (*fill)(const RgbImage& image, CheckedFrame& frame);
};

// The recipe of a pixel format, or null when the tool cannot make it.
const FormatRecipe* FindRecipe(int32_t format);

// Why the format does not allow a size ("width and height must be even"),
// or empty when it does.
std::string SizeRuleBroken(const FormatRecipe& recipe, int width, int height);

}  // namespace bench
