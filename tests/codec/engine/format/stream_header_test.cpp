/*
 * Checks the stream-header helpers and the code-length table codec against hand-made inputs and
 * worked numbers. IsValid is fed raw buffers built by HeaderBytes, while EntropyMode,
 * NormalizedColorSpace and SliceCount take a StreamHeader whose fields are set directly. The
 * writer and reader of code-length tables are tested apart, on exact expected bytes, and then
 * together by round-tripping random tables. The family lists pin the RGB and YUV membership of
 * every id below 256.
 */
#include "engine/format/stream_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/format_family.h"

namespace {

// At least 32 bytes: the magic, the length in bytes 4 to 7 in host byte order, and the version in
// byte 8.
std::vector<uint8_t> HeaderBytes(uint32_t length, uint8_t version) {
    std::vector<uint8_t> bytes(std::max<uint32_t>(length, 32), 0);
    std::memcpy(bytes.data(), "TRVN", 4);
    std::memcpy(bytes.data() + 4, &length, 4);
    bytes[8] = version;
    return bytes;
}

TEST(StreamHeader, ValidityTest) {
    // Accepted versions here are 6 and 7; the buffer must be at least 32 bytes and equal to the
    // stored length.
    EXPECT_TRUE(stream_header::IsValid(HeaderBytes(32, 7).data(), 32));
    EXPECT_TRUE(stream_header::IsValid(HeaderBytes(40, 6).data(), 40));
    EXPECT_FALSE(stream_header::IsValid(HeaderBytes(32, 8).data(), 32));  // version
    EXPECT_FALSE(stream_header::IsValid(HeaderBytes(32, 7).data(), 31));  // too short
    EXPECT_FALSE(stream_header::IsValid(HeaderBytes(40, 7).data(), 32));  // length differs
    EXPECT_FALSE(stream_header::IsValid(nullptr, 32));
    std::vector<uint8_t> wrongMagic = HeaderBytes(32, 7);
    wrongMagic[3] = 'X';
    EXPECT_FALSE(stream_header::IsValid(wrongMagic.data(), 32));
}

TEST(StreamHeader, EntropyModeByVersion) {
    StreamHeader header{};
    header.version = 7;
    // In version 7 the mode comes from the flag bits at 20; in version 6 flags 0 give 1 and the V6
    // bit gives 2 even with bit 20 set.
    header.flags = (2u << 20) | stream_header::kFlagPerFrameTablesV6;
    EXPECT_EQ(stream_header::EntropyMode(header), 2);
    header.flags = 1u << 20;
    EXPECT_EQ(stream_header::EntropyMode(header), 1);
    header.flags = 0;
    EXPECT_EQ(stream_header::EntropyMode(header), 0);
    header.version = 6;
    EXPECT_EQ(stream_header::EntropyMode(header), 1);
    header.flags = stream_header::kFlagPerFrameTablesV6 | (1u << 20);
    EXPECT_EQ(stream_header::EntropyMode(header), 2);
}

TEST(StreamHeader, ColorSpaceNormalisedForRgbFamilyOnly) {
    StreamHeader header{};
    header.compressedFormat = 102;  // COMP_RGBA
    // For the RGB family, colour spaces 0 to 2 all become 2; for YUV they are returned unchanged.
    for (uint8_t cs : {0, 1, 2}) {
        header.colorSpace = cs;
        EXPECT_EQ(stream_header::NormalizedColorSpace(header), 2);
    }
    header.compressedFormat = 104;  // COMP_YUV422
    header.colorSpace = 0;
    EXPECT_EQ(stream_header::NormalizedColorSpace(header), 0);
    header.colorSpace = 1;
    EXPECT_EQ(stream_header::NormalizedColorSpace(header), 1);
}

TEST(FormatFamily, Members) {
    std::vector<int> rgb, yuv;
    for (int id = 0; id < 256; ++id) {
        if (IsRgbFamily(id)) rgb.push_back(id);
        if (IsYuvFamily(id)) yuv.push_back(id);
    }
    // Exact lists, so adding or moving a format id means updating them.
    EXPECT_EQ(rgb, (std::vector<int>{101, 102, 109, 110, 111, 112, 113, 114, 116, 117, 120, 121}));
    EXPECT_EQ(yuv, (std::vector<int>{103, 104, 105, 106, 107, 108, 115, 118, 119, 123}));
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& lengths) {
    // Sized for the worst case, then shrunk to the byte count Write returns.
    std::vector<uint8_t> out(code_length_table::MaxEncodedSize(static_cast<int>(lengths.size())));
    out.resize(
        code_length_table::Write(lengths.data(), static_cast<int>(lengths.size()), out.data()));
    return out;
}

TEST(CodeLengthTable, WriterExamples) {
    EXPECT_EQ(Encode(std::vector<uint8_t>(256, 8)), (std::vector<uint8_t>{0x88, 255}));
    std::vector<uint8_t> lengths(256, 8);
    lengths[255] = 12;
    EXPECT_EQ(Encode(lengths), (std::vector<uint8_t>{0x88, 254, 12}));
    std::vector<uint8_t> alternating(256);
    for (int i = 0; i < 256; ++i)
        alternating[static_cast<size_t>(i)] = i % 2 ? 9 : 7;
    // Alternating values have no runs, so the output is the input byte for byte.
    EXPECT_EQ(Encode(alternating), alternating);
    EXPECT_EQ(Encode({5, 5}), (std::vector<uint8_t>{0x85, 1}));
    EXPECT_EQ(Encode({}), std::vector<uint8_t>{});
}

TEST(CodeLengthTable, RoundTripsRandomTables) {
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<uint8_t> lengths(256);
        // Spreads 1 to 13: trial 0 is all ones, one long run, and larger spreads give shorter
        // runs.
        const int spread = 1 + trial % 13;
        for (auto& l : lengths)
            l = static_cast<uint8_t>(1 + rng() % spread);
        const std::vector<uint8_t> encoded = Encode(lengths);
        // Filled with -1 so an entry Read never writes shows up.
        std::vector<int32_t> decoded(256, -1);
        ASSERT_EQ(code_length_table::Read(encoded.data(), encoded.size(), 256, decoded.data()),
                  encoded.size());
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(decoded[static_cast<size_t>(i)], lengths[static_cast<size_t>(i)]);
    }
}

