// Stream set-up: begins, blocks and buffers, the coder list, the plane check.
#include <gtest/gtest.h>

#include <memory>

#include "codec/engine/engine_test_support.h"
#include "engine/entropy/huff_coder.h"

namespace {

using engine_test::HeaderFields;
using engine_test::MakeHeader;

// Each test gets its own engine and CompressInfo, so the block and coder lists start from a fresh
// engine.
struct EngineStream : ::testing::Test {
    std::unique_ptr<Tervolin> engine = std::make_unique<Tervolin>(true, true);
    Tervolin::CompressInfo info;

    // The helper builds the header bytes with MakeHeader and hands them to the engine's own
    // BeginCompress.
    bool BeginCompress(const HeaderFields& fields, int32_t pixelFormat) {
        const std::vector<uint8_t> header = MakeHeader(fields);
        return engine->BeginCompress(info, header.data(), pixelFormat);
    }
};

TEST_F(EngineStream, FullHdBlocksOfThreePlanes) {
    HeaderFields fields;
    fields.width = 1920;
    fields.height = 1080;
    fields.compressedFormat = TERVOLIN_COMP_YUV444;
    ASSERT_TRUE(BeginCompress(fields, TERVOLIN_I444));
    // 1080 rows in slices of 28 gives 38 full slices plus one of 16, so 39 slices. Blocks are
    // stored plane by plane, so index = plane x 39 + slice.
    ASSERT_EQ(engine->blocks.size(), 117u);  // 3 planes x 39 slices
    // Block 39 is plane 1, slice 0. Its coder index equals its plane, so there is one coder per
    // plane.
    const BlockState& entry39 = engine->blocks[39];
    EXPECT_EQ(entry39.plane, 1);
    EXPECT_EQ(entry39.slice, 0);
    EXPECT_EQ(entry39.coder, 1);
    EXPECT_EQ(engine->blocks[37].rows, 28);
    EXPECT_EQ(engine->blocks[38].rows, 16);  // the last slice
    // The last slice starts at row 38 x 28 = 1064 and covers the remaining 16 rows.
    EXPECT_EQ(engine->blocks[38].firstRow, 38 * 28);
    // Each encode buffer holds at least 12 bits per sample for a full slice, plus 8 bytes: 1920 x
    // 28 x 12 / 8 + 8 = 80648 bytes. Each block also has a 256-entry count table, one entry per
    // 8-bit value.
    for (const BlockState& block : engine->blocks) {
        EXPECT_EQ(block.width, 1920);
        // Room for the longest code of every sample.
        EXPECT_GE(block.encoded.size(), 1920u * 28 * 12 / 8 + 8);
        EXPECT_EQ(block.counts.size(), 256u);
    }
    EXPECT_EQ(engine->coders.size(), 3u);
    // The route's frontend points into the engine's own member for the I444 format.
    EXPECT_EQ(info.route.frontend, &engine->frontendI444);
    EXPECT_TRUE(info.compressing);
    EXPECT_EQ(info.header->width, 1920);
}

TEST_F(EngineStream, ChromaBlocksOf420) {
    HeaderFields fields;
    fields.width = 1920;
    fields.height = 1080;
    ASSERT_TRUE(BeginCompress(fields, TERVOLIN_I420));
    ASSERT_EQ(engine->blocks.size(), 117u);
    for (int plane = 1; plane < 3; ++plane) {
        for (int slice = 0; slice < 39; ++slice) {
            // 4:2:0 chroma slices are half the luma slice: 960 wide and 14 rows. The last slice
            // holds 540 - 38 x 14 = 8 rows.
            const BlockState& block = engine->blocks[static_cast<size_t>(plane) * 39 + slice];
            EXPECT_EQ(block.width, 960);
            EXPECT_EQ(block.firstRow, slice * 14);
            EXPECT_EQ(block.rows, slice == 38 ? 8 : 14);
        }
    }
}

TEST_F(EngineStream, BuffersOnlyGrowAndBlocksFollowTheStream) {
    HeaderFields large;
    large.width = 640;
    large.height = 480;
    ASSERT_TRUE(BeginCompress(large, TERVOLIN_I420));
    // The capacity and the aligned start are recorded so the smaller stream below can be checked
    // to reuse them.
    const size_t residualCapacity = engine->residualBuffer.capacity;
    const uint8_t* residualStart = engine->residualBuffer.aligned;
    // The capacity is more than the 460800 samples of a 640 x 480 4:2:0 frame.
    EXPECT_GT(residualCapacity, 640u * 480u * 3 / 2);

    HeaderFields small;
    small.width = 64;
    small.height = 30;
    small.compressedFormat = TERVOLIN_COMP_YUV400;
    ASSERT_TRUE(BeginCompress(small, TERVOLIN_Y8));
    // 30 rows split into slices of 28 and 2 in the single greyscale plane.
    EXPECT_EQ(engine->blocks.size(), 2u);  // 1 plane x 2 slices
    EXPECT_EQ(engine->blocks[1].rows, 2);
    EXPECT_EQ(engine->coders.size(), 1u);
    // A smaller stream keeps the same capacity and the same aligned address, so buffers are not
    // shrunk or moved.
    EXPECT_EQ(engine->residualBuffer.capacity, residualCapacity);
    EXPECT_EQ(engine->residualBuffer.aligned, residualStart);
}

TEST_F(EngineStream, DecompressStreamTakesTheHeadersSliceHeight) {
    HeaderFields fields;
    fields.width = 64;
    fields.height = 40;
    fields.sliceHeight = 16;
    const std::vector<uint8_t> header = MakeHeader(fields);
    // The header's length of 32 is passed explicitly. The slice height is taken from the header:
    // 16 rather than 28.
    ASSERT_TRUE(engine->BeginDecompress(info, header.data(), 32, TERVOLIN_I420));
    // 40 luma rows split as 16, 16, 8, so there are three slices per plane.
    ASSERT_EQ(engine->blocks.size(), 9u);  // 3 planes x 3 slices
    EXPECT_EQ(engine->blocks[0].rows, 16);
    EXPECT_EQ(engine->blocks[2].rows, 8);
    // Chroma has 20 rows, so its slices are 8, 8 and 4 rows.
    EXPECT_EQ(engine->blocks[3].rows, 8);  // chroma
    // Encode buffers are only sized when compressing; a decompress stream leaves them empty.
    EXPECT_TRUE(engine->blocks[0].encoded.empty());
    EXPECT_FALSE(info.compressing);
    EXPECT_EQ(info.route.direction, kRouteDecompress);
}

TEST_F(EngineStream, HeaderCodeTablesThatEndEarlyLeaveZeros) {
    HeaderFields fields;
    fields.version = 6;
    fields.flags = 1u << 17;  // bit 0 clear: tables in the header
    fields.compressedFormat = TERVOLIN_COMP_YUV400;
    // Plane 0 complete (256 lengths of 8), nothing more.
    std::vector<uint8_t> header = MakeHeader(fields, 2);
    // MakeHeader(fields, 2) added two bytes after the 32-byte header and set the length field to
    // 34. These two bytes carry the table.
    header[32] = 0x88;
    header[33] = 255;
    ASSERT_TRUE(engine->BeginDecompress(info, header.data(), 34, TERVOLIN_Y8));
    ASSERT_EQ(engine->coders.size(), 1u);
    // The one coder holds all 256 codes, each of length 8.
    EXPECT_EQ(engine->coders[0]->Codes().size(), 256u);
    EXPECT_EQ(engine->coders[0]->Codes()[0].length, 8);

    // Tables cut inside a plane: the begin still succeeds.
    header.resize(33);
    // The length field at offset 4 is kept equal to the 33 bytes passed to BeginDecompress.
    const uint32_t length = 33;
    std::memcpy(&header[4], &length, 4);
    EXPECT_TRUE(engine->BeginDecompress(info, header.data(), 33, TERVOLIN_Y8));
}

// After each refused begin, the test checks that no blocks, header or route frontend remain. A
// good begin then restores 6 blocks: 3 planes x 2 slices of 64 x 30.
TEST_F(EngineStream, FailedBeginsLeaveNoStream) {
    HeaderFields good;
    ASSERT_TRUE(BeginCompress(good, TERVOLIN_I420));

    struct Case {
        const char* what;
        HeaderFields fields;
        int32_t pixelFormat;
    };
    HeaderFields noRoute = good;
    noRoute.compressedFormat = TERVOLIN_COMP_YUV444;
    HeaderFields negativeWidth = good;
    negativeWidth.width = -64;
    HeaderFields zeroSlices = good;
    zeroSlices.sliceHeight = 0;
    HeaderFields huge = good;
    // 2^20 x 2^12 = 2^32 luma samples, which is beyond int32 plane sizes.
    huge.width = 1 << 20;
    huge.height = 1 << 12;
    const Case cases[] = {
        {"no route", noRoute, TERVOLIN_I420},
        {"negative width", negativeWidth, TERVOLIN_I420},
        {"zero slice height", zeroSlices, TERVOLIN_I420},
        {"planes beyond the size limit", huge, TERVOLIN_I420},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(BeginCompress(c.fields, c.pixelFormat));
        EXPECT_TRUE(engine->blocks.empty());
        EXPECT_EQ(info.header, nullptr);
        EXPECT_EQ(info.route.frontend, nullptr);
        // The good begin is repeated after each failure, so every refused case starts from a live
        // stream.
        ASSERT_TRUE(BeginCompress(good, TERVOLIN_I420));
        EXPECT_EQ(engine->blocks.size(), 6u);
    }

    // A sample depth without a code-length limit fails the begin.
    static constexpr IdMapEntry kNoEightBit[] = {{10, 14}};
    // The map replaces the engine's code-length limits with one entry that has another key, so the
    // lookup for 8-bit samples finds nothing.
    engine->maxCodeLengths = IdMap(kNoEightBit);
    EXPECT_FALSE(BeginCompress(good, TERVOLIN_I420));
    EXPECT_TRUE(engine->blocks.empty());
}

TEST_F(EngineStream, EnsureHuffCodersSequence) {
    // The lambda takes a snapshot of the raw coder pointers, so coder identity can be compared
    // across calls.
    auto slots = [&] {
        std::vector<HuffCoder*> out;
        for (const auto& coder : engine->coders)
            out.push_back(coder.get());
        return out;
    };
    engine->EnsureHuffCoders(3, 8);
    const std::vector<HuffCoder*> three = slots();
    ASSERT_EQ(three.size(), 3u);
    for (HuffCoder* coder : three)
        EXPECT_NE(dynamic_cast<HuffCoder8*>(coder), nullptr);

    // Shrinking keeps the first coder object itself, not a copy.
    engine->EnsureHuffCoders(1, 8);
    EXPECT_EQ(slots(), std::vector<HuffCoder*>{three[0]});

    // Growing keeps the existing coder in slot 0. New slots stay null because there is no coder
    // for 10 bits.
    engine->EnsureHuffCoders(4, 10);  // empty slots, no coder for 10 bits
    std::vector<HuffCoder*> four = slots();
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0], three[0]);
    EXPECT_EQ(four[1], nullptr);
    EXPECT_EQ(four[3], nullptr);

    // A later 8-bit call fills the null slots and still keeps slot 0 unchanged.
    engine->EnsureHuffCoders(4, 8);
    four = slots();
    EXPECT_EQ(four[0], three[0]);
    for (HuffCoder* coder : four)
        EXPECT_NE(dynamic_cast<HuffCoder8*>(coder), nullptr);

    // A count of 0 empties the list.
    engine->EnsureHuffCoders(0, 8);
    EXPECT_TRUE(engine->coders.empty());
}

