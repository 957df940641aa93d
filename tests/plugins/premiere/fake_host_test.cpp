// The fake host itself: every later Premiere test trusts what it does.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fake_host/fake_host.h"
#include "support/suite_holder.h"

namespace {

using fake_host::FakeHost;
using premiere::pixelFormatCode;

// Checks both routes to host memory, the function table in StandardParms and the Memory Manager
// Suite from the basic suite. liveBlocks counts blocks that have been allocated and not yet freed.
TEST(FakeHost, StandardParmsLeadToTheBasicSuiteAndHostMemory) {
    FakeHost host;
    EXPECT_EQ(premiere::basicSuiteOf(host.standardParms()), host.basicSuite());
    char* block = host.standardParms()->functions->memory->allocate(516);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(host.liveBlocks(), 1u);
    host.freeBlock(block);

    premiere::HostSuite<premiere::MemoryManagerSuite> memory(host.basicSuite());
    // handOutBlock gives out a host block that the suite's freePointer must release, bringing the
    // live count back to zero.
    memory.get()->freePointer(host.handOutBlock(8));
    EXPECT_EQ(host.liveBlocks(), 0u);
}

TEST(FakeHost, TimeDividesFrameAndSampleRates) {
    FakeHost host;
    premiere::HostSuite<premiere::TimeSuite> time(host.basicSuite());
    std::int64_t ticks = 0;
    ASSERT_EQ(time.get()->ticksPerAudioSample(48000.0f, &ticks), 0);
    EXPECT_EQ(ticks, 5292000);
    // Each whole frame or sample rate must divide the tick rate evenly, so one frame or sample is
    // a whole number of ticks.
    for (const std::int64_t rate : {24, 25, 30, 50, 60, 44100, 48000, 96000})
        EXPECT_EQ(FakeHost::kTicksPerSecond % rate, 0) << rate;
    // 1001-based rates: 24000/1001, 30000/1001, 60000/1001.
    for (const std::int64_t rate : {24000, 30000, 60000})
        EXPECT_EQ(FakeHost::kTicksPerSecond * 1001 % rate, 0) << rate;
}

TEST(FakeHost, FramesAreCountedAndPadded) {
    FakeHost host;
    premiere::HostSuite<premiere::PPixCreatorSuite> creator(host.basicSuite());
    premiere::HostSuite<premiere::PPixSuite> ppix(host.basicSuite());
    // The frame is 3 pixels wide and 2 high. At 4 bytes per bgra pixel, a row needs at least 12
    // bytes, and the host may pad it beyond that.
    const premiere::FrameRect bounds{0, 0, 3, 2};
    premiere::PPixHandle frame = nullptr;
    ASSERT_EQ(creator.get()->createPPix(&frame, premiere::kPPixReadWrite, pixelFormatCode("bgra"),
                                        &bounds),
              0);
    std::int32_t rowBytes = 0;
    char* pixels = nullptr;
    premiere::PrPixelFormat format = 0;
    EXPECT_EQ(ppix.get()->rowBytes(frame, &rowBytes), 0);
    EXPECT_GE(rowBytes, 12);
    EXPECT_EQ(ppix.get()->pixels(frame, premiere::kPPixReadWrite, &pixels), 0);
    // Writes every byte of both rows, so a buffer smaller than rowBytes × height would overrun.
    std::memset(pixels, 1, static_cast<std::size_t>(rowBytes) * 2);
    EXPECT_EQ(ppix.get()->pixelFormat(frame, &format), 0);
    EXPECT_EQ(format, pixelFormatCode("bgra"));
    EXPECT_EQ(ppix.get()->dispose(frame), 0);
    // The created and disposed counters are what later tests use to detect leaked frames.
    EXPECT_EQ(host.framesCreated(), 1);
    EXPECT_EQ(host.framesDisposed(), 1);
    // A pixel format the host cannot make.
    EXPECT_NE(creator.get()->createPPix(&frame, premiere::kPPixReadWrite, pixelFormatCode("prgb"),
                                        &bounds),
              0);
}

// One exact scaling in both directions: integers of up to 24 bits and the
// floats they give survive a round trip.
TEST(FakeHost, AudioScaling) {
    FakeHost host;
    premiere::HostSuite<premiere::AudioSuite> audio(host.basicSuite());
    struct Case {
        int slot;
        int bytes;
        float in[4];
        std::int32_t out[4];
    };
    // In each row, 1.0 or more clamps to the type's maximum and −1.0 gives its minimum. For
    // example, at 16 bits 0.5 × 32768 = 16384, and (1/65536) × 32768 = 0.5, which rounds to 0.
    const Case cases[] = {
        // Halves round to even: -1.5 -> -2, 0.5 -> 0, 1.5 -> 2.
        {0, 1, {0.5f, -1.0f, 1.0f, -0.01171875f}, {64, -128, 127, -2}},
        {1, 2, {0.5f, -1.0f, 2.0f, 1.0f / 65536}, {16384, -32768, 32767, 0}},
        {2, 3, {0.25f, -1.0f, 1.0f, 3.0f / 16777216}, {2097152, -8388608, 8388607, 2}},
        {3, 4, {0.5f, -1.0f, 1.0f, -0.75f}, {1073741824, INT32_MIN, INT32_MAX, -1610612736}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes * 8);
        float left[2] = {c.in[0], c.in[2]};
        // left takes in[0] and in[2] and right takes in[1] and in[3], so the interleaved order of
        // frames 0 and 1 reproduces in[0..3] and out[0..3].
        float right[2] = {c.in[1], c.in[3]};
        float* channels[2] = {left, right};
        unsigned char interleaved[4 * 4] = {};
        ASSERT_EQ(audio.get()->fromFloat[c.slot](channels, interleaved, 2, 2), 0);
        // Interleaved: frame 0 left, right, frame 1 left, right.
        for (int i = 0; i < 4; ++i) {
            std::int32_t value = 0;
            std::memcpy(&value, interleaved + i * c.bytes, c.bytes);
            // Shifting the low c.bytes bytes to the top and back sign-extends them. For 3 bytes,
            // 0xFFFFFE becomes −2.
            value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value)
                                              << (32 - 8 * c.bytes)) >>
                    (32 - 8 * c.bytes);
            EXPECT_EQ(value, c.out[i]) << "sample " << i;
        }
        float back[2][2];
        float* backChannels[2] = {back[0], back[1]};
        ASSERT_EQ(audio.get()->toFloat[c.slot](interleaved, backChannels, 2, 2), 0);
        // The scale is 2^(bits−1), for example 128 at 8 bits and 8388608 at 24 bits. The first
        // sample read back must equal its integer divided by this scale.
        const float scale = static_cast<float>(1u << (8 * c.bytes - 1));
        EXPECT_EQ(back[0][0], static_cast<float>(c.out[0] / double(scale)));
        // Frame 0 of the right channel is −1.0 in every case; it becomes the minimum integer and
        // must come back as exactly −1.
        EXPECT_EQ(back[1][0], -1.0f);
    }
}

}  // namespace