TEST(CodeLengthTable, ReaderCutsLongRunsAndReportsShortInput) {
    std::vector<int32_t> lengths(4, -1);
    const uint8_t longRun[] = {0x83, 200, 7};
    // The run is cut after 4 entries; Read reports 2 bytes used and leaves the 7 unread.
    EXPECT_EQ(code_length_table::Read(longRun, sizeof longRun, 4, lengths.data()), 2u);
    EXPECT_EQ(lengths, (std::vector<int32_t>{3, 3, 3, 3}));

    std::fill(lengths.begin(), lengths.end(), -1);
    const uint8_t shortInput[] = {5, 0x86};  // the run's count is missing
    // Short input returns 0, but entries already decoded stay written.
    EXPECT_EQ(code_length_table::Read(shortInput, sizeof shortInput, 4, lengths.data()), 0u);
    EXPECT_EQ(lengths, (std::vector<int32_t>{5, 6, -1, -1}));

    EXPECT_EQ(code_length_table::Read(shortInput, 0, 4, lengths.data()), 0u);
}

}  // namespace

namespace {

TEST(StreamHeader, SliceCountForEveryGeometry) {
    struct Case {
        int32_t height, sliceHeight, slices;
    };
    // SliceCount is height / sliceHeight rounded up (1080 / 28 = 38.6 gives 39) and 0 when either
    // value is not positive; the INT32_MAX rows check that the rounding does not overflow.
    const Case cases[] = {{1080, 28, 39},
                          {28, 28, 1},
                          {30, 28, 2},
                          {1080, INT32_MAX, 1},
                          {INT32_MAX, INT32_MAX, 1},
                          {INT32_MAX, 1, INT32_MAX},
                          {1080, 0, 0},
                          {1080, -28, 0},
                          {0, 28, 0},
                          {-5, 28, 0}};
    for (const Case& c : cases) {
        StreamHeader header{};
        header.height = c.height;
        header.sliceHeight = c.sliceHeight;
        EXPECT_EQ(stream_header::SliceCount(header), c.slices) << c.height << "/" << c.sliceHeight;
    }
}

}  // namespace
