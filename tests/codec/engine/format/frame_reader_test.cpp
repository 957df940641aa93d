// The bounds-checked parse of a compressed frame, on hand-assembled frames.
// Every fixture is an exact-size buffer, so a read past its end shows under
// AddressSanitizer.
#include "engine/format/frame_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/frame_builder.h"

namespace {

using frame_reader::kCorrupt;
using frame_reader::kOk;
using frame_reader::kStreamMismatch;
using test_frames::Assemble;
using test_frames::Block;
using test_frames::Frame;
using test_frames::MakeHeader;

// Compressed-format ids for MakeHeader; the FormatFamily test puts 101 in the RGB family and 103
// in the YUV family, which the colour-space cases below depend on.
constexpr int kYuv444 = 103;  // COMP_YUV444
constexpr int kRgb = 101;     // COMP_RGB

// N blocks of the given rows x width each.
std::vector<BlockState> Blocks(size_t n, int rows = 2, int width = 3) {
    // Only rows and width are set; a block with 0 rows is one the reader never touches, as
    // EmptyBlocksAreNeverRead shows.
    std::vector<BlockState> blocks(n);
    for (BlockState& b : blocks) {
        b.rows = rows;
        b.width = width;
    }
    return blocks;
}

// A frame of `n` coded blocks of 6 samples with the flat code.
Frame ValidFrame(size_t n, int entropyMode = 2) {
    Frame f;
    // Only entropy mode 2 gets a coder section, so a frame built for modes 0, 1 or 3 has the block
    // offsets alone after the header copy.
    f.header = MakeHeader(kYuv444, 3, 2, 28, entropyMode);
    f.coderSection = entropyMode == 2;
    f.coderCount = 1;
    // Every block is encoded with this one flat table, so the block coders default to index 0 and
    // each payload comes to 8 bytes.
    f.tables = {test_frames::TableBytes(test_frames::FlatLengths())};
    for (size_t k = 0; k < n; ++k) {
        Block b;
        b.payload = test_frames::Encode(test_frames::FlatLengths(), {1, 2, 3, 4, 5, 6});
        f.blocks.push_back(b);
    }
    return f;
}

// Runs both steps of the parse on an exact-size copy of `bytes`.
int32_t Parse(const std::vector<uint8_t>& bytes, const StreamHeader& stream,
              std::vector<BlockState>& blocks, frame_reader::CoderTables& tables) {
    // The copy is exactly bytes.size() long, so a read past the end is a heap overflow that
    // AddressSanitizer reports; an empty input still gets one byte so the pointer is not null,
    // while the size passed stays 0.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    uint64_t dataStart = 0;
    // LocateDataPart must run first: its dataStart is where ReadBlocks finds the offset table, and
    // on failure ReadBlocks is skipped. The entropy mode comes from the stream, not from the
    // frame's header copy.
    int32_t result = frame_reader::LocateDataPart(exact.get(), bytes.size(), stream, &dataStart);
    if (result != kOk) return result;
    result = frame_reader::ReadBlocks(exact.get(), bytes.size(), dataStart,
                                      stream_header::EntropyMode(stream), 256, blocks, tables);
    for (BlockState& b : blocks)  // the copy is gone: no dangling pointers
        b.compressedData = nullptr;
    return result;
}

// For tests that only check the status: fresh default blocks and empty tables.
int32_t Parse(const std::vector<uint8_t>& bytes, const StreamHeader& stream, size_t n) {
    std::vector<BlockState> blocks = Blocks(n);
    frame_reader::CoderTables tables;
    return Parse(bytes, stream, blocks, tables);
}

// Parses a copy that outlives the calls, unlike Parse, so the block pointers can be compared with
// addresses inside it.
TEST(FrameReader, ValidFrameGivesExtentsCodersAndTables) {
    const Frame f = ValidFrame(3);
    const std::vector<uint8_t> bytes = Assemble(f);
    std::vector<BlockState> blocks = Blocks(3);
    frame_reader::CoderTables tables;
    std::vector<uint8_t> exact = bytes;
    uint64_t d = 0;
    ASSERT_EQ(frame_reader::LocateDataPart(exact.data(), exact.size(), f.header, &d), kOk);
    // The header copy fills bytes 0 to 31, so the data part, which opens with the offset table,
    // starts at 32.
    EXPECT_EQ(d, 32u);
    ASSERT_EQ(frame_reader::ReadBlocks(exact.data(), exact.size(), d, 2, 256, blocks, tables), kOk);
    ASSERT_EQ(tables.count, 1);
    EXPECT_EQ(tables.lengths, test_frames::FlatLengths());
    for (size_t k = 0; k < 3; ++k) {
        // Offsets are relative to the data start, so block k begins at d plus its table entry.
        EXPECT_EQ(blocks[k].compressedData,
                  exact.data() + d + test_frames::GetOffset(exact, 32, k));
        EXPECT_EQ(blocks[k].coder, 0);
        EXPECT_EQ(blocks[k].predictor, 3);
    }
    EXPECT_EQ(blocks[0].compressedSize, 8u);        // 2 prefix bytes + 6 symbols of 8 bits
    EXPECT_EQ(blocks[2].compressedSize, 8u + 15u);  // the last runs to the frame's end
}

TEST(FrameReader, FrameWithoutHeaderCopyStartsAtByteZero) {
    Frame f = ValidFrame(2);
    f.headerCopy = false;
    std::vector<uint8_t> bytes = Assemble(f);
    // Set to 99 first so the test shows LocateDataPart writes 0 rather than leaving the value as
    // it was.
    uint64_t d = 99;
    EXPECT_EQ(frame_reader::LocateDataPart(bytes.data(), bytes.size(), f.header, &d), kOk);
    EXPECT_EQ(d, 0u);
    EXPECT_EQ(Parse(bytes, f.header, 2), kOk);
}

// The header copy against the stream: which differences are a mismatch.
TEST(FrameReader, HeaderCopyAcceptance) {
    struct Case {
        std::string name;
        int streamFormat;
        std::function<void(StreamHeader&)> change;
        int32_t expected;
    };
    // Width2, bit 17 and other flag bits are ignored; colour space 0 matches an RGB stream but not
    // a YUV one, matching NormalizedColorSpace, which maps 0 to 2 for the RGB family only.
    const std::vector<Case> cases = {
        {"identical", kYuv444, [](StreamHeader&) {}, kOk},
        {"width2", kYuv444, [](StreamHeader& h) { h.width2 = 77; }, kOk},
        {"bit 17", kYuv444, [](StreamHeader& h) { h.flags &= ~stream_header::kFlagAlwaysSet; },
         kOk},
        {"other flag bits", kYuv444, [](StreamHeader& h) { h.flags |= 1u << 9; }, kOk},
        {"colour space 0, RGB", kRgb, [](StreamHeader& h) { h.colorSpace = 0; }, kOk},
        {"colour space 0, YUV", kYuv444, [](StreamHeader& h) { h.colorSpace = 0; },
         kStreamMismatch},
        {"colour space 3, RGB", kRgb, [](StreamHeader& h) { h.colorSpace = 3; }, kStreamMismatch},
        {"version 8", kYuv444, [](StreamHeader& h) { h.version = 8; }, kStreamMismatch},
        {"format", kYuv444, [](StreamHeader& h) { h.compressedFormat = 104; }, kStreamMismatch},
        {"code limit", kYuv444, [](StreamHeader& h) { h.maxCodeLength = 14; }, kStreamMismatch},
        {"width", kYuv444, [](StreamHeader& h) { h.width = 4; }, kStreamMismatch},
        {"height", kYuv444, [](StreamHeader& h) { h.height = 4; }, kStreamMismatch},
        {"slice height", kYuv444, [](StreamHeader& h) { h.sliceHeight = 16; }, kStreamMismatch},
        {"full range", kYuv444, [](StreamHeader& h) { h.flags |= 4; }, kStreamMismatch},
        {"interlaced", kYuv444, [](StreamHeader& h) { h.flags |= 2; }, kStreamMismatch},
        {"entropy mode", kYuv444, [](StreamHeader& h) { h.flags ^= 3u << 20; }, kStreamMismatch},
        // Version 6 names mode 2 by flag bit 0.
        {"version 6, bit 0", kYuv444,
         [](StreamHeader& h) {
             // Version 6 with only the V6 flag gives entropy mode 2 under EntropyMode, the same as
             // the version 7 stream, so it is accepted.
             h.version = 6;
             h.flags = stream_header::kFlagPerFrameTablesV6;
         },
         kOk},
        {"version 6, no bit 0", kYuv444,
         [](StreamHeader& h) {
             // Version 6 with flags 0 gives entropy mode 1, which differs from the stream's 2.
             h.version = 6;
             h.flags = 0;
         },
         kStreamMismatch},
        {"huge length", kYuv444, [](StreamHeader& h) { h.length = 0xffffffffu; }, kCorrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f = ValidFrame(1);
        f.header = MakeHeader(c.streamFormat, 3, 2);
        // The stream is taken before the change, so the header copy differs from it only by that
        // change.
        const StreamHeader stream = f.header;
        c.change(f.header);
        std::vector<uint8_t> bytes = Assemble(f);
        // Writes the changed length into bytes 4 to 7, where HeaderBytes also stores it. A length
        // past the frame is reported as corruption, not as a mismatch.
        if (c.name == "huge length") std::memcpy(bytes.data() + 4, &f.header.length, 4);
        EXPECT_EQ(Parse(bytes, stream, 1), c.expected);
    }
}

TEST(FrameReader, ShortFrames) {
    const StreamHeader stream = MakeHeader(kYuv444, 3, 2);
    EXPECT_EQ(Parse({}, stream, 1), kCorrupt);
    EXPECT_EQ(Parse({0, 0, 0}, stream, 1), kCorrupt);
    // A copy that opens with the magic but is shorter than 32 bytes is corrupt at every size from
    // 4 to 31.
    for (size_t size = 4; size < 32; ++size) {
        std::vector<uint8_t> bytes(size, 0);
        std::memcpy(bytes.data(), "TRVN", 4);
        EXPECT_EQ(Parse(bytes, stream, 1), kCorrupt) << size;
    }
    // Without the magic a 4-byte frame is a data part of one word: enough for
    // a stream without blocks and without a coder section only.
    EXPECT_EQ(Parse({0, 0, 0, 0}, MakeHeader(kYuv444, 3, 2, 28, 1), 0), kOk);
    // The same word fails once the stream's default mode needs a coder section, even with no
    // blocks.
    EXPECT_EQ(Parse({0, 0, 0, 0}, stream, 0), kCorrupt);
    EXPECT_EQ(Parse({0, 0, 0, 0}, stream, 1), kCorrupt);
}

// Malformed block tables and coder sections, each a small named fixture.
TEST(FrameReader, MalformedFrames) {
    struct Case {
        std::string name;
        // build changes the Frame before Assemble; patch edits the assembled bytes, with offset
        // entries at data start 32.
        std::function<void(Frame&)> build;                 // before assembly
        std::function<void(std::vector<uint8_t>&)> patch;  // after it
        int32_t expected;
    };
    const auto none = [](std::vector<uint8_t>&) {};
    const auto noBuild = [](Frame&) {};
    const std::vector<Case> cases = {
        {"descending offsets", noBuild,
         [](std::vector<uint8_t>& b) {
             // Swaps offsets 1 and 2 so that the table descends.
             const uint32_t o1 = test_frames::GetOffset(b, 32, 1);
             test_frames::SetOffset(b, 32, 1, test_frames::GetOffset(b, 32, 2));
             test_frames::SetOffset(b, 32, 2, o1);
         },
         kCorrupt},
        {"overlapping blocks", noBuild,
         [](std::vector<uint8_t>& b) {
             // Block 1 starts one byte into block 0.
             test_frames::SetOffset(b, 32, 1, test_frames::GetOffset(b, 32, 0) + 1);
         },
         kCorrupt},
        {"offset past the end", noBuild,
         [](std::vector<uint8_t>& b) { test_frames::SetOffset(b, 32, 1, 0xfffffff0u); }, kCorrupt},
        {"last block past the end", noBuild,
         [](std::vector<uint8_t>& b) {
             // Offsets count from byte 32, so an offset of b.size() ends 32 bytes past the frame.
             test_frames::SetOffset(b, 32, 2, static_cast<uint32_t>(b.size()));
         },
         kCorrupt},
        {"last block of 1 byte", noBuild,
         [](std::vector<uint8_t>& b) {
             // 32 + (size - 33) leaves the last block exactly 1 byte.
             test_frames::SetOffset(b, 32, 2, static_cast<uint32_t>(b.size() - 33));
         },
         kCorrupt},
        {"block of 1 byte", noBuild,
         [](std::vector<uint8_t>& b) {
             test_frames::SetOffset(b, 32, 1, test_frames::GetOffset(b, 32, 2) - 1);
         },
         kCorrupt},
        {"short raw block",
         [](Frame& f) {
             // Flag 1 marks a raw block; 2 rows x 3 width need 6 bytes, but only 5 are given.
             f.blocks[1].flags = 1;
             f.blocks[1].payload.resize(5);  // 6 samples needed
             f.blocks[2].payload.clear();
         },
         none, kCorrupt},
        {"raw block of exactly its samples",
         [](Frame& f) {
             // Exactly 2 x 3 = 6 raw bytes are accepted.
             f.blocks[1].flags = 1;
             f.blocks[1].payload.assign(6, 9);
         },
         none, kOk},
        {"no coders", [](Frame& f) { f.coderCount = 0; }, none, kCorrupt},
        {"coder index equal to the count",
         [](Frame& f) {
             // Coder indices must be below the count, so index 2 of 2 coders fails.
             f.coderCount = 2;
             f.tables.push_back(f.tables[0]);
             f.blockCoders = {0, 2, 1};
         },
         none, kCorrupt},
        {"255 coders",
         [](Frame& f) {
             // 255 coders with indices up to 254 parse.
             f.coderCount = 255;
             f.tables.assign(255, f.tables[0]);
             f.blockCoders = {0, 254, 100};
         },
         none, kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f = ValidFrame(3);
        c.build(f);
        std::vector<uint8_t> bytes = Assemble(f);
        c.patch(bytes);
        EXPECT_EQ(Parse(bytes, f.header, 3), c.expected);
    }
}

TEST(FrameReader, OffsetTableOrCoderSectionPastTheEnd) {
    // Empty blocks, so that only the table and the coder section are checked.
    const auto parseEmpty = [](const std::vector<uint8_t>& bytes, const StreamHeader& stream) {
        // Rows 0 makes every block empty, so no block body is read and only the table and coder
        // section are checked.
        std::vector<BlockState> blocks = Blocks(3, 0);
        frame_reader::CoderTables tables;
        return Parse(bytes, stream, blocks, tables);
    };
    const Frame f = ValidFrame(3);
    const std::vector<uint8_t> bytes = Assemble(f);
    // Offsets end at 48, the coder count is byte 48, the indices 49..51 and
    // the table 52..53.
    EXPECT_EQ(parseEmpty({bytes.begin(), bytes.begin() + 54}, f.header), kOk);
    // Each size cuts the frame inside the offsets, the count byte, the indices or the table.
    for (size_t size : {40u, 47u, 48u, 49u, 51u, 52u, 53u}) {
        EXPECT_EQ(parseEmpty({bytes.begin(), bytes.begin() + size}, f.header), kCorrupt) << size;
    }
    // 255 coders whose last table is cut.
    Frame many = ValidFrame(3);
    many.coderCount = 255;
    many.tables.assign(255, many.tables[0]);
    std::vector<uint8_t> manyBytes = Assemble(many);
    // Tables start at 52, and each flat table is 2 bytes, so 255 of them end at 52 + 510 = 562.
    const size_t tablesEnd = 52 + 255 * 2;
    EXPECT_EQ(parseEmpty({manyBytes.begin(), manyBytes.begin() + tablesEnd}, many.header), kOk);
    EXPECT_EQ(parseEmpty({manyBytes.begin(), manyBytes.begin() + tablesEnd - 1}, many.header),
              kCorrupt);
}

TEST(FrameReader, EmptyBlocksAreNeverRead) {
    Frame f = ValidFrame(3);
    std::vector<uint8_t> bytes = Assemble(f);
    // Block 2 is empty (0 rows) and points far outside the frame; block 1
    // ends where block 2's offset says, so give block 1 the frame's end too.
    std::vector<BlockState> blocks = Blocks(3);
    blocks[2].rows = 0;
    // Offset size - 32 puts block 2's start at the frame's end, so block 1 runs to the end as it
    // did before.
    test_frames::SetOffset(bytes, 32, 2, static_cast<uint32_t>(bytes.size() - 32));
    frame_reader::CoderTables tables;
    EXPECT_EQ(Parse(bytes, f.header, blocks, tables), kOk);
    // Once block 1 is empty too, block 2's offset may point anywhere; neither block is read.
    test_frames::SetOffset(bytes, 32, 2, 0xfffffff0u);
    blocks[1].rows = 0;
    EXPECT_EQ(Parse(bytes, f.header, blocks, tables), kOk);
    // An empty block gets size 0.
    EXPECT_EQ(blocks[2].compressedSize, 0u);
}

TEST(FrameReader, RunPastTheLastSymbolEndsTheTable) {
    Frame f = ValidFrame(1);
    f.coderCount = 2;
    // Table 0: 255 lengths of 8 and a run of 9 that would go on for 10 more;
    // table 1 starts right after the run's count byte.
    f.tables = {{0x88, 253, 0x89, 10}, test_frames::TableBytes(std::vector<int32_t>(256, 8))};
    // The block uses table 1, so table 1 has to be read correctly after table 0's cut run.
    f.blockCoders = {1};
    std::vector<BlockState> blocks = Blocks(1);
    frame_reader::CoderTables tables;
    ASSERT_EQ(Parse(Assemble(f), f.header, blocks, tables), kOk);
    ASSERT_EQ(tables.count, 2);
    // The tables lie back to back in tables.lengths, 256 entries each, so index 256 is table 1's
    // first entry.
    EXPECT_EQ(tables.lengths[253], 8);
    EXPECT_EQ(tables.lengths[254], 9);
    EXPECT_EQ(tables.lengths[255], 9);
    EXPECT_EQ(tables.lengths[256], 8);
    EXPECT_EQ(tables.lengths[511], 8);
    EXPECT_EQ(blocks[0].coder, 1);
}

TEST(FrameReader, StreamsWithoutFrameTablesHaveNoCoderSection) {
    for (int mode : {0, 1, 3}) {
        Frame f = ValidFrame(2, mode);
        std::vector<BlockState> blocks = Blocks(2);
        // A coder set before the parse must survive when there is no coder section.
        blocks[1].coder = 1;
        frame_reader::CoderTables tables;
        EXPECT_EQ(Parse(Assemble(f), f.header, blocks, tables), kOk) << mode;
        EXPECT_EQ(tables.count, 0);
        EXPECT_EQ(blocks[1].coder, 1);  // kept from the stream set-up
    }
}

}  // namespace
