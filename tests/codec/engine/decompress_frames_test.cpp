// Decompression of hand-assembled frames: expected pixels for every planar
// and greyscale route, predictor byte and block kind; streams whose code
// tables live in the header; frames and stream headers that are corrupt.
// Caller planes and frames are exact-size buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/decode_harness.h"
#include "tervolin.h"

namespace {

using namespace test_frames;

// Predictor bytes 0, 4 and 255 are median too.
constexpr uint8_t kPredictorBytes[] = {1, 2, 3, 0, 4, 255};

// Chooses a raw block when (plane * 7 + slice) is a multiple of 3, and cycles the predictor
// through the six predictor bytes by plane + slice. For example, plane 1, slice 2 gives 9: a raw
// block with predictor byte 0. Plane 0, slice 1 gives 1: a coded block with predictor byte 2.
BlockChoice MixedChoice(int plane, int slice) {
    return BlockChoice{(plane * 7 + slice) % 3 == 0, kPredictorBytes[(plane + slice) % 6]};
}

// A stream and a frame of a picture, assembled by hand.
struct Assembled {
    // The stream header that Begin receives; tests that edit it must copy it into frame.header
    // again, as AssembleStream does.
    StreamHeader header;
    // The pixels the frame was encoded from, which the decoded caller planes are compared against.
    Picture picture;
    // The frame's parts before Assemble turns them into bytes, so tests can drop sections or swap
    // blocks first.
    Frame frame;
};

// Builds the header, a seeded picture and its encoding with the choice callback, then copies the
// header into the frame. The frame then carries the same geometry and format that Begin is given.
template <typename Choose>
Assembled AssembleStream(const RouteCase& route, int width, int height, int sliceHeight,
                         bool interlaced, Choose choose, uint32_t seed = 1) {
    Assembled a;
    a.header = MakeHeader(route.compressedFormat, width, height, sliceHeight, 2, interlaced);
    a.picture = MakePicture(*route.layout, width, height, seed);
    a.frame = EncodePicture(*route.layout, a.picture, sliceHeight, interlaced, choose);
    a.frame.header = a.header;
    return a;
}

// Every route is tried against every geometry, once with one thread and once with three. Each
// frame is decoded twice by the same decoder: into padded rows, then into contiguous rows without
// the frame's header copy.
TEST(DecompressFrames, HandAssembledFramesDecodeToTheirPictures) {
    struct Geometry {
        int width, height, sliceHeight;
        bool interlaced;
    };
    // The geometries cover a slice height above the picture height ({4, 4, 28}: one slice) and a
    // short last slice ({6, 30, 28}: rows 28 and 29). They also cover interlaced pictures and many
    // small slices ({18, 10, 4}: three slices).
    const Geometry geometries[] = {{4, 4, 28, false},  {6, 30, 28, false}, {64, 30, 16, false},
                                   {64, 32, 28, true}, {6, 36, 16, true},  {18, 10, 4, false}};
    for (const RouteCase& route : kRoutes) {
        for (const Geometry& g : geometries) {
            for (int threads : {1, 3}) {
                SCOPED_TRACE(std::string(route.name) + " " + std::to_string(g.width) + "x" +
                             std::to_string(g.height) + " slice " + std::to_string(g.sliceHeight) +
                             (g.interlaced ? " interlaced" : "") + " threads " +
                             std::to_string(threads));
                const Assembled a = AssembleStream(route, g.width, g.height, g.sliceHeight,
                                                   g.interlaced, MixedChoice);
                Decoder decoder(threads);
                ASSERT_TRUE(decoder.Begin(HeaderBytes(a.header), route.pixelFormat));
                // The caller frame has 3 bytes of extra pitch per row, so the decoder must follow
                // the caller's pitch rather than the width.
                CallerFrame out =
                    MakeCallerFrame(*route.layout, g.width, g.height, 3, route.chromaSwapped);
                ASSERT_EQ(decoder.Decode(Assemble(a.frame), out), 0);
                EXPECT_TRUE(Holds(out, a.picture));

                // The same frame without its header copy.
                Frame bare = a.frame;
                // Without the header copy, the decoder still succeeds on the geometry it took from
                // Begin.
                bare.headerCopy = false;
                CallerFrame out2 =
                    MakeCallerFrame(*route.layout, g.width, g.height, 0, route.chromaSwapped);
                ASSERT_EQ(decoder.Decode(Assemble(bare), out2), 0);
                EXPECT_TRUE(Holds(out2, a.picture));
            }
        }
    }
}

// Each predictor byte is tried with all blocks raw and with all blocks coded, on a 20 x 30 picture
// of two slices.
TEST(DecompressFrames, EveryPredictorByteAndBlockKind) {
    for (bool raw : {false, true}) {
        for (uint8_t predictor : kPredictorBytes) {
            SCOPED_TRACE(std::to_string(predictor) + (raw ? " raw" : " coded"));
            // The same choice for every plane and slice makes any failure point at that predictor
            // byte and block kind alone.
            const Assembled a = AssembleStream(kRoutes[0], 20, 30, 28, false, [&](int, int) {
                return BlockChoice{raw, predictor};
            });
            Decoder decoder;
            ASSERT_TRUE(decoder.Begin(HeaderBytes(a.header), TERVOLIN_I444));
            CallerFrame out = MakeCallerFrame(k444, 20, 30, 12, false);
            ASSERT_EQ(decoder.Decode(Assemble(a.frame), out), 0);
            EXPECT_TRUE(Holds(out, a.picture));
        }
    }
}

// A version 6 header asks for per-frame tables through kFlagPerFrameTablesV6, not through the
// entropy-mode bits that version 7 reads from bit 20.
TEST(DecompressFrames, Version6HeaderNamesFrameTablesByFlagBit0) {
    Assembled a = AssembleStream(kRoutes[2], 16, 30, 28, false, MixedChoice);
    a.header.version = 6;
    a.header.flags = stream_header::kFlagPerFrameTablesV6;
    // The frame keeps its own copy of the header, so the edited version and flags must be copied
    // in again.
    a.frame.header = a.header;
    Decoder decoder;
    ASSERT_TRUE(decoder.Begin(HeaderBytes(a.header), TERVOLIN_I420));
    CallerFrame out = MakeCallerFrame(k420, 16, 30, 0, false);
    ASSERT_EQ(decoder.Decode(Assemble(a.frame), out), 0);
    EXPECT_TRUE(Holds(out, a.picture));
}

// Entropy mode 1: one table per plane in the header, none in the frames.
std::vector<uint8_t> HeaderTables(const Frame& f, size_t planes) {
    // Concatenates the first `planes` per-frame tables in plane order, the layout the header's
    // table section is given in these tests.
    std::vector<uint8_t> bytes;
    for (size_t p = 0; p < planes; ++p)
        bytes.insert(bytes.end(), f.tables[p].begin(), f.tables[p].end());
    return bytes;
}

// The picture is 16 x 30 with slice height 28, so the slice is 0 or 1 and the predictor byte is 1
// or 2. Every block is coded and needs a table.
Assembled HeaderTableStream(int entropyMode, uint8_t version = 7) {
    Assembled a = AssembleStream(kRoutes[0], 16, 30, 28, false, [](int, int s) {
        return BlockChoice{false, kPredictorBytes[s]};
    });
    a.header.version = version;
    // The entropy mode goes in bits 20 and up only for version 7. Version 6 gets no flags, and
    // PerPlaneTablesInTheHeader still expects the header tables to be used for it.
    a.header.flags = version >= 7 ? (static_cast<uint32_t>(entropyMode) << 20) : 0;
    a.frame.header = a.header;
    // Dropping the coder section leaves the frame with no tables, so only the header's tables can
    // decode it.
    a.frame.coderSection = false;
    return a;
}

TEST(DecompressFrames, PerPlaneTablesInTheHeader) {
    for (uint8_t version : {6, 7}) {
        SCOPED_TRACE(version);
        const Assembled a = HeaderTableStream(1, version);
        Decoder decoder;
        ASSERT_TRUE(decoder.Begin(HeaderBytes(a.header, HeaderTables(a.frame, 3)), TERVOLIN_I444));
        CallerFrame out = MakeCallerFrame(k444, 16, 30, 0, false);
        ASSERT_EQ(decoder.Decode(Assemble(a.frame), out), 0);
        EXPECT_TRUE(Holds(out, a.picture));
    }
}

// Header tables that end early: the begin succeeds; coded blocks of the
// planes without a table fail the frame, raw blocks of them decode. The
// decoder has just decoded a stream with per-frame tables, so its coders
// hold codes of another stream, which must not be used.
TEST(DecompressFrames, MissingHeaderTablesFailCodedBlocksOnly) {
    // Decoding a per-frame-table stream first leaves the decoder's coders filled. A later stream
    // that lacks a table would decode wrongly, not fail, if those codes were reused.
    Decoder decoder;
    const Assembled before = AssembleStream(kRoutes[0], 16, 30, 28, false, MixedChoice);
    ASSERT_TRUE(decoder.Begin(HeaderBytes(before.header), TERVOLIN_I444));
    CallerFrame scratch = MakeCallerFrame(k444, 16, 30, 0, false);
    ASSERT_EQ(decoder.Decode(Assemble(before.frame), scratch), 0);

    Assembled a = HeaderTableStream(1);
    std::vector<uint8_t> tables = HeaderTables(a.frame, 3);
    const size_t plane0Table = a.frame.tables[0].size();
    // With plane0Table bytes, plane 1 has no table at all; with one byte more, its table is cut
    // after its first byte. In both cases Begin succeeds and the coded frame fails with -3.
    for (size_t kept : {plane0Table, plane0Table + 1}) {  // plane 1's table cut or missing
        SCOPED_TRACE(kept);
        ASSERT_TRUE(decoder.Begin(
            HeaderBytes(a.header, std::vector<uint8_t>(tables.begin(), tables.begin() + kept)),
            TERVOLIN_I444));
        CallerFrame out = MakeCallerFrame(k444, 16, 30, 0, false);
        EXPECT_EQ(decoder.Decode(Assemble(a.frame), out), -3);

        // Planes 1 and 2 stored raw need no table.
        Assembled rawChroma = AssembleStream(kRoutes[0], 16, 30, 28, false, [](int p, int) {
            // Plane 0 is raw here too, but the loop below replaces its blocks with coded ones.
            return BlockChoice{p > 0, 2};
        });
        rawChroma.header = a.header;
        rawChroma.frame.header = a.header;
        rawChroma.frame.coderSection = false;
        // Plane 0 is coded with the header's table for plane 0.
        Frame mixed = rawChroma.frame;
        // Blocks are ordered by plane, then slice, and the picture has two slices, so blocks 0 and
        // 1 are plane 0's.
        for (size_t k = 0; k < 2; ++k)
            mixed.blocks[k] = a.frame.blocks[k];
        CallerFrame out2 = MakeCallerFrame(k444, 16, 30, 0, false);
        ASSERT_EQ(decoder.Decode(Assemble(mixed), out2), 0);
        Picture expected = rawChroma.picture;
        // The expected picture takes plane 0 from the coded stream and the chroma planes from the
        // raw one, matching the spliced blocks.
        expected.planes[0] = a.picture.planes[0];
        EXPECT_TRUE(Holds(out2, expected));
    }
}

// Entropy modes other than 1 and 2 carry no tables at all: only raw blocks
// decode.
TEST(DecompressFrames, UnknownEntropyModeDecodesRawBlocksOnly) {
    Decoder decoder;
    // kRoutes[4] is decoded to Y8 with a 4:0:0 caller frame, one plane only. The first decode
    // fills the coders, so entropy mode 3 cannot fall back on them.
    const Assembled before = AssembleStream(kRoutes[4], 16, 30, 28, false, MixedChoice);
    ASSERT_TRUE(decoder.Begin(HeaderBytes(before.header), TERVOLIN_Y8));
    CallerFrame scratch = MakeCallerFrame(k400, 16, 30, 0, false);
    ASSERT_EQ(decoder.Decode(Assemble(before.frame), scratch), 0);

    for (bool raw : {false, true}) {
        Assembled a = AssembleStream(kRoutes[4], 16, 30, 28, false, [&](int, int) {
            return BlockChoice{raw, 3};
        });
        // Entropy mode 3 in bits 20 and up.
        a.header.flags = 3u << 20;
        a.frame.header = a.header;
        a.frame.coderSection = false;
        ASSERT_TRUE(decoder.Begin(HeaderBytes(a.header), TERVOLIN_Y8));
        CallerFrame out = MakeCallerFrame(k400, 16, 30, 0, false);
        // A coded block under a mode without tables fails the frame with -3, and raw blocks decode
        // as usual.
        EXPECT_EQ(decoder.Decode(Assemble(a.frame), out), raw ? 0 : -3);
        if (raw) {
            EXPECT_TRUE(Holds(out, a.picture));
        }
    }
}

// One Y8 block of 8 x 4 samples (one slice) with a given code and payload.
Frame SingleBlockFrame(const StreamHeader& header, const std::vector<int32_t>& lengths,
                       std::vector<uint8_t> payload) {
    // One coder and one table, written from the lengths narrowed to bytes. The table is trimmed to
    // the size Write reports. The block has flags 0, so it is always decoded through that table.
    Frame f;
    f.header = header;
    f.coderCount = 1;
    std::vector<uint8_t> narrow(lengths.begin(), lengths.end());
    std::vector<uint8_t> table(256);
    table.resize(code_length_table::Write(narrow.data(), 256, table.data()));
    f.tables = {table};
    f.blocks.push_back(Block{0, 3, std::move(payload)});
    return f;
}

TEST(DecompressFrames, CorruptCodes) {
    const StreamHeader header = MakeHeader(TERVOLIN_COMP_YUV400, 8, 4);
    // The 8 x 4 block holds 32 samples; Encode of 32 fives under this code gives a stream that
    // decodes.
    std::vector<int32_t> incomplete(256, 12);  // codes 0..255: patterns above are no code
    std::vector<int32_t> withZero = FlatLengths();
    // Symbol 7 gets no code, so the code no longer covers every pattern.
    withZero[7] = 0;
    std::vector<int32_t> with13 = FlatLengths();
    // A length of 13 is refused like a length of 0, with -3.
    with13[200] = 13;
    struct Case {
        const char* name;
        std::vector<int32_t> lengths;
        std::vector<uint8_t> payload;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"incomplete code, valid stream", incomplete,
         Encode(incomplete, std::vector<uint8_t>(32, 5)), 0},
        {"incomplete code, no code", incomplete, std::vector<uint8_t>(48, 0xff), -3},
        {"length 0", withZero, std::vector<uint8_t>(32, 1), -3},
        {"length 13", with13, std::vector<uint8_t>(32, 1), -3},
        // The flat code needs 32 bytes; 31 (and the frame's zero padding
        // cut off by the next test's offset) are not enough.
        {"stream too short", FlatLengths(), std::vector<uint8_t>(31, 1), -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoder decoder;
        ASSERT_TRUE(decoder.Begin(HeaderBytes(header), TERVOLIN_Y8));
        std::vector<uint8_t> bytes = Assemble(SingleBlockFrame(header, c.lengths, c.payload));
        // The cut makes the block's payload end exactly where the frame ends, so the decoder reads
        // to the buffer's end and finds no padding after the block.
        bytes.resize(bytes.size() - 15);  // the block runs to the frame's end
        CallerFrame out = MakeCallerFrame(k400, 8, 4, 0, false);
        EXPECT_EQ(decoder.Decode(bytes, out), c.expected);
    }
}

// Frames refused by the checks leave the caller's planes untouched.
TEST(DecompressFrames, RefusedFramesWriteNothing) {
    // 6 x 30 at slice height 28 gives two slices of three planes: six blocks, numbered 0 to 5. The
    // chroma order is swapped, to match YV12.
    const Assembled a = AssembleStream(kRoutes[3], 6, 30, 28, false, MixedChoice);
    const std::vector<uint8_t> good = Assemble(a.frame);
    std::vector<std::vector<uint8_t>> bad;
    // Cuts at 3, 20 and 60 bytes stop the frame at three depths of its layout.
    bad.push_back({good.begin(), good.begin() + 3});
    bad.push_back({good.begin(), good.begin() + 20});
    bad.push_back({good.begin(), good.begin() + 60});  // inside the coder section
    std::vector<uint8_t> otherWidth = good;
    // This change is answered with -2, not the -3 of the other cases.
    otherWidth[16] = 8;
    bad.push_back(otherWidth);
    std::vector<uint8_t> badIndex = good;
    // 32 + 4 + 6 * 4 is where MutatedFrames's default case puts the coder section for six blocks.
    // This byte, 3 past it, is the one set here.
    badIndex[32 + 4 + 6 * 4 + 1 + 2] = 3;  // coder index == coder count
    bad.push_back(badIndex);
    std::vector<uint8_t> badOffset = good;
    // Points the last block's offset far beyond any frame.
    SetOffset(badOffset, 32, 5, 0x7fffffff);
    bad.push_back(badOffset);
    const int32_t expected[] = {-3, -3, -3, -2, -3, -3};
    Decoder decoder;
    ASSERT_TRUE(decoder.Begin(HeaderBytes(a.header), TERVOLIN_YV12));
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        // The planes are prefilled with 0xcd so that any byte written by a refused decode shows
        // up.
        CallerFrame out = MakeCallerFrame(k420, 6, 30, 2, true, 0xcd);
        EXPECT_EQ(decoder.Decode(bad[i], out), expected[i]);
        for (size_t p = 0; p < 3; ++p) {
            const PlaneInfo& plane = out.planes[p];
            EXPECT_TRUE(std::all_of(plane.data, plane.data + plane.size,
                                    [](uint8_t v) { return v == 0xcd; }));
        }
    }
}

