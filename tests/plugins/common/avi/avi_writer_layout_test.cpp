// The writer's byte layout against tables of expected offsets and fields.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "avi/avi_writer.h"
#include "plugins/common/avi/avi_test_support.h"
#include "plugins/common/support/avi_writer_test_seam.h"
#include "plugins/common/support/file_doubles.h"

namespace {

using avi_test::at;
using avi_test::Audio;
using avi_test::Bytes;
using avi_test::textAt;
using plugin_test::MemoryFile;
using riff::makeFourcc;

// Each case's number is where 'LIST' 'movi' starts. Without audio it is 66096: the RIFF and hdrl
// list headers take 24, avih 64, and the video strl at 88 takes its list header 12, strh 64, strf
// 80 and indx 8 + 65576. The odml list header 12 and dmlh 256 follow. The PCM stream adds 12 + 64
// + 24 + 65584 = 65684 bytes, and the 40-byte audio format adds 24 more than the 16-byte one.
TEST(AviWriterLayout, HeaderRegionSizes) {
    struct Case {
        Audio audio;
        std::int64_t movi;
    };
    for (const Case& c : {Case{Audio::none, 66096}, Case{Audio::pcm16, 131780},
                          Case{Audio::extensible40, 131804}}) {
        MemoryFile file;
        AviWriter writer(file);
        avi_test::describeStreams(writer, c.audio);
        // The reserve is a 24-byte header plus 16 bytes per entry, so 65576 bytes hold (65576 -
        // 24) / 16 = 4097 entries.
        EXPECT_EQ(writer.superIndexReserve(), 65576u);
        writer.writeHeader();
        const std::uint8_t payload[2] = {1, 2};
        // One chunk is written so that the 'movi' list and the first chunk id can be read back.
        writer.writeChunk(0, payload, 2, 1, true);
        const Bytes& bytes = file.bytes();
        EXPECT_EQ(textAt(bytes, c.movi), "LIST");
        EXPECT_EQ(textAt(bytes, c.movi + 8), "movi");
        EXPECT_EQ(textAt(bytes, c.movi + 12), "00dc");
        // The video stream comes first, so its indx payload sits at 252 whatever audio follows:
        // 66096 less dmlh (256), the odml list header (12) and the reserve.
        EXPECT_EQ(writer.stream(0).indxPosition, 66096 - 256 - 12 - 65576);
        // The size field just before the payload records the whole reserve.
        EXPECT_EQ(at<std::uint32_t>(bytes, writer.stream(0).indxPosition - 4), 65576u);
    }
}

// Two streams, three chunks, one segment: every header field and index
// entry at its absolute offset.
TEST(AviWriterLayout, EveryFieldOfAFinalisedFile) {
    MemoryFile file;
    {
        AviWriter writer(file);
        avi_test::describeStreams(writer, Audio::pcm16);
        writer.writeHeader();
        const std::vector<std::uint8_t> frame(100, 0x11);
        writer.writeChunk(0, frame.data(), 100, 1, true);
        writer.writeChunk(0, frame.data(), 3, 1, false);
        writer.writeChunk(1, frame.data(), 16, 4, false);
        writer.finalize();
        writer.finalize();  // does nothing more
    }
    const Bytes& b = file.bytes();
    // Offsets: headers end at 131780 ('LIST' 'movi'); chunks at 131792
    // (100 bytes), 131900 (3 + pad), 131912 (16); 'ix00' at 131936 (48
    // bytes), 'ix01' at 131984 (40); 'idx1' at 132024; end at 132080.
    ASSERT_EQ(b.size(), 132080u);
    EXPECT_EQ(textAt(b, 0), "RIFF");
    // The RIFF size counts everything after its own 8-byte header: 132080 - 8.
    EXPECT_EQ(at<std::uint32_t>(b, 4), 132072u);
    EXPECT_EQ(textAt(b, 8), "AVI ");
    EXPECT_EQ(textAt(b, 12), "LIST");
    // The hdrl size runs from its list type at 20 up to the 'movi' list at 131780.
    EXPECT_EQ(at<std::uint32_t>(b, 16), 131780u - 20u);
    EXPECT_EQ(textAt(b, 20), "hdrl");
    EXPECT_EQ(textAt(b, 24), "avih");
    EXPECT_EQ(at<std::uint32_t>(b, 28), 56u);

    // avih words in order: 40000 from setMainHeader, 0x10 in the flags word (has index), and total
    // frames 2, which counts the video chunks only. Then come streams 2 and 108 in the buffer-size
    // word, which matches the 100-byte frame plus its 8-byte header. Width 64 and height 48
    // follow, and the reserved words are zero.
    const std::uint32_t avih[14] = {40000, 0, 0, 0x10, 2, 0, 2, 108, 64, 48, 0, 0, 0, 0};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(at<std::uint32_t>(b, 32 + 4 * i), avih[i]) << i;

    struct Strh {
        std::uint64_t at;
        std::uint32_t type, handler, scale, rate, length, suggested, sampleSize;
        std::int16_t right, bottom;
    };
    // The audio rate 192000 over scale 4 gives 48000 blocks per second of 4 bytes (2 channels of
    // 16 bits). Its length 4 is the duration passed with the single 16-byte audio chunk. The video
    // length 2 counts its two frames.
    const Strh strhs[] = {
        {88 + 12 + 8, avi::kVideo, makeFourcc("T8RG"), 1, 25, 2, 100, 0, 64, 48},
        {66096 - 268 + 12 + 8, avi::kAudio, 0, 4, 192000, 4, 16, 4, 0, 0},
    };
    for (const Strh& s : strhs) {
        SCOPED_TRACE(s.at);
        EXPECT_EQ(textAt(b, s.at - 8), "strh");
        EXPECT_EQ(at<std::uint32_t>(b, s.at + 0), s.type);
        EXPECT_EQ(at<std::uint32_t>(b, s.at + 4), s.handler);
        EXPECT_EQ(at<std::uint32_t>(b, s.at + 8), 0u);
        EXPECT_EQ(at<std::uint32_t>(b, s.at + 12), 0u);  // priority, language
        EXPECT_EQ(at<std::uint32_t>(b, s.at + 16), 0u);
        EXPECT_EQ(at<std::uint32_t>(b, s.at + 20), s.scale);
        EXPECT_EQ(at<std::uint32_t>(b, s.at + 24), s.rate);
        EXPECT_EQ(at<std::uint32_t>(b, s.at + 28), 0u);
        EXPECT_EQ(at<std::uint32_t>(b, s.at + 32), s.length);
        EXPECT_EQ(at<std::uint32_t>(b, s.at + 36), s.suggested);
        EXPECT_EQ(at<std::uint32_t>(b, s.at + 40), 10000u);
        EXPECT_EQ(at<std::uint32_t>(b, s.at + 44), s.sampleSize);
        EXPECT_EQ(at<std::int16_t>(b, s.at + 48), 0);
        EXPECT_EQ(at<std::int16_t>(b, s.at + 50), 0);
        EXPECT_EQ(at<std::int16_t>(b, s.at + 52), s.right);
        EXPECT_EQ(at<std::int16_t>(b, s.at + 54), s.bottom);
    }
    // Video 'strf': BITMAPINFOHEADER and the 32 extra bytes.
    EXPECT_EQ(textAt(b, 164), "strf");
    // The 'strf' size 72 is the 40-byte BITMAPINFOHEADER plus the 32 extra bytes, and biSize at
    // 172 also reads 72, counting the extra bytes.
    EXPECT_EQ(at<std::uint32_t>(b, 168), 72u);
    EXPECT_EQ(at<std::uint32_t>(b, 172), 72u);
    EXPECT_EQ(at<std::int32_t>(b, 176), 64);
    EXPECT_EQ(at<std::int32_t>(b, 180), 48);
    EXPECT_EQ(at<std::uint16_t>(b, 184), 1);
    EXPECT_EQ(at<std::uint16_t>(b, 186), 24);
    EXPECT_EQ(textAt(b, 188), "T8RG");
    EXPECT_EQ(at<std::uint32_t>(b, 192), 64u * 48u * 4u);
    // The extra bytes start right after the 40-byte header at 172, at 212, and run 0xA0 to 0xBF,
    // as describeStreams filled them.
    EXPECT_EQ(b[212], 0xA0);
    EXPECT_EQ(b[243], 0xBF);
    // Audio 'strf': the 16-byte PCM form.
    const std::uint64_t audioStrf = 66096 - 268 + 12 + 64;
    EXPECT_EQ(textAt(b, audioStrf), "strf");
    EXPECT_EQ(at<std::uint32_t>(b, audioStrf + 4), 16u);
    EXPECT_EQ(at<std::uint16_t>(b, audioStrf + 8), 1);
    EXPECT_EQ(at<std::uint16_t>(b, audioStrf + 10), 2);
    EXPECT_EQ(at<std::uint32_t>(b, audioStrf + 12), 48000u);
    EXPECT_EQ(at<std::uint32_t>(b, audioStrf + 16), 192000u);
    EXPECT_EQ(at<std::uint16_t>(b, audioStrf + 20), 4);
    EXPECT_EQ(at<std::uint16_t>(b, audioStrf + 22), 16);
    // 'odml' 'dmlh': the frames of every segment, the rest zero.
    EXPECT_EQ(textAt(b, 131780 - 256), "dmlh");
    EXPECT_EQ(at<std::uint32_t>(b, 131780 - 252), 248u);
    EXPECT_EQ(at<std::uint32_t>(b, 131780 - 248), 2u);
    for (std::uint64_t i = 4; i < 248; i += 4)
        EXPECT_EQ(at<std::uint32_t>(b, 131780 - 248 + i), 0u);

    // Super indexes: one entry each, pointing at the standard indexes.
    struct Indx {
        std::uint64_t payload;
        const char* chunkId;
        std::uint64_t ixAt;
        std::uint32_t ixBytes, duration;
    };
    // The audio indx payload follows its strh (64), its strf (24) and its own 8-byte header. Each
    // entry's size is the whole standard index, 8 + 24 + 8 per entry: 48 for two video chunks and
    // 40 for one audio chunk. The durations are 2 frames and the audio chunk's 4.
    const Indx indxs[] = {{252, "00dc", 131936, 48, 2},
                          {66096 - 268 + 12 + 64 + 24 + 8, "01wb", 131984, 40, 4}};
    for (const Indx& x : indxs) {
        SCOPED_TRACE(x.chunkId);
        EXPECT_EQ(textAt(b, x.payload - 8), "indx");
        EXPECT_EQ(at<std::uint32_t>(b, x.payload - 4), 65576u);
        // 4 longs per 16-byte entry, sub-type 0 and type 0 mark an index of indexes; the 12
        // reserved bytes after the chunk id are checked as zero.
        EXPECT_EQ(at<std::uint16_t>(b, x.payload), 4);
        EXPECT_EQ(b[x.payload + 2], 0);
        EXPECT_EQ(b[x.payload + 3], 0);
        EXPECT_EQ(at<std::uint32_t>(b, x.payload + 4), 1u);
        EXPECT_EQ(textAt(b, x.payload + 8), x.chunkId);
        EXPECT_EQ(at<std::uint32_t>(b, x.payload + 12) | at<std::uint64_t>(b, x.payload + 16), 0u);
        EXPECT_EQ(at<std::uint64_t>(b, x.payload + 24), x.ixAt);
        EXPECT_EQ(at<std::uint32_t>(b, x.payload + 32), x.ixBytes);
        EXPECT_EQ(at<std::uint32_t>(b, x.payload + 36), x.duration);
        // +40 is just past the single entry in use.
        EXPECT_EQ(at<std::uint64_t>(b, x.payload + 40), 0u);  // the rest of the reserve
    }

    // Standard indexes.
    struct Ix {
        std::uint64_t at;
        const char* code;
        const char* chunkId;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    };
    // Entry offsets are relative to the 'movi' list start at 131780 and point at payloads, 8 past
    // each chunk header: 131792 + 8 - 131780 = 20. Bit 31 of the size marks a chunk written
    // without the key flag (0x80000003, 0x80000010), while the 100-byte key frame is plain.
    const Ix ixs[] = {
        {131936, "ix00", "00dc", {{131792 + 8 - 131780, 100}, {131900 + 8 - 131780, 0x80000003}}},
        {131984, "ix01", "01wb", {{131912 + 8 - 131780, 0x80000010}}},
    };
    for (const Ix& x : ixs) {
        SCOPED_TRACE(x.code);
        EXPECT_EQ(textAt(b, x.at), x.code);
        EXPECT_EQ(at<std::uint32_t>(b, x.at + 4), 24u + 8u * x.entries.size());
        // 2 longs per 8-byte entry, sub-type 0 and type 1 for an index of chunks; the base offset
        // at +20 is the 'movi' list position.
        EXPECT_EQ(at<std::uint16_t>(b, x.at + 8), 2);
        EXPECT_EQ(b[x.at + 10], 0);
        EXPECT_EQ(b[x.at + 11], 1);
        EXPECT_EQ(at<std::uint32_t>(b, x.at + 12), x.entries.size());
        EXPECT_EQ(textAt(b, x.at + 16), x.chunkId);
        EXPECT_EQ(at<std::uint64_t>(b, x.at + 20), 131780u);
        EXPECT_EQ(at<std::uint32_t>(b, x.at + 28), 0u);
        for (std::size_t i = 0; i < x.entries.size(); ++i) {
            EXPECT_EQ(at<std::uint32_t>(b, x.at + 32 + 8 * i), x.entries[i].first);
            EXPECT_EQ(at<std::uint32_t>(b, x.at + 36 + 8 * i), x.entries[i].second);
        }
    }
    // The 'movi' size counts from its type at 131788 up to 'idx1', so both standard indexes lie
    // inside the list.
    EXPECT_EQ(at<std::uint32_t>(b, 131784), 132024u - 131788u);  // 'movi' size
    // The 3-byte payload ends at 131910; one pad byte keeps the next chunk at an even offset,
    // 131912.
    EXPECT_EQ(b[131911], 0);                                     // pad after 3 bytes

    // 'idx1': offsets from the 'movi' list type, in write order.
    EXPECT_EQ(textAt(b, 132024), "idx1");
    EXPECT_EQ(at<std::uint32_t>(b, 132028), 48u);
    // idx1 offsets run from the 'movi' type at 131788 to each chunk header, not to the payload.
    // 0x10 flags only the chunk written as key, and sizes carry no bit-31 mark.
    const std::uint32_t idx1[3][4] = {{makeFourcc("00dc"), 0x10, 131792 - 131788, 100},
                                      {makeFourcc("00dc"), 0, 131900 - 131788, 3},
                                      {makeFourcc("01wb"), 0, 131912 - 131788, 16}};
    for (int i = 0; i < 3; ++i) {
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(at<std::uint32_t>(b, 132032 + 16 * i + 4 * f), idx1[i][f]);
    }
}

// With no audio the 'movi' list starts at 66096 and its chunk at 66108; a zero-length chunk gets
// no pad, so 'ix00' follows right at 66116.
TEST(AviWriterLayout, EmptyChunkIsIndexedWithoutPad) {
    MemoryFile file;
    AviWriter writer(file);
    avi_test::describeStreams(writer, Audio::none);
    writer.writeHeader();
    writer.writeChunk(0, nullptr, 0, 1, false);
    writer.finalize();
    const Bytes& b = file.bytes();
    EXPECT_EQ(textAt(b, 66108), "00dc");
    EXPECT_EQ(at<std::uint32_t>(b, 66112), 0u);
    EXPECT_EQ(textAt(b, 66116), "ix00");
    // The single ix entry's size word comes after the 8 header bytes, the 24 index header bytes
    // and the 4-byte offset. It holds size zero with bit 31 set for a non-key chunk.
    EXPECT_EQ(at<std::uint32_t>(b, 66116 + 8 + 24 + 4), 0x80000000u);
    // ix00 is 40 bytes, so idx1 starts at 66156; +8 skips its header and +12 reaches the length
    // word of its only entry.
    EXPECT_EQ(at<std::uint32_t>(b, 66116 + 40 + 8 + 12), 0u);  // idx1 length
    // The empty chunk still counts as a frame.
    EXPECT_EQ(at<std::uint32_t>(b, 32 + 16), 1u);              // avih frames
}

// A chunk before writeHeader is refused with no byte written; the later limits give a 200000-byte
// first segment and 4096-byte later ones.
TEST(AviWriterLayout, RefusedChunksWriteNothing) {
    MemoryFile file;
    AviWriter writer(file);
    avi_test::describeStreams(writer, Audio::pcm16);
    const std::uint8_t byte = 0;
    try {
        writer.writeChunk(0, &byte, 1, 1, true);
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(),
                     "AviWriter::writeChunk: header is not written, writeHeader() must be called "
                     "first");
    }
    EXPECT_TRUE(file.bytes().empty());

