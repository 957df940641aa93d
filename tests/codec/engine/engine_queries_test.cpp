// The engine's queries and header operations, on the routes that exist.
#include <tervolin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/format/stream_header.h"
#include "engine/tervolin_engine.h"

namespace {

std::unique_ptr<Tervolin> MakeEngine() {
    return std::make_unique<Tervolin>(true, true);
}

TEST(EngineQueries, MaxFrameSize) {
    const auto engine = MakeEngine();
    // 262144 bytes of slack plus one byte per 4:2:0 sample: 262144 + 1920 x 1080 x 3 / 2 = 262144
    // + 3110400 = 3372544.
    EXPECT_EQ(engine->MaxFrameSize(TERVOLIN_YV12, 1920, 1080, TERVOLIN_COMP_YUV420), 3372544);
    // 4:4:4 keeps three full planes, so this is the slack plus three bytes per pixel.
    EXPECT_EQ(engine->MaxFrameSize(TERVOLIN_I444, 1920, 1080, TERVOLIN_COMP_YUV444),
              262144 + 3 * 1920 * 1080);
    // TERVOLIN_ANY is accepted as the target, and one plane of 6 x 30 = 180 samples is added to
    // the slack.
    EXPECT_EQ(engine->MaxFrameSize(TERVOLIN_Y8, 6, 30, TERVOLIN_ANY), 262144 + 180);
    // A decompress route is no compress route.
    EXPECT_EQ(engine->MaxFrameSize(TERVOLIN_COMP_YUV420, 1920, 1080, TERVOLIN_YV12), 0);
    // A pair without a route gives 0, as the reversed pair above does. The next check also gives
    // 0: 3 x 30000 x 30000 = 2.7e9 samples is more than INT32_MAX.
    EXPECT_EQ(engine->MaxFrameSize(TERVOLIN_BGRX, 1920, 1080, TERVOLIN_COMP_RGBA), 0);
    // Too large for the interface's int32 sizes.
    EXPECT_EQ(engine->MaxFrameSize(TERVOLIN_I444, 30000, 30000, TERVOLIN_COMP_YUV444), 0);
}

TEST(EngineQueries, MaxFrameSizeCoversTheBlockTablesOfVeryTallFrames) {
    const auto engine = MakeEngine();
    // 4 x 4,000,000: 142858 slices of three blocks each. Offsets, coder
    // indices and block prefixes alone exceed the 262144 bytes of slack.
    const int64_t blocks = 3 * ((4000000 + 27) / 28);
    // (4000000 + 27) / 28 rounds up to 142858 slices, so blocks = 428574. The sum is 53 fixed
    // bytes + 7 x 428574 + 768 + 48,000,000 = 51000839. That is well above the 48,262,144 that
    // slack plus samples would give.
    const int64_t expected = 32 + 4 + 1 + 16 + 7 * blocks + 3 * 256 + 3 * 4 * 4000000;
    // The size is rounded up to a multiple of 4: 51000839 becomes 51000840.
    EXPECT_EQ(engine->MaxFrameSize(TERVOLIN_I444, 4, 4000000, TERVOLIN_COMP_YUV444),
              (expected + 3) / 4 * 4);
}

TEST(EngineQueries, CheckCompressRoute) {
    const auto engine = MakeEngine();
    // A progressive 4:2:0 frame needs only even dimensions: height 1082 passes here, while the odd
    // width 1921 in the next check fails.
    EXPECT_TRUE(engine->CheckCompressRoute(TERVOLIN_I420, TERVOLIN_COMP_YUV420, 1920, 1082));
    EXPECT_FALSE(engine->CheckCompressRoute(TERVOLIN_I420, TERVOLIN_COMP_YUV420, 1921, 1080));
    // 4 x 4 is accepted with TERVOLIN_ANY as the target.
    EXPECT_TRUE(engine->CheckCompressRoute(TERVOLIN_I420, TERVOLIN_ANY, 4, 4));
    // A greyscale target has no chroma subsampling, so odd sizes such as 5 x 7 are accepted.
    EXPECT_TRUE(engine->CheckCompressRoute(TERVOLIN_Y8, TERVOLIN_COMP_YUV400, 5, 7));
    // Each bad value is tried as width and as height. 3 is just below the smallest accepted size,
    // 4. INT32_MIN covers the most negative input.
    for (int32_t size : {3, 0, -4, INT32_MIN}) {
        EXPECT_FALSE(engine->CheckCompressRoute(TERVOLIN_Y8, TERVOLIN_ANY, size, 64)) << size;
        EXPECT_FALSE(engine->CheckCompressRoute(TERVOLIN_Y8, TERVOLIN_ANY, 64, size)) << size;
    }
    // 3 x 50000 x 50000 samples is far beyond int32.
    EXPECT_FALSE(engine->CheckCompressRoute(TERVOLIN_I444, TERVOLIN_COMP_YUV444, 50000, 50000));
    // A compressed format as the source is refused, because that route only runs the other way.
    EXPECT_FALSE(engine->CheckCompressRoute(TERVOLIN_COMP_YUV420, TERVOLIN_I420, 64, 64));

    // The config stays on the engine and changes later route checks on the same instance.
    engine->SetCompressConfig(1, 2, false);  // interlaced: 4:2:0 heights in units of 4
    // 1082 % 4 = 2 fails once interlaced, while 1080 % 4 = 0 still passes.
    EXPECT_FALSE(engine->CheckCompressRoute(TERVOLIN_I420, TERVOLIN_COMP_YUV420, 1920, 1082));
    EXPECT_TRUE(engine->CheckCompressRoute(TERVOLIN_I420, TERVOLIN_COMP_YUV420, 1920, 1080));
}

TEST(EngineQueries, InitPlanes) {
    const auto engine = MakeEngine();
    PlaneInfo planes[4];
    int32_t total = 0;
    // With a null buffer, only pitches and sizes are filled in, and the data pointers stay null.
    // total receives the byte count a caller must allocate.
    ASSERT_TRUE(engine->InitPlanes(planes, nullptr, TERVOLIN_YV12, 1920, 1080, &total));
    // Packed pitches: chroma is half the width, and the unused fourth slot gets pitch 0 and size
    // 0.
    const int32_t pitches[] = {1920, 960, 960, 0};
    const int32_t sizes[] = {1920 * 1080, 960 * 540, 960 * 540, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(planes[i].data, nullptr);
        EXPECT_EQ(planes[i].pitch, pitches[i]);
        EXPECT_EQ(planes[i].size, sizes[i]);
    }
    // 1920 x 1080 x 3 / 2 = 3110400 bytes, one per 4:2:0 sample.
    EXPECT_EQ(total, 1920 * 1080 * 3 / 2);

    std::vector<uint8_t> buffer(static_cast<size_t>(total));
    // Given a buffer, the planes are laid end to end inside it; a null total pointer is accepted.
    ASSERT_TRUE(engine->InitPlanes(planes, buffer.data(), TERVOLIN_I420, 1920, 1080, nullptr));
    EXPECT_EQ(planes[1].data, buffer.data() + 1920 * 1080);
    EXPECT_EQ(planes[2].data, buffer.data() + 1920 * 1080 + 960 * 540);

    // A failed call must leave the caller's array as it was, so a pitch set beforehand is checked
    // to still be 77.
    PlaneInfo untouched[4];
    untouched[0].pitch = 77;
    // B64A has no route here, so the call fails without writing.
    EXPECT_FALSE(engine->InitPlanes(untouched, nullptr, TERVOLIN_B64A, 64, 64, nullptr));
    EXPECT_EQ(untouched[0].pitch, 77);
    // These dimensions overflow the int32 sizes, so the call fails.
    EXPECT_FALSE(engine->InitPlanes(untouched, nullptr, TERVOLIN_I444, 30000, 30000, nullptr));
}

TEST(EngineQueries, FormatLookups) {
    const auto engine = MakeEngine();
    // The lookup works in both directions, from pixel format to compressed format and back.
    EXPECT_EQ(engine->DefaultCounterpartFormat(TERVOLIN_BGRX), TERVOLIN_COMP_RGB);
    EXPECT_EQ(engine->DefaultCounterpartFormat(TERVOLIN_COMP_RGB), TERVOLIN_BGRX);
    // A format number that the lookup does not list yields 0.
    EXPECT_EQ(engine->DefaultCounterpartFormat(116), 0);
    EXPECT_EQ(engine->NativeCompressedFormat(TERVOLIN_YV12), TERVOLIN_COMP_YUV420);
    bool noRoute = false;
    // A format with a route but no flip support returns false and clears noRoute.
    EXPECT_FALSE(engine->FormatSupportsFlip(TERVOLIN_I420, &noRoute));
    EXPECT_FALSE(noRoute);
    // The same flag is set when the format is unknown. The next query resets it, so every call
    // writes the flag whatever the outcome.
    EXPECT_FALSE(engine->FormatSupportsFlip(999, &noRoute));
    EXPECT_TRUE(noRoute);
    EXPECT_FALSE(engine->FormatSupportsMax32768(TERVOLIN_Y8, &noRoute));
    EXPECT_FALSE(noRoute);
}

// The buffer is prefilled with 0xEE so bytes the engine does not write stay visible. It is cleared
// on failure, so callers can test for failure by its size.
std::vector<uint8_t> Header(Tervolin& engine, int32_t pixelFormat, int32_t width, int32_t height,
                            int32_t target) {
    std::vector<uint8_t> bytes(32, 0xEE);
    // A failure clears the buffer, which leaves a size of 0 for the caller to check.
    if (!engine.WriteStreamHeader(bytes.data(), pixelFormat, width, height, target)) bytes.clear();
    return bytes;
}

TEST(EngineStreamHeader, WrittenBytes) {
    const auto engine = MakeEngine();
    const std::vector<uint8_t> expected = {
        'T',  'R',  'V', 'N', 0x20, 0,    0, 0, 7,    105,  12, 2, 0x00, 0x00, 0x22, 0x00,
        0x80, 0x07, 0,   0,   0x38, 0x04, 0, 0, 0x80, 0x07, 0,  0, 0x1C, 0,    0,    0};
    // The whole 32-byte header is compared byte for byte, so any change to its layout or default
    // values fails here.
    EXPECT_EQ(Header(*engine, TERVOLIN_YV12, 1920, 1080, TERVOLIN_COMP_YUV420), expected);
    // The size does not depend on the target being named; TERVOLIN_ANY also gives 32.
    EXPECT_EQ(engine->StreamHeaderSize(TERVOLIN_YV12, 1920, 1080, TERVOLIN_ANY), 32);

    // BT.601, full range, interlaced: all recorded for a YUV format.
    engine->SetCompressConfig(3, 1, true);
    // This header is written after the SetCompressConfig call above, so the config is expected in
    // it. A Y8 source with TERVOLIN_ANY resolves to the greyscale compressed format.
    const StreamHeader yuv =
        stream_header::Read(Header(*engine, TERVOLIN_Y8, 64, 64, TERVOLIN_ANY).data());
    EXPECT_EQ(yuv.compressedFormat, TERVOLIN_COMP_YUV400);
    EXPECT_EQ(yuv.colorSpace, 1);
    EXPECT_EQ(yuv.flags, 0x220006u);
    EXPECT_EQ(stream_header::EntropyMode(yuv), 2);

    // Colour spaces other than 1 and 2 are stored as 2.
    engine->SetCompressConfig(0, 7, false);
    // Any colour-space value other than 1 or 2 is stored as 2 on the engine itself, before any
    // header is written.
    EXPECT_EQ(engine->colorSpace, 2);
}

TEST(EngineStreamHeader, NoRouteWritesOnlyTheFixedStart) {
    const auto engine = MakeEngine();
    // Prefilled with 0xEE; only the first nine bytes are checked after the failed write.
    std::vector<uint8_t> bytes(32, 0xEE);
    EXPECT_FALSE(
        engine->WriteStreamHeader(bytes.data(), TERVOLIN_BGRX, 64, 64, TERVOLIN_COMP_RGBA));
    // These are the magic, 32 in the length field and version 7. They sit at the positions
    // MakeHeader in the support header fills: bytes 0 to 3, 4 to 7, and 8.
    EXPECT_EQ(std::memcmp(bytes.data(), "TRVN\x20\0\0\0\x07", 9), 0);
    // A compressed format as the source, or an unknown format, gives a header size of 0.
    EXPECT_EQ(engine->StreamHeaderSize(TERVOLIN_COMP_RGB, 64, 64, TERVOLIN_ANY), 0);
    EXPECT_EQ(engine->StreamHeaderSize(TERVOLIN_UNKNOWN, 64, 64, TERVOLIN_ANY), 0);
}

TEST(EngineStreamHeader, CanDecompress) {
    const auto engine = MakeEngine();
    // A 64 x 60 I420 header is the base that each change below edits.
    const std::vector<uint8_t> good = Header(*engine, TERVOLIN_I420, 64, 60, TERVOLIN_ANY);
    ASSERT_EQ(good.size(), 32u);
    // The same 4:2:0 header decodes to YV12 as well as to I420.
    EXPECT_TRUE(engine->CanDecompress(good.data(), 32, TERVOLIN_YV12));
    EXPECT_TRUE(engine->CanDecompress(good.data(), 32, TERVOLIN_I420));
    EXPECT_FALSE(engine->CanDecompress(good.data(), 32, TERVOLIN_V210));  // no route
    // A length one byte short of the header is refused.
    EXPECT_FALSE(engine->CanDecompress(good.data(), 31, TERVOLIN_YV12));

    struct Change {
        const char* what;
        size_t offset;
        uint32_t value;
        bool accepted;
    };
    // Offsets follow MakeHeader's layout: flags at 12, width at 16, height at 20, and slice height
    // at 28. Each value is written as four bytes in the host's order. 60 is a multiple of 4, so
    // the interlaced entry is accepted.
    const Change changes[] = {
        {"slice height 16", 28, 16, true},
        {"slice height 0", 28, 0, false},
        {"negative slice height", 28, 0xFFFFFFF0u, false},
        {"odd slice height for 4:2:0", 28, 27, false},
        {"entropy mode 1", 12, 0x120000, true},
        {"entropy mode 0", 12, 0x020000, false},
        {"entropy mode 3", 12, 0x320000, false},
        {"width 0", 16, 0, false},
        {"negative height", 20, 0xFFFFFFFCu, false},
        {"odd width for 4:2:0", 16, 63, false},
        {"interlaced, height a multiple of 4", 12, 0x220002, true},
        {"huge frame", 16, 0x40000000, false},
    };
    for (const Change& change : changes) {
        std::vector<uint8_t> header = good;
        // A fresh copy of the good header is made for each change, so only one field differs from
        // it at a time.
        std::memcpy(header.data() + change.offset, &change.value, 4);
        EXPECT_EQ(engine->CanDecompress(header.data(), 32, TERVOLIN_I420), change.accepted)
            << change.what;
    }
    std::vector<uint8_t> header = good;
    // Byte 10 is the maximum code length, and 12 is what an 8-bit header carries.
    header[10] = 11;  // not the longest code of 8-bit samples
    EXPECT_FALSE(engine->CanDecompress(header.data(), 32, TERVOLIN_I420));
    header = good;
    // Byte 11 is the colour space; only 1 and 2 are ever stored, so 3 is refused.
    header[11] = 3;
    EXPECT_FALSE(engine->CanDecompress(header.data(), 32, TERVOLIN_I420));
    // Thin slices of a tall frame: more blocks than the pixels justify.
    const std::vector<uint8_t> tall = Header(*engine, TERVOLIN_Y8, 4, 400000, TERVOLIN_ANY);
    // A 4 x 400000 header with the default slice height is accepted.
    ASSERT_EQ(tall.size(), 32u);
    EXPECT_TRUE(engine->CanDecompress(tall.data(), 32, TERVOLIN_Y8));
    header = tall;
    const uint32_t slice1 = 1;
    std::memcpy(header.data() + 28, &slice1, 4);
    // A slice height of 1 gives 400000 slices of 4 pixels each, which is refused.
    EXPECT_FALSE(engine->CanDecompress(header.data(), 32, TERVOLIN_Y8));
    // Interlaced with a slice height of 30: fields of 4:2:0 need units of 4.
    header = good;
    // 30 % 4 = 2, so an interlaced 4:2:0 stream cannot use this slice height.
    const uint32_t interlacedFlags = 0x220002, slice30 = 30;
    std::memcpy(header.data() + 12, &interlacedFlags, 4);
    std::memcpy(header.data() + 28, &slice30, 4);
    EXPECT_FALSE(engine->CanDecompress(header.data(), 32, TERVOLIN_I420));
}

}  // namespace
