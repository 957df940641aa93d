// Files of several segments: tiny limits on real-sized headers, the default
// limits on a file of 5 GiB that costs no memory, and more segments than the
// super-index reserve holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "avi/avi_writer.h"
#include "plugins/common/avi/avi_test_support.h"
#include "plugins/common/support/avi_writer_test_seam.h"
#include "plugins/common/support/file_doubles.h"

namespace {

using avi_test::at;
using avi_test::Audio;
using avi_test::Bytes;
using plugin_test::DiscardingSparseFile;
using plugin_test::MemoryFile;
using riff::makeFourcc;

constexpr std::uint32_t kMovi = makeFourcc("movi");

// One data chunk as written, with its stream and payload size, kept in write order to compare with
// the chunks read back.
struct Written {
    std::size_t stream;
    std::uint32_t size;
};

// 24 video frames of varying size with an audio chunk after each.
std::vector<Written> writeSample(AviWriter& writer) {
    std::vector<Written> order;
    std::vector<std::uint8_t> payload(400);
    // Video sizes run 100 + (frame * 37) % 250, from 100 to 349 bytes (100, 137, 174, ...), and
    // every fifth frame is key; the 400-byte buffer covers the largest.
    for (std::uint32_t frame = 0; frame < 24; ++frame) {
        const std::uint32_t size = 100 + (frame * 37) % 250;
        for (auto& byte : payload)
            byte = static_cast<std::uint8_t>(frame);
        writer.writeChunk(0, payload.data(), size, 1, frame % 5 == 0);
        order.push_back({0, size});
        // Each audio chunk is 64 bytes with duration 16, so 48 chunks are written in all.
        writer.writeChunk(1, payload.data(), 64, 16, false);
        order.push_back({1, 64});
    }
    return order;
}

// A data chunk found in a 'movi' list, stored by payload offset so index entries can be resolved
// against it.
struct IndexedChunk {
    std::int64_t payload;
    std::uint32_t size;
    bool key;
};

TEST(AviWriterSegments, TinyLimitsMakeSeveralSegments) {
    // The first segment may take 4000 bytes and later ones 1500, counting the whole 'RIFF' chunk
    // with its 8-byte header.
    constexpr std::uint64_t kFirst = 4000;
    constexpr std::uint64_t kLater = 1500;
    MemoryFile file;
    std::vector<Written> order;
    {
        AviWriter writer(file);
        AviWriterTestSeam::setLimits(writer, 40000, kFirst, kLater);
        avi_test::describeStreams(writer, Audio::pcm16);
        writer.writeHeader();
        order = writeSample(writer);
        writer.finalize();
    }
    const Bytes& bytes = file.bytes();
    // The top-level chunks are the segments, with all their lists opened.
    const std::vector<RiffChunk> tree = avi_test::chunkTree(file);
    ASSERT_GE(tree.size(), 4u);

    std::map<std::int64_t, IndexedChunk> dataChunks;  // by payload offset
    std::vector<std::int64_t> ixPositions;
    std::size_t next = 0;  // position in `order`
    std::uint32_t firstSegmentFrames = 0;
    for (std::size_t s = 0; s < tree.size(); ++s) {
        SCOPED_TRACE("segment " + std::to_string(s));
        const RiffChunk& segment = tree[s];
        EXPECT_EQ(segment.listType, makeFourcc(s == 0 ? "AVI " : "AVIX"));
        EXPECT_LE(8 + std::uint64_t{segment.size}, s == 0 ? kFirst : kLater);
        const RiffChunk* movi = avi_test::findChild(segment, kMovi);
        ASSERT_NE(movi, nullptr);
        std::map<std::uint32_t, int> ixPerStream;
        std::uint64_t lastDataEnd = 0;
        for (const RiffChunk& chunk : movi->children) {
            // Masking to the low two bytes keeps the first two characters of the id, so 'ix00' and
            // 'ix01' both match; they are counted, not checked against the write order.
            if ((chunk.fourcc & 0xFFFF) == makeFourcc("ix\0\0")) {
                ++ixPerStream[chunk.fourcc];
                ixPositions.push_back(chunk.position);
                continue;
            }
            ASSERT_LT(next, order.size());
            EXPECT_EQ(chunk.fourcc, makeFourcc(order[next].stream == 0 ? "00dc" : "01wb"));
            EXPECT_EQ(chunk.size, order[next].size);
            if (s == 0 && order[next].stream == 0) ++firstSegmentFrames;
            // Keyed 8 past the chunk header, where standard-index entries point.
            dataChunks[chunk.position + 8] = {chunk.position + 8, chunk.size, false};
            // The end includes the pad byte of an odd-sized payload.
            lastDataEnd = chunk.position + 8 + chunk.size + (chunk.size & 1);
            ++next;
        }
        for (const auto& count : ixPerStream)
            EXPECT_EQ(count.second, 1);
        EXPECT_EQ(ixPerStream.size(), 2u);
        const RiffChunk* idx1 = avi_test::findChild(segment, makeFourcc("idx1"));
        // Only the first segment has 'idx1', at 16 bytes per chunk it holds; at this point `next`
        // counts exactly those chunks.
        EXPECT_EQ(idx1 != nullptr, s == 0);
        if (idx1) {
            EXPECT_EQ(idx1->size, 16u * next);
        }
        // The switch came before the chunk that would have overflowed: with
        // it and what closes the segment (a standard index per stream and
        // 'idx1' in the first), the segment would have passed its limit.
        if (s + 1 < tree.size()) {
            // The closing cost if the next chunk were added is two 32-byte standard index headers,
            // 8 for the next chunk's entry and 8 for each data chunk already present. The first
            // segment adds 16 per chunk for idx1, plus 24 for its 8-byte header and the next
            // chunk's entry.
            std::uint64_t closing = 2 * 32 + 8;
            for (const RiffChunk& chunk : movi->children) {
                if ((chunk.fourcc & 0xFFFF) != makeFourcc("ix\0\0")) closing += 8;
            }
            if (s == 0) closing += 16 * next + 24;
            // The next chunk's full size: 8-byte header, payload and pad.
            const std::uint64_t nextBytes = order[next].size + 8 + (order[next].size & 1);
            EXPECT_GT(lastDataEnd - segment.position + nextBytes + closing,
                      s == 0 ? kFirst : kLater);
        }
    }
    EXPECT_EQ(next, order.size());

    // avih counts the first segment's frames, dmlh and strh all of them.
    EXPECT_EQ(at<std::uint32_t>(bytes, 32 + 16), firstSegmentFrames);
    const RiffChunk* hdrl = avi_test::findChild(tree[0], makeFourcc("hdrl"));
    ASSERT_NE(hdrl, nullptr);
    const RiffChunk* odml = avi_test::findChild(*hdrl, makeFourcc("odml"));
    EXPECT_EQ(at<std::uint32_t>(bytes, odml->children.at(0).position + 8), 24u);

    // Every super-index entry points at an 'ix' of its stream whose entries
    // resolve to the data chunks.
    std::size_t resolved = 0;
    std::size_t ixSeen = 0;
    int streamNumber = 0;
    // The 'strl' lists come in the order the streams were added, so the counter picks 00dc for
    // video, then 01wb for audio.
    for (const RiffChunk& strl : hdrl->children) {
        if (strl.listType != makeFourcc("strl")) continue;
        const std::uint32_t id = makeFourcc(streamNumber == 0 ? "00dc" : "01wb");
        const RiffChunk* indx = avi_test::findChild(strl, makeFourcc("indx"));
        const std::int64_t p = indx->position + 8;
        // The entries in use equal the segment count, one standard index per stream per segment.
        const std::uint32_t entries = at<std::uint32_t>(bytes, p + 4);
        EXPECT_EQ(entries, tree.size());
        EXPECT_EQ(at<std::uint32_t>(bytes, p + 8), id);
        // The 24-byte header plus 16 bytes per entry must fit the reserved size.
        EXPECT_LE(24 + 16 * entries, indx->size);
        for (std::uint32_t e = 0; e < entries; ++e) {
            const auto ixAt = static_cast<std::int64_t>(at<std::uint64_t>(bytes, p + 24 + 16 * e));
            const std::uint32_t ixSize = at<std::uint32_t>(bytes, p + 32 + 16 * e);
            EXPECT_EQ(at<std::uint32_t>(bytes, ixAt),
                      makeFourcc(streamNumber == 0 ? "ix00" : "ix01"));
            // The super-index entry's size covers the whole 'ix' chunk, its 8-byte header
            // included.
            EXPECT_EQ(at<std::uint32_t>(bytes, ixAt + 4) + 8, ixSize);
            const std::uint32_t n = at<std::uint32_t>(bytes, ixAt + 12);
            const std::uint64_t base = at<std::uint64_t>(bytes, ixAt + 20);
            // The base points at 'LIST', so base + 8 is the 'movi' type.
            EXPECT_EQ(at<std::uint32_t>(bytes, static_cast<std::int64_t>(base) + 8), kMovi);
            std::uint32_t duration = 0;
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::int64_t payload =
                    static_cast<std::int64_t>(base) + at<std::uint32_t>(bytes, ixAt + 32 + 8 * k);
                // Bit 31 is masked off because it marks non-key chunks.
                const std::uint32_t size = at<std::uint32_t>(bytes, ixAt + 36 + 8 * k) & 0x7FFFFFFF;
                ASSERT_EQ(dataChunks.count(payload), 1u);
                EXPECT_EQ(dataChunks[payload].size, size);
                EXPECT_EQ(at<std::uint32_t>(bytes, payload - 8), id);
                // Durations as written are 1 per video frame and 16 per audio chunk, and their sum
                // must match the super-index entry.
                duration += streamNumber == 0 ? 1 : 16;
                ++resolved;
            }
            EXPECT_EQ(at<std::uint32_t>(bytes, p + 36 + 16 * e), duration);
            ++ixSeen;
        }
        ++streamNumber;
    }
    // As many entries resolve as chunks were written, and as many 'ix' chunks are named as were
    // found in the 'movi' lists.
    EXPECT_EQ(resolved, order.size());
    EXPECT_EQ(ixSeen, ixPositions.size());
}