    AviWriterTestSeam::setLimits(writer, 1 << 20, 200000, 4096);
    writer.writeHeader();
    const std::vector<std::uint8_t> big(200000, 7);
    writer.writeChunk(0, big.data(), 192000, 1, true);  // the first segment nearly full
    const std::uint64_t before = file.bytes().size();
    // The next chunk would open a segment: the bad index is refused first.
    EXPECT_THROW(writer.writeChunk(2, big.data(), 1000, 1, true), std::out_of_range);
    // A 4096-byte payload cannot fit a 4096-byte later segment once that segment's own overhead is
    // counted.
    EXPECT_THROW(writer.writeChunk(0, big.data(), 4096, 1, true), std::logic_error);
    EXPECT_THROW(writer.writeChunk(0, big.data(), std::uint64_t{1} << 31, 1, true),
                 std::logic_error);
    EXPECT_EQ(file.bytes().size(), before);
    // 3992 bytes exactly fill a later segment: 24 for 'RIFF' 'AVIX' and 'LIST' 'movi', 8 for the
    // chunk header, 8 for its standard-index entry and 64 for two 32-byte standard index headers,
    // 4096 in all.
    writer.writeChunk(1, big.data(), 4096 - 24 - 8 - 8 - 64, 1, false);  // just fits a segment
    EXPECT_GT(file.bytes().size(), before);
}

}  // namespace
