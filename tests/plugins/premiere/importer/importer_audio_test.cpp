// Audio import through the loaded module: the samples our writer stored
// come back as the host's floats, bit for bit, whatever the chunking; the
// description, the channel layout and the silent substitute.

#include <cmath>
#include <cstring>
#include <limits>

#include "importer/importer_module.h"

namespace importer_test {
namespace {

using namespace premiere;

// The host's float for sample `index` of the written bytes (the fake
// host's conversion: v / 2^(bits-1); float samples as stored).
float expectedSample(const Written& written, const VideoFile& recipe, std::size_t index) {
    // The sample width in bytes. For example, 24 bits gives 3.
    const std::size_t bytes = recipe.audioBits / 8;
    // A sample whose last byte lies past the written audio is expected as 0.0f. This matches an
    // importer that pads past the stream's end with silence.
    if (index * bytes + bytes > written.audio.size()) return 0.0f;  // past the stream: silence
    const std::uint8_t* at = written.audio.data() + index * bytes;
    if (recipe.audioTag == 3) {
        float value;
        std::memcpy(&value, at, 4);
        return value;
    }
    // An 8-bit sample is unsigned: 0x00 gives -1.0, 0x80 gives 0.0 and 0xFF gives 127/128.
    if (bytes == 1) return float((int(at[0]) - 128) / 128.0);  // unsigned, 0x80 silence
    // The bytes are assembled little-endian. The left shift puts the sample's sign bit at bit 31,
    // and the arithmetic right shift sign-extends it. For example, the 24-bit bytes FF FF FF
    // become 0xFFFFFF, then 0xFFFFFF00, then -1.
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        bits |= std::uint32_t(at[i]) << (8 * i);
    const int shift = 32 - int(8 * bytes);
    const std::int32_t value = static_cast<std::int32_t>(bits << shift) >> shift;
    // The result is divided by 2^(bits-1). For example, the 16-bit value -32768 gives exactly
    // -1.0, and -1 at 24 bits gives -1/2^23.
    return float(value / std::ldexp(1.0, int(8 * bytes) - 1));
}

// The ASSERTs inside `import` return only from this helper. A failed open or getInfo lets the
// calling test go on with whatever `info` holds.
class AudioImport : public ImporterTest {
protected:
    void import(const VideoFile& recipe, FileInfoRecord& info, Written* written = nullptr,
                std::int32_t streamIndex = 0, std::int32_t expected = imNoErr) {
        ASSERT_EQ(driver_.open(writeFile(recipe, written), streamIndex), imNoErr);
        ASSERT_EQ(driver_.getInfo(streamIndex, info), expected);
    }
};

TEST_F(AudioImport, StereoDescription) {
    VideoFile recipe;
    recipe.audioStreams = 1;
    FileInfoRecord info{};
    import(recipe, info);
    // The unary plus turns each field into a prvalue before EXPECT_EQ takes it by reference.
    EXPECT_EQ(+info.hasAudio, 1);
    EXPECT_EQ(+info.audioChannels, 2);
    EXPECT_EQ(+info.audioSampleRate, 48000.0f);
    EXPECT_EQ(+info.audioSampleType, 3);
    // Four video frames at 25 fps and 48000 Hz give 1920 sample frames each, so 4 * 1920 = 7680.
    EXPECT_EQ(+info.audioDuration, std::int64_t{4} * 1920);
    std::vector<std::int32_t> labels;
    ASSERT_EQ(driver_.channelLayout(labels), imNoErr);
    EXPECT_EQ(labels[0], 100);
    EXPECT_EQ(labels[1], 101);
    // The layout ends with -1 after the two labels.
    EXPECT_EQ(labels[2], -1);
}

TEST_F(AudioImport, SamplesComeBackBitForBit) {
    struct Case {
        const char* name;
        std::uint16_t tag;
        std::uint16_t bits;
        std::uint16_t channels;
        std::uint32_t mask;
    };
    const Case cases[] = {
        {"8-bit mono", 1, 8, 1, 0x4},     {"16-bit stereo", 1, 16, 2, 0x3},
        {"24-bit stereo", 1, 24, 2, 0x3}, {"32-bit 5.1", 1, 32, 6, 0x3F},
        {"float stereo", 3, 32, 2, 0x3},  {"float 5.1", 3, 32, 6, 0x3F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFile recipe;
        recipe.frames = 3;
        recipe.audioStreams = 1;
        recipe.audioTag = c.tag;
        recipe.audioBits = c.bits;
        recipe.audioChannels = c.channels;
        recipe.audioMask = c.mask;
        // Chunks of 700 frames against blocks of 800 make every block cross a chunk border. For
        // example, block 1 starts at frame 800, inside the chunk from 700 to 1399.
        recipe.audioChunkFrames = 700;
        FileInfoRecord info{};
        Written written;
        import(recipe, info, &written);
        // Integer types map as bits/8 plus one above 8 bits: 8 gives 1, 16 gives 3, 24 gives 4 and
        // 32 gives 5. Float samples give 6.
        ASSERT_EQ(+info.audioSampleType, c.tag == 3 ? 6 : c.bits / 8 + (c.bits > 8 ? 1 : 0));
        // Blocks that straddle chunks, continued by position -1, the last
        // one running past the stream's end.
        std::vector<std::vector<float>> channels(c.channels);
        std::size_t frame = 0;
        for (int block = 0; block < 3; ++block) {
            // Only the first block gives a position. The others pass -1, and `frame` keeps
            // counting across blocks, so the expected interleaved index is frame * channels + ch.
            ASSERT_EQ(driver_.importAudio(block == 0 ? 0 : -1, 800, channels), imNoErr);
            for (std::size_t f = 0; f < 800; ++f, ++frame) {
                for (std::size_t ch = 0; ch < c.channels; ++ch) {
                    const float expected = expectedSample(written, recipe, frame * c.channels + ch);
                    // memcmp compares the floats' bits, so a value equal only numerically, such as
                    // -0.0 against 0.0, still fails. The ASSERT stops at the first mismatch.
                    ASSERT_EQ(std::memcmp(&channels[ch][f], &expected, 4), 0)
                        << "frame " << frame << " channel " << ch << ": " << channels[ch][f]
                        << " != " << expected;
                }
            }
        }
        EXPECT_EQ(driver_.close(), imNoErr);
    }
}

TEST_F(AudioImport, BlockReadAcrossChunks) {
    VideoFile recipe;
    recipe.audioStreams = 1;
    recipe.audioChunkFrames = 100;
    FileInfoRecord info{};
    import(recipe, info);
    std::vector<std::vector<float>> channels(2);
    std::size_t from = logSize();
    ASSERT_EQ(driver_.importAudio(50, 250, channels), imNoErr);
    std::vector<std::string> lines = importerModule().logLines();
    const auto reads =
        std::count_if(lines.begin() + std::ptrdiff_t(from), lines.end(),
                      [](const std::string& l) { return l.rfind("reading : ", 0) == 0; });
    // Frames 50 to 299 touch the chunks 0-99, 100-199 and 200-299, so exactly three "reading : "
    // lines are expected.
    EXPECT_EQ(reads, 3);
    // Position -1 continues after the last block.
    ASSERT_EQ(driver_.importAudio(0, 1024, channels), imNoErr);
    from = logSize();
    ASSERT_EQ(driver_.importAudio(-1, 16, channels), imNoErr);
    // The block before covered frames 0 to 1023, so the continuation starts at 1024.
    EXPECT_TRUE(loggedSince(from, "startPos                  : 1024"));
    // A block too large for 32-bit byte counts is refused.
    std::vector<std::vector<float>> none;
    ImportAudioRecord huge{};
    // The raw call skips the driver's helper, so `privateData` has to be set to the importer here
    // by hand.
    huge.size = 0xFFFFFFFFu;
    huge.privateData = driver_.importer();
    EXPECT_EQ(driver_.call(imImportAudio7, nullptr, &huge), imDecompressionError);
    // Positions whose byte offsets leave 64 bits lie past the stream: silence,
    // and the next block goes on from the last position there is.
    const std::int64_t last = std::numeric_limits<std::int64_t>::max();
    // With the default 16-bit stereo, a frame takes 4 bytes. 2^62 * 4 is already 2^64, and max - 8
    // overflows the same way.
    for (const std::int64_t position : {std::int64_t{1} << 62, last - 8}) {
        SCOPED_TRACE(position);
        ASSERT_EQ(driver_.importAudio(position, 16, channels), imNoErr);
        for (const std::vector<float>& channel : channels)
            EXPECT_EQ(channel, std::vector<float>(16, 0.0f));
    }
    from = logSize();
    ASSERT_EQ(driver_.importAudio(-1, 16, channels), imNoErr);
    // After a block at max - 8, the continuation starts at max itself rather than at max + 8,
    // which would not fit in int64.
    EXPECT_TRUE(loggedSince(from, "startPos                  : " + std::to_string(last)));
}

TEST_F(AudioImport, BlockOfMoreFramesThanTheHostCounts) {
    // 8-bit mono: 2^31 sample frames fit 32-bit byte counts, but not the
    // host's conversions.
    VideoFile recipe;
    recipe.audioStreams = 1;
    recipe.audioBits = 8;
    recipe.audioChannels = 1;
    recipe.audioMask = 0x4;
    FileInfoRecord info{};
    import(recipe, info);
    ImportAudioRecord huge{};
    // 2^31 one-byte frames fit a uint32 byte count but are one past the largest int32.
    huge.size = 0x80000000u;
    huge.privateData = driver_.importer();
    EXPECT_EQ(driver_.call(imImportAudio7, nullptr, &huge), imDecompressionError);
}

TEST_F(AudioImport, ChannelLayouts) {
    struct Case {
        std::uint16_t channels;
        std::uint32_t mask;
        std::vector<std::int32_t> labels;
    };
    const Case cases[] = {
        {6, 0x3F, {100, 101, 102, 103, 104, 105, -1}},
        {6, 0, {-1}},
        {4, 0x603, {100, 101, 109, 110, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        VideoFile recipe;
        recipe.audioStreams = 1;
        recipe.audioChannels = c.channels;
        recipe.audioMask = c.mask;
        FileInfoRecord info{};
        import(recipe, info);
        std::vector<std::int32_t> labels;
        ASSERT_EQ(driver_.channelLayout(labels), imNoErr);
        // Any labels past the expected -1 are cut off. A shorter answer is padded with 0, and that
        // makes the comparison fail.
        labels.resize(c.labels.size());
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(driver_.close(), imNoErr);
    }
}

TEST_F(AudioImport, RefusedStreams) {
    struct Case {
        const char* name;
        std::uint16_t tag;
        std::uint16_t bits;
        std::uint16_t storedBits;
        std::uint16_t channels;
        std::uint32_t rate;
        std::int32_t substituteChannels;
        float substituteRate;
    };
    const Case cases[] = {
        {"12-bit", 1, 16, 12, 2, 48000, 2, 48000.0f},
        {"16-bit float", 3, 16, 0, 2, 48000, 2, 48000.0f},
        {"40 channels", 1, 16, 0, 40, 48000, 32, 48000.0f},
        {"rate 0", 1, 16, 0, 2, 0, 2, 1000.0f},
    };
    // Each refused stream is imported twice. Alone, it yields no audio. Beside a second audio
    // stream, it becomes silence: type 14, duration 0, channels capped at 32 for the 40-channel
    // case, and rate 1000 when the stored rate is 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFile recipe;
        recipe.audioTag = c.tag;
        recipe.audioBits = c.bits;
        recipe.audioChannels = c.channels;
        recipe.audioRate = c.rate;
        recipe.audioMask = 0;
        recipe.audioStoredBits = c.storedBits;
        // Alone beside the video: no audio.
        recipe.audioStreams = 1;
        FileInfoRecord info{};
        import(recipe, info);
        EXPECT_EQ(+info.hasAudio, 0);
        EXPECT_EQ(driver_.close(), imNoErr);
        // One of two: a silent substitute.
        recipe.audioStreams = 2;
        import(recipe, info, nullptr, 0, imIterateStreams);
        EXPECT_EQ(+info.hasAudio, 1);
        EXPECT_EQ(+info.audioSampleType, 14);
        EXPECT_EQ(+info.audioDuration, 0);
        EXPECT_EQ(+info.audioChannels, c.substituteChannels);
        EXPECT_EQ(+info.audioSampleRate, c.substituteRate);
        std::vector<std::vector<float>> channels(std::size_t(c.substituteChannels));
        // The substitute still serves any request, and every sample is 0.0f.
        ASSERT_EQ(driver_.importAudio(0, 64, channels), imNoErr);
        for (const std::vector<float>& channel : channels)
            EXPECT_EQ(channel, std::vector<float>(64, 0.0f));
        std::vector<std::int32_t> labels;
        // A substitute has no channel layout to report.
        EXPECT_EQ(driver_.channelLayout(labels), imUnsupported);
        EXPECT_EQ(driver_.close(), imNoErr);
    }
}

TEST_F(AudioImport, AnalysisText) {
    VideoFile recipe;
    recipe.audioStreams = 2;
    FileInfoRecord info{};
    import(recipe, info, nullptr, 0, imIterateStreams);
    char text[1024];
    AnalysisRecord record{};
    record.privateData = driver_.importer();
    record.bufferSize = sizeof text;
    record.buffer = text;
    ASSERT_EQ(driver_.call(imAnalysis, nullptr, &record), imNoErr);
    // The text is assumed to end with a terminator inside the 1024 bytes.
    const std::string analysis = text;
    EXPECT_NE(analysis.find("Video stream:\nSize: "), std::string::npos) << analysis;
    EXPECT_NE(analysis.find("Codec: 'T8RA', Tervolin 8-bit RGBA\nFrame size: 64 x 48\n"
                            "Frame count: 4\nFrame rate: 25.000\n"),
              std::string::npos)
        << analysis;
    EXPECT_NE(analysis.find("Audio stream 2:\nSize: 0.03 MiB\nChannels: 2\nRate: 48000 Hz\n"
                            "Type: 16 bit\n"),
              std::string::npos)
        << analysis;
    // A short buffer gets the text cut and terminated; none gets nothing.
    char shortText[8];
    record.bufferSize = sizeof shortText;
    record.buffer = shortText;
    ASSERT_EQ(driver_.call(imAnalysis, nullptr, &record), imNoErr);
    // The 8-byte buffer holds 7 characters and the terminator.
    EXPECT_EQ(std::string(shortText), analysis.substr(0, 7));
    record.buffer = nullptr;
    // With no buffer, the call still succeeds, and nothing is written anywhere.
    EXPECT_EQ(driver_.call(imAnalysis, nullptr, &record), imNoErr);
}

}  // namespace
}  // namespace importer_test
