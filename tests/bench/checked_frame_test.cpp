// The bench tool's proof of what a decoder wrote: a frame the decoder left
// alone, a single wrong byte and a write anywhere outside the rows are all
// reported, and an exact copy passes.
#include "checked_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bench_image.h"

namespace bench {
namespace {

// I420 at a size whose rows are not multiples of 64 bytes: 70 x 38 gives
// planes of 70 x 38, 35 x 19 and 35 x 19.
constexpr int kWidth = 70;
constexpr int kHeight = 38;

class CheckedFrameTest : public ::testing::Test {
protected:
    CheckedFrameTest() {
        recipe.fill(GeneratedImage(kWidth, kHeight), input);
        output.Poison(input, 0xff);
    }

    // What an exact decoder does: every row of the input, nothing else.
    void DecodeExactly() {
        for (int p = 0; p < recipe.planeCount; ++p) {
            for (int y = 0; y < output.Rows(p); ++y)
                std::memcpy(output.Row(p, y), input.Row(p, y), output.RowBytes(p));
        }
    }

    const FormatRecipe& recipe = *FindRecipe(TERVOLIN_I420);
    CheckedFrame input{recipe, kWidth, kHeight};
    CheckedFrame output{recipe, kWidth, kHeight};
};

TEST_F(CheckedFrameTest, ADecoderThatWritesNothingIsCaught) {
    for (int p = 0; p < recipe.planeCount; ++p) {
        for (int y = 0; y < output.Rows(p); ++y) {
            for (int x = 0; x < output.RowBytes(p); ++x)
                ASSERT_NE(output.Row(p, y)[x], input.Row(p, y)[x]) << p << " " << y << " " << x;
        }
    }
    EXPECT_EQ(output.FindPaddingWrite(), "");
    EXPECT_EQ(output.FindRowDifference(input).rfind("plane 0 row 0 byte 0: ", 0), 0u)
        << output.FindRowDifference(input);
}

TEST_F(CheckedFrameTest, AnExactDecodePassesAndOneWrongByteIsLocated) {
    DecodeExactly();
    EXPECT_EQ(output.FindPaddingWrite(), "");
    EXPECT_EQ(output.FindRowDifference(input), "");

    const uint8_t right = input.Row(2, 18)[34];
    output.Row(2, 18)[34] = static_cast<uint8_t>(right ^ 0x10);
    char expected[64];
    std::snprintf(expected, sizeof expected, "plane 2 row 18 byte 34: 0x%02x, expected 0x%02x",
                  right ^ 0x10, right);
    EXPECT_EQ(output.FindRowDifference(input), expected);
}

TEST_F(CheckedFrameTest, WritesOutsideTheRowsAreLocated) {
    const int32_t chromaPitch = output.Planes().plane[1].pitch;
    struct Case {
        int plane, row;
        ptrdiff_t offset;  // from the row's first byte
        const char* report;
    };
    const Case cases[] = {
        {0, 5, kWidth, "plane 0 row 5: byte 1 past the row's end was written"},
        {0, 0, -1, "plane 0: byte 1 before its first row was written"},
        {1, 0, -64, "plane 1: byte 64 before its first row was written"},
        {1, 7, chromaPitch - 1, "plane 1 row 7: byte 93 past the row's end was written"},
        {2, 18, 35 + 100, "plane 2 row 18: byte 101 past the row's end was written"},
    };
    for (const Case& c : cases) {
        DecodeExactly();
        uint8_t* byte = output.Row(c.plane, c.row) + c.offset;
        *byte = static_cast<uint8_t>(*byte ^ 1);
        EXPECT_EQ(output.FindPaddingWrite(), c.report);
        EXPECT_EQ(output.FindRowDifference(input), "");
        output.Poison(input, 0xff);
    }
}

}  // namespace
}  // namespace bench