// Caller planes are checked before anything else: a null plane or one a byte short gives -1.
TEST(DecompressFrames, PlanesThatDoNotFit) {
    const Assembled a = AssembleStream(kRoutes[0], 30, 10, 28, false, MixedChoice);
    Decoder decoder;
    ASSERT_TRUE(decoder.Begin(HeaderBytes(a.header), TERVOLIN_I444));
    const std::vector<uint8_t> frame = Assemble(a.frame);
    CallerFrame nullPlane = MakeCallerFrame(k444, 30, 10, 0, false);
    nullPlane.planes[2].data = nullptr;
    EXPECT_EQ(decoder.Decode(frame, nullPlane), -1);
    CallerFrame shortPlane = MakeCallerFrame(k444, 30, 10, 10, false);
    shortPlane.planes[1].size -= 1;
    EXPECT_EQ(decoder.Decode(frame, shortPlane), -1);
    // The planes are checked before the frame.
    EXPECT_EQ(decoder.Decode({1, 2}, nullPlane), -1);
}

// Stream headers whose geometry describes no decodable frame: whatever the
// frame, never success, and nothing outside the buffers is touched.
TEST(DecompressFrames, HostileStreamGeometry) {
    struct Case {
        int width, height, sliceHeight;
    };
    // The cases have zero or negative sizes and slice heights, and slice heights of 1 and 3.
    const Case cases[] = {{0, 30, 28}, {6, 0, 28},   {6, -30, 28}, {-6, 30, 28},
                          {6, 30, 0},  {6, 30, -28}, {6, 30, 1},   {6, 30, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " slice " +
                     std::to_string(c.sliceHeight));
        const StreamHeader header =
            MakeHeader(TERVOLIN_COMP_YUV420, c.width, c.height, c.sliceHeight);
        Decoder decoder;
        // If Begin refuses the header there is nothing to decode; if it accepts, Decode must still
        // fail.
        if (!decoder.Begin(HeaderBytes(header), TERVOLIN_I420)) continue;
        // The caller frame is always a valid 6 x 30, whatever the header claims, so any write
        // beyond it shows under ASan.
        CallerFrame out = MakeCallerFrame(k420, 6, 30, 0, false);
        Frame f;
        f.header = header;
        f.tables = {TableBytes(FlatLengths())};
        f.coderCount = 1;
        // 96 raw blocks of 64 bytes each (flags 1, all using coder 0) give the decoder payload to
        // read whatever slice count it derives.
        for (int k = 0; k < 96; ++k)
            f.blocks.push_back(Block{1, 3, std::vector<uint8_t>(64, 7)});
        f.blockCoders.assign(96, 0);
        const int32_t result = decoder.Decode(Assemble(f), out);
        EXPECT_TRUE(result == -1 || result == -2 || result == -3) << result;
    }
    // Odd sizes that do tile: 4:2:0 chroma of 3 x 15 samples.
    const Assembled odd = AssembleStream(kRoutes[2], 7, 31, 28, false, MixedChoice);
    Decoder decoder;
    ASSERT_TRUE(decoder.Begin(HeaderBytes(odd.header), TERVOLIN_I420));
    CallerFrame out = MakeCallerFrame(k420, 7, 31, 1, false);
    ASSERT_EQ(decoder.Decode(Assemble(odd.frame), out), 0);
    EXPECT_TRUE(Holds(out, odd.picture));
}

