/*
 * Checks AviStream by itself: the chunk and index ids it derives from a stream number and type,
 * the stream header and format record that setVideoFormat and setAudioFormat fill in, what
 * formatExtraData returns for each kind of format, and what buildStdIndex records. Each test
 * builds a fresh stream and inspects its public records directly, copying format bytes into the
 * matching structs with memcpy. The expected ids and sizes are worked out by hand in the cases.
 */
#include "avi/avi_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "riff/fourcc.h"

namespace {

using riff::makeFourcc;

TEST(AviStream, ChunkIds) {
    struct Case {
        std::uint64_t number;
        std::uint32_t type;
        const char* chunk;
        const char* index;
    };
    const Case cases[] = {
        {0, avi::kVideo, "00dc", "ix00"},  {7, avi::kVideo, "07dc", "ix07"},
        {12, avi::kAudio, "12wb", "ix12"}, {3, makeFourcc("txts"), "03??", "ix03"},
        {99, avi::kAudio, "99wb", "ix99"},
    };
    for (const Case& c : cases) {
        const AviStream stream(c.number, c.type);
        EXPECT_EQ(fourccToString(stream.chunkId()), c.chunk);
        EXPECT_EQ(fourccToString(stream.indexChunkId()), c.index);
        // A new stream's super index already carries the chunk id and 4 longs per entry, and both
        // positions start at -1.
        EXPECT_EQ(stream.superIndex.dwChunkId, stream.chunkId());
        EXPECT_EQ(stream.superIndex.wLongsPerEntry, 4);
        EXPECT_EQ(stream.indxPosition, -1);
        EXPECT_EQ(stream.strhPosition, -1);
    }
}

TEST(AviStream, VideoFormat) {
    AviStream stream(0, avi::kVideo);
    stream.strh.dwLength = 99;  // cleared
    std::uint8_t extra[32];
    for (int i = 0; i < 32; ++i)
        extra[i] = static_cast<std::uint8_t>(i + 1);
    // Negative width and height: the stream header's frame rectangle takes their magnitudes while
    // the bitmap header keeps the signs.
    stream.setVideoFormat(-1920, -1080, 24, makeFourcc("T8RG"), 30000, 1001, 123456, 32, extra);
    const AviStreamHeader& h = stream.strh;
    EXPECT_EQ(h.fccType, avi::kVideo);
    EXPECT_EQ(h.fccHandler, makeFourcc("T8RG"));
    EXPECT_EQ(h.dwScale, 1001u);
    EXPECT_EQ(h.dwRate, 30000u);
    EXPECT_EQ(h.dwQuality, 10000u);
    EXPECT_EQ(h.dwLength, 0u);
    EXPECT_EQ(h.dwSampleSize, 0u);
    EXPECT_EQ(h.rcFrame.left, 0);
    EXPECT_EQ(h.rcFrame.top, 0);
    EXPECT_EQ(h.rcFrame.right, 1920);
    EXPECT_EQ(h.rcFrame.bottom, 1080);
    // biSize counts the 32 extra bytes too, so header and record are both 72.
    ASSERT_EQ(stream.strf.size(), 72u);
    AviBitmapInfoHeader f;
    std::memcpy(&f, stream.strf.data(), sizeof f);
    EXPECT_EQ(f.biSize, 72u);
    EXPECT_EQ(f.biWidth, -1920);
    EXPECT_EQ(f.biHeight, -1080);  // sign kept
    EXPECT_EQ(f.biPlanes, 1);
    EXPECT_EQ(f.biBitCount, 24);
    EXPECT_EQ(f.biCompression, makeFourcc("T8RG"));
    EXPECT_EQ(f.biSizeImage, 123456u);
    EXPECT_EQ(f.biXPelsPerMeter | f.biYPelsPerMeter, 0);
    EXPECT_EQ(f.biClrUsed | f.biClrImportant, 0u);
    EXPECT_EQ(stream.formatExtraData(), std::vector<std::uint8_t>(extra, extra + 32));
}

struct AudioCase {
    const char* name;
    std::uint16_t tag;
    std::uint16_t channels;
    std::uint16_t bits;
    std::uint32_t mask;
    std::size_t strfSize;
    std::uint16_t containerBits;
};

TEST(AviStream, AudioFormats) {
    // Columns are name, tag, channels, valid bits, mask, expected format size and container bits;
    // the cases show a 40-byte extensible record for bits above 16 in integer PCM, bits not a
    // multiple of 8, a mask other than the plain stereo 3 or mono 0, and more than two channels.
    const AudioCase cases[] = {
        {"16-bit stereo, default mask", 1, 2, 16, 3, 16, 16},
        {"16-bit stereo, other mask", 1, 2, 16, 0x33, 40, 16},
        {"24-bit stereo integer", 1, 2, 24, 3, 40, 24},
        {"32-bit stereo float", 3, 2, 32, 3, 16, 32},
        {"12-bit mono", 1, 1, 12, 0, 40, 16},
        {"8-bit mono", 1, 1, 8, 0, 16, 8},
        {"mono with a mask", 1, 1, 16, 4, 40, 16},
        {"six channels", 1, 6, 16, 0x3F, 40, 16},
    };
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(c.name);
        AviStream stream(1, avi::kAudio);
        stream.setAudioFormat(c.tag, c.channels, 48000, c.bits, c.mask);
        // Block alignment is channels times container bytes: 24-bit stereo gives 2 * 3 = 6, 12-bit
        // mono gives 1 * 2 = 2.
        const std::uint32_t align = c.channels * (c.containerBits / 8u);
        EXPECT_EQ(stream.strh.fccType, avi::kAudio);
        EXPECT_EQ(stream.strh.fccHandler, 0u);
        EXPECT_EQ(stream.strh.dwScale, align);
        EXPECT_EQ(stream.strh.dwSampleSize, align);
        EXPECT_EQ(stream.strh.dwRate, align * 48000);
        EXPECT_EQ(stream.strh.dwQuality, 10000u);
        ASSERT_EQ(stream.strf.size(), c.strfSize);
        AviPcmFormat pcm;
        std::memcpy(&pcm, stream.strf.data(), sizeof pcm);
        // Extensible records carry tag 0xFFFE and move the real tag into the subformat GUID.
        EXPECT_EQ(pcm.wFormatTag, c.strfSize == 16 ? c.tag : 0xFFFE);
        EXPECT_EQ(pcm.nChannels, c.channels);
        EXPECT_EQ(pcm.nSamplesPerSec, 48000u);
        EXPECT_EQ(pcm.nAvgBytesPerSec, align * 48000);
        EXPECT_EQ(pcm.nBlockAlign, align);
        EXPECT_EQ(pcm.wBitsPerSample, c.containerBits);
        if (c.strfSize == 16) {
            EXPECT_TRUE(stream.formatExtraData().empty());
            continue;
        }
        AviWaveFormatExtensible ext;
        std::memcpy(&ext, stream.strf.data(), sizeof ext);
        EXPECT_EQ(ext.cbSize, 22);
        EXPECT_EQ(ext.wValidBitsPerSample, c.bits);
        EXPECT_EQ(ext.dwChannelMask, c.mask);
        // The subformat GUID starts with the format tag and ends in a fixed tail; it starts at
        // byte 24, after the 18-byte base record, 2 valid-bits bytes and the 4-byte mask.
        const std::uint8_t guid[16] = {
            std::uint8_t(c.tag), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        EXPECT_EQ(std::memcmp(stream.strf.data() + 24, guid, 16), 0);
        // The extra data is the 22 bytes that cbSize announces.
        EXPECT_EQ(stream.formatExtraData().size(), 22u);
    }
}

TEST(AviStream, FormatExtraDataOfOtherTypesIsTheWholeFormat) {
    AviStream stream(2, makeFourcc("txts"));
    stream.strf = {1, 2, 3};
    // For a type that is neither video nor audio the whole format record is extra data; video with
    // only the 40-byte header has none.
    EXPECT_EQ(stream.formatExtraData(), stream.strf);
    AviStream shortVideo(0, avi::kVideo);
    shortVideo.strf.assign(40, 0);
    EXPECT_TRUE(shortVideo.formatExtraData().empty());
}

TEST(AviStream, StandardIndex) {
    AviStream stream(1, avi::kAudio);
    const std::vector<AviChunkEntry> chunks = {
        {5000, 16, 4, 0, true}, {5032, 0, 0, 0, false}, {5040, 7, 1, 0, false}};
    // Base offset 4096, index written at 9000: entry offsets are counted from the base, 5000 -
    // 4096 = 904 and 5040 - 4096 = 944.
    const AviStdIndex& index = stream.buildStdIndex(chunks, 4096, 9000);
    EXPECT_EQ(index.header.wLongsPerEntry, 2);
    EXPECT_EQ(index.header.bIndexSubType, 0);
    EXPECT_EQ(index.header.bIndexType, 1);
    EXPECT_EQ(index.header.nEntriesInUse, 3u);
    EXPECT_EQ(index.header.dwChunkId, makeFourcc("01wb"));
    EXPECT_EQ(std::uint64_t{index.header.qwBaseOffset},
              4096u);  // by value: misaligned in the record
    EXPECT_EQ(index.header.dwReserved3, 0u);
    ASSERT_EQ(index.entries.size(), 3u);
    EXPECT_EQ(index.entries[0].dwOffset, 904u);
    EXPECT_EQ(index.entries[0].dwSize, 16u);
    // Non-keyframes set bit 31 of the size, so the empty one reads 0x80000000 and the 7-byte one
    // 0x80000007.
    EXPECT_EQ(index.entries[1].dwSize, 0x80000000u);
    EXPECT_EQ(index.entries[2].dwOffset, 944u);
    EXPECT_EQ(index.entries[2].dwSize, 0x80000007u);
    ASSERT_EQ(stream.superIndexEntries.size(), 1u);
    EXPECT_EQ(stream.superIndexEntries[0].qwOffset, 9000u);
    // The super index entry's size is the 32-byte header plus three 8-byte entries.
    EXPECT_EQ(stream.superIndexEntries[0].dwSize, 32u + 24u);
    EXPECT_EQ(stream.superIndexEntries[0].dwDuration, 5u);
    EXPECT_EQ(stream.superIndex.nEntriesInUse, 1u);
    EXPECT_EQ(stream.stdIndexes.size(), 1u);
}

}  // namespace