// The caller's planes of an I420 frame of 64 x 30 as the plane check sees
// them, with one field spoiled per case.
TEST(EngineCheckPlanes, RefusesPlanesThatDoNotFit) {
    Tervolin engine(true, true);
    // One buffer of 64 x 30 x 2 bytes holds all three planes at fixed offsets.
    std::vector<uint8_t> memory(64 * 30 * 2);
    auto good = [&] {
        std::array<PlaneInfo, 4> planes{};
        planes[0] = PlaneInfo{memory.data(), 64, 64 * 30, false};
        // Chroma is 32 x 15. With pitch 40, the last row starts at 14 x 40 = 560 and ends at 592 =
        // 40 x 14 + 32, so this size is exactly enough.
        planes[1] = PlaneInfo{memory.data() + 64 * 30, 40, 40 * 14 + 32, false};
        // Plane 2 starts 600 bytes after plane 1, past the 592 bytes plane 1 needs.
        planes[2] = PlaneInfo{memory.data() + 64 * 30 + 600, 32, 32 * 15, false};
        return planes;
    };
    ASSERT_TRUE(engine.CheckPlanes(good().data(), TERVOLIN_I420, 64, 30));

    struct Case {
        const char* what;
        int plane;
        PlaneInfo change;
        int32_t width;
        int32_t height;
    };
    // A case with plane -1 keeps all planes good and changes only the frame size. The size 32 x 15
    // = 480 counts row bytes only, which is less than the 592 the last row reaches.
    const Case cases[] = {
        {"null plane", 2, {nullptr, 32, 480, false}, 64, 30},
        {"zero pitch", 0, {memory.data(), 0, 64 * 30, false}, 64, 30},
        {"negative pitch", 0, {memory.data() + 64 * 29, -64, 64 * 30, false}, 64, 30},
        {"pitch shorter than a row", 1, {memory.data(), 31, 31 * 15, false}, 64, 30},
        // Row bytes x rows would pass: the last row ends at 14 x 40 + 32.
        {"size measured with the pitch", 1, {memory.data(), 40, 32 * 15, false}, 64, 30},
        {"last row one byte short", 1, {memory.data(), 40, 40 * 14 + 31, false}, 64, 30},
        {"negative width", -1, {}, -64, 30},
        {"negative height", -1, {}, 64, -30},
        {"zero width", -1, {}, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<PlaneInfo, 4> planes = good();
        // Only the named plane is replaced, so each case spoils a single field.
        if (c.plane >= 0) planes[static_cast<size_t>(c.plane)] = c.change;
        EXPECT_FALSE(engine.CheckPlanes(planes.data(), TERVOLIN_I420, c.width, c.height));
    }
    // A format without a route.
    EXPECT_FALSE(engine.CheckPlanes(good().data(), TERVOLIN_COMP_YUV420, 64, 30));
}

}  // namespace