// Truncated, bit-flipped and re-pointed copies of valid frames: the decoder
// answers 0, -2 or -3 and stays inside its buffers (run under ASan).
TEST(DecompressFrames, MutatedFrames) {
    // A fixed seed makes the 1200 mutations per stream repeat, and the trace prints it.
    const uint32_t seed = 20240607;
    std::mt19937 rng(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Assembled streams[] = {
        AssembleStream(kRoutes[0], 24, 30, 16, false, MixedChoice),
        AssembleStream(kRoutes[3], 6, 30, 28, false, MixedChoice),
        AssembleStream(kRoutes[4], 16, 36, 16, true, MixedChoice),
    };
    const int pixelFormats[] = {TERVOLIN_I444, TERVOLIN_YV12, TERVOLIN_Y8};
    const bool swapped[] = {false, true, false};
    // Indexed by -result. Only 0, -2 and -3 are allowed, so slot 1 stays 0.
    int counts[4] = {};
    for (int s = 0; s < 3; ++s) {
        const Assembled& a = streams[s];
        const std::vector<uint8_t> good = Assemble(a.frame);
        const size_t blocks = a.frame.blocks.size();
        // The three streams use 1, 2 and 3 threads.
        Decoder decoder(s + 1);
        ASSERT_TRUE(decoder.Begin(HeaderBytes(a.header), pixelFormats[s]));
        // Picks the route layout each stream was assembled with: routes 0, 3 and 4.
        CallerFrame out = MakeCallerFrame(*kRoutes[s == 0   ? 0
                                                   : s == 1 ? 3
                                                            : 4]
                                               .layout,
                                          a.header.width, a.header.height, 1, swapped[s]);
        for (int i = 0; i < 1200; ++i) {
            std::vector<uint8_t> frame = good;
            // Each mutation is chosen from four kinds: truncation, one to eight bit flips, a
            // rewritten block offset, or a random byte near the coder section.
            switch (rng() % 4) {
                case 0:
                    // The new size is always below the original, and can be zero.
                    frame.resize(rng() % frame.size());
                    break;
                case 1:
                    for (uint32_t n = 1 + rng() % 8; n > 0; --n)
                        frame[rng() % frame.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                    break;
                case 2: {
                    // The offset read and the offset overwritten belong to two independently drawn
                    // blocks. The new value is random, within 8 of the old one, exactly the frame
                    // size, or 0.
                    const uint32_t old = GetOffset(frame, 32, rng() % blocks);
                    const uint32_t choices[] = {static_cast<uint32_t>(rng()),
                                                static_cast<uint32_t>(old + rng() % 16 - 8),
                                                static_cast<uint32_t>(frame.size()), 0};
                    SetOffset(frame, 32, rng() % blocks, choices[rng() % 4]);
                    break;
                }
                default:  // the coder section and the first tables
                    // The index runs from 32 + 4 + 4 * blocks over blocks + 9 bytes.
                    frame[32 + 4 + 4 * blocks + rng() % (1 + blocks + 8)] =
                        static_cast<uint8_t>(rng());
                    break;
            }
            const int32_t result = decoder.Decode(frame, out);
            ASSERT_TRUE(result == 0 || result == -2 || result == -3) << result << " at " << i;
            // Tallies the results, so the final checks can confirm that both outcomes occurred.
            ++counts[-result];
        }
    }
    // Some mutations must survive and many must be caught.
    EXPECT_GT(counts[0], 0);
    EXPECT_GT(counts[3], 0);
}

}  // namespace
