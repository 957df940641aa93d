// The importer's frame-rate arithmetic, where the host's 31-bit durations
// and 64-bit ticks meet the file's 32-bit rates.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "importer/video_info.h"

namespace {

using premiere::VideoInfo;

// Each case passes a stream's rate and scale with a frame count to adjustFrameRate, which writes
// the pair back through num and den; both start at zero, and no expected pair has a zero, so a
// call that left them untouched fails.
TEST(VideoFrameRate, Adjustment) {
    struct Case {
        std::uint32_t rate;
        std::uint32_t scale;
        std::uint64_t frames;
        std::int32_t num;
        std::int32_t den;
    };
    // Per these cases, a near-NTSC rate such as 2997/100 becomes the exact 30000/1001, and 50/2
    // reduces to 25/1. A zero rate or scale, or a value above the int32 range such as 0xFFFFFFFF
    // or 0x80000000, falls back to 30/1, and so does 1/0xFFFFFFFF.
    const Case cases[] = {
        {30000, 1001, 10, 30000, 1001},
        {2997, 100, 10, 30000, 1001},
        {24000, 1001, 10, 24000, 1001},
        {25, 1, 10, 25, 1},
        {50, 2, 10, 25, 1},
        {25, 2, 10, 25, 2},
        {0, 1, 10, 30, 1},
        {25, 0, 10, 30, 1},
        {0xFFFFFFFFu, 1, 10, 30, 1},
        {1, 0xFFFFFFFFu, 10, 30, 1},
        {0x80000000u, 1, 10, 30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.scale));
        std::int32_t num = 0;
        std::int32_t den = 0;
        VideoInfo::adjustFrameRate(c.rate, c.scale, c.frames, num, den);
        EXPECT_EQ(num, c.num);
        EXPECT_EQ(den, c.den);
    }
}

// For 3,000,000 frames, den 1001 would give a duration of 3,003,000,000, which is past
// 2,147,483,647, so den has to shrink. The rate only has to stay within 0.05 of 29.97.
TEST(VideoFrameRate, LongStreamsKeepTheDurationIn31Bits) {
    for (std::uint64_t frames : {3000000ull, 2147483647ull, 5000000000ull}) {
        SCOPED_TRACE(frames);
        std::int32_t num = 0;
        std::int32_t den = 0;
        VideoInfo::adjustFrameRate(30000, 1001, frames, num, den);
        EXPECT_GE(num, 1);
        EXPECT_GE(den, 1);
        // At 5,000,000,000 frames even den 1 passes 31 bits, so that count is only checked for a
        // positive num and den.
        if (frames <= 2147483647ull) {
            EXPECT_LE(std::uint64_t(den) * frames, 2147483647ull);
        }
        // The rate stays near 29.97 where whole numbers allow it.
        if (frames == 3000000ull) {
            EXPECT_NEAR(double(num) / den, 29.97, 0.05);
        }
    }
}

// ticksPerFrame is checked as ticksPerSecond × den / num. For example, 254016000000 / 30000 =
// 8467200 exactly, times 1001.
TEST(VideoFrameRate, TicksPerFrame) {
    constexpr std::int64_t kTicks = 254016000000;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t ticksPerSecond;
        std::int32_t num;
        std::int32_t den;
        std::int64_t expected;
    };
    // With 2147483647/2147483646, the product of ticks and den overflows int64, yet the exact
    // quotient, 254016000000 − 118.3 = 254015999881.7, fits and is truncated. With 1/2147483647
    // the quotient itself is too large and clamps to the int64 maximum. A zero num, den or tick
    // rate gives 0.
    const Case cases[] = {
        {kTicks, 25, 1, kTicks / 25},
        {kTicks, 30000, 1001, kTicks / 30000 * 1001},
        // den x ticks leaves 64 bits; the quotient does not.
        {kTicks, 2147483647, 2147483646, 254015999881},
        {kTicks, 1, 2147483647, kMax},
        {kTicks, 0, 1, 0},
        {kTicks, 1, 0, 0},
        {0, 25, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den));
        EXPECT_EQ(VideoInfo::ticksPerFrame(c.ticksPerSecond, c.num, c.den), c.expected);
    }
}

}  // namespace
