// The bench tool's 4-byte frames: each format's bytes in its own order, the
// filler byte opaque, and alpha a matte that is opaque in the centre and
// transparent in the corners (a constant alpha would flatter the fourth
// plane's compression).
#include <gtest/gtest.h>

#include <vector>

#include "bench_formats.h"
#include "bench_image.h"
#include "checked_frame.h"

namespace bench {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 36;

// R 200, G 100, B 50 everywhere: BT.709 limited Y 117, Cb 96, Cr 174.
RgbImage UniformImage() {
    RgbImage image{kWidth, kHeight, {}};
    for (int i = 0; i < kWidth * kHeight; ++i)
        image.rgb.insert(image.rgb.end(), {200, 100, 50});
    return image;
}

TEST(BenchFormatsTest, FourBytePixelsHoldTheirSamplesInTheFormatsOrder) {
    constexpr int kAlpha = -1;  // the matte: 255 in the centre, 0 in the corners
    struct Case {
        int32_t format;
        int bytes[4];
    };
    const Case cases[] = {
        {TERVOLIN_RGBX, {200, 100, 50, 255}},     {TERVOLIN_XRGB, {255, 200, 100, 50}},
        {TERVOLIN_BGRX, {50, 100, 200, 255}},     {TERVOLIN_XBGR, {255, 50, 100, 200}},
        {TERVOLIN_RGBA, {200, 100, 50, kAlpha}},  {TERVOLIN_ARGB, {kAlpha, 200, 100, 50}},
        {TERVOLIN_BGRA, {50, 100, 200, kAlpha}},  {TERVOLIN_ABGR, {kAlpha, 50, 100, 200}},
        {TERVOLIN_V408X, {96, 117, 174, 255}},    {TERVOLIN_VUYX, {174, 96, 117, 255}},
        {TERVOLIN_V408A, {96, 117, 174, kAlpha}}, {TERVOLIN_AYUV, {kAlpha, 117, 96, 174}},
        {TERVOLIN_VUYA, {174, 96, 117, kAlpha}},
    };
    const RgbImage image = UniformImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const FormatRecipe* recipe = FindRecipe(c.format);
        ASSERT_NE(recipe, nullptr);
        CheckedFrame frame(*recipe, kWidth, kHeight);
        recipe->fill(image, frame);
        ASSERT_EQ(frame.RowBytes(0), 4 * kWidth);
        const uint8_t* centre = frame.Row(0, kHeight / 2) + 4 * (kWidth / 2);
        const uint8_t* corners[] = {frame.Row(0, 0), frame.Row(0, kHeight - 1) + 4 * (kWidth - 1)};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(centre[i], c.bytes[i] == kAlpha ? 255 : c.bytes[i]) << "byte " << i;
            for (const uint8_t* corner : corners)
                EXPECT_EQ(corner[i], c.bytes[i] == kAlpha ? 0 : c.bytes[i]) << "byte " << i;
        }
    }
}

TEST(BenchFormatsTest, TheMatteFadesSoftly) {
    const FormatRecipe& recipe = *FindRecipe(TERVOLIN_RGBA);
    CheckedFrame frame(recipe, kWidth, kHeight);
    recipe.fill(UniformImage(), frame);
    // Along the diagonal from the centre to a corner alpha never rises, and
    // a good part of the way lies in between opaque and transparent (a soft
    // edge, not a cut-out).
    const int steps = kHeight / 2;
    int previous = 255, partial = 0;
    for (int i = 0; i < steps; ++i) {
        const int alpha =
            frame.Row(0, kHeight / 2 + i)[4 * (kWidth / 2 + i * kWidth / kHeight) + 3];
        EXPECT_LE(alpha, previous) << "step " << i;
        if (alpha > 0 && alpha < 255) ++partial;
        previous = alpha;
    }
    EXPECT_GE(partial, steps / 4);
}

}  // namespace
}  // namespace bench