// 80 key frames of 64 MiB make 5 GiB of payload, which under the default limits needs four
// segments and offsets beyond 4 GiB.
TEST(AviWriterSegments, DefaultLimitsPastFourGiB) {
    DiscardingSparseFile file;
    const std::vector<std::uint8_t> frame(64u << 20, 0x5A);
    AviWriter writer(file);
    avi_test::describeStreams(writer, Audio::none);
    writer.writeHeader();
    for (int i = 0; i < 80; ++i)
        writer.writeChunk(0, frame.data(), frame.size(), 1, true);
    writer.finalize();
    EXPECT_GT(file.size(), std::int64_t{5} << 30);

    std::vector<RiffChunk> top;
    ASSERT_TRUE(file.seek(0));
    ASSERT_TRUE(readChunkTree(top, file, static_cast<std::uint64_t>(file.size()),
                              {makeFourcc("AVI ")}, {}));
    ASSERT_EQ(top.size(), 4u);
    const std::int64_t indx = writer.stream(0).indxPosition;
    // The indx payload header (24 bytes) and its first four entries.
    const Bytes header = file.bytesAt(indx, 24 + 4 * 16);
    EXPECT_EQ(at<std::uint32_t>(header, 4), 4u);
    // The last entry's 64-bit offset lies past 4 GiB, out of reach of a 32-bit offset.
    const std::uint64_t lastIx = at<std::uint64_t>(header, 24 + 3 * 16);
    EXPECT_GT(lastIx, std::uint64_t{4} << 30);
    const Bytes ix = file.bytesAt(static_cast<std::int64_t>(lastIx), 32 + 8);
    EXPECT_EQ(at<std::uint32_t>(ix, 0), makeFourcc("ix00"));
    // The base is the fourth segment's 'LIST' 'movi', 12 past its 'RIFF' 'AVIX' header, and also
    // past 4 GiB.
    EXPECT_EQ(at<std::uint64_t>(ix, 20), static_cast<std::uint64_t>(top[3].position + 12));
    EXPECT_GT(at<std::uint64_t>(ix, 20), std::uint64_t{4} << 30);
    // Relative offsets stay small: 12 for the list header plus 8 for the chunk header.
    EXPECT_EQ(at<std::uint32_t>(ix, 32), 12u + 8u);  // first chunk after 'LIST' 'movi'
    std::uint32_t frames = 0;
    // Each entry's duration word counts that segment's frames, and the four sum to 80.
    for (int s = 0; s < 4; ++s)
        frames += at<std::uint32_t>(header, 24 + 16 * s + 12);
    EXPECT_EQ(frames, 80u);
}

// With one stream, a 1000-byte frame fills 24 + 1008 + 32 + 8 = 1072 of a later segment's 1200
// bytes, so no two frames share one. The first segment therefore takes three frames, which gives 5
// segments for 7 frames.
TEST(AviWriterSegments, MoreSegmentsThanTheReserveHolds) {
    constexpr std::uint64_t kFirst = 4000;
    constexpr std::uint64_t kLater = 1200;
    MemoryFile file;
    AviWriter writer(file);
    // With these limits the reserve is 56 bytes, 24 + 2 * 16.
    AviWriterTestSeam::setLimits(writer, kFirst + kLater, kFirst, kLater);
    avi_test::describeStreams(writer, Audio::none);
    EXPECT_EQ(writer.superIndexReserve(), 56u);  // two entries
    writer.writeHeader();
    const std::vector<std::uint8_t> frame(1000, 1);
    for (int i = 0; i < 7; ++i)
        writer.writeChunk(0, frame.data(), frame.size(), 1, true);
    writer.finalize();

    const std::vector<RiffChunk> tree = avi_test::chunkTree(file);
    ASSERT_EQ(tree.size(), 5u);  // the tree is intact around the short reserve
    const Bytes& bytes = file.bytes();
    const std::int64_t indx = writer.stream(0).indxPosition;
    EXPECT_EQ(at<std::uint32_t>(bytes, indx - 4), 56u);
    // The entries-in-use count keeps 5 though only two entries fit, and the writer's own list
    // holds all five.
    EXPECT_EQ(at<std::uint32_t>(bytes, indx + 4), 5u);  // the full count is kept
    EXPECT_EQ(writer.stream(0).superIndexEntries.size(), 5u);
    // The second entry, at 24 + 16, points at segment 1's 'ix00', the second child of its 'movi'
    // list after the single frame.
    EXPECT_EQ(at<std::uint64_t>(bytes, indx + 24 + 16),
              static_cast<std::uint64_t>(tree[1].children[0].children.at(1).position));
    // indx + 56 is the end of the reserve. The 'LIST' found there, the odml list that follows,
    // shows that entries three to five were not written over it.
    EXPECT_EQ(at<std::uint32_t>(bytes, indx + 56), makeFourcc("LIST"));  // next chunk untouched
}

}  // namespace
