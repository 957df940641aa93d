// The export's audio stream, written by a real AviWriter into memory and
// read back with AviReader: blocks per frame group, every sample type and
// channel layout byte for byte against the fake host's samples, the
// largest-block answers, render failures, and the host values and types
// refused before anything is made.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "avi/avi_reader.h"
#include "avi/avi_writer.h"
#include "exporter/export_audio.h"
#include "exporter/export_error.h"
#include "exporter/param_access.h"
#include "fake_host/fake_host.h"
#include "fake_host/sequence_audio.h"
#include "plugins/common/support/file_doubles.h"

namespace {

using fake_host::FakeHost;
using fake_host::SequenceAudio;
using premiere::ExportAudio;
using premiere::ExportTiming;

constexpr std::int64_t kSecond = FakeHost::kTicksPerSecond;
constexpr std::int64_t kFrame25 = kSecond / 25;
// One frame at 30000/1001 frames per second, taken as kSecond / 30000 before the multiplication by
// 1001, so it is exact only where kSecond is a multiple of 30000.
constexpr std::int64_t kFrame2997 = kSecond / 30000 * 1001;
constexpr std::uint32_t kPluginID = 5;
// The position handed to begin in exportFrames; the renderer checks expect every renderer to be
// made with it, so the audio follows this position rather than starting at zero.
constexpr std::int64_t kStartTime = 3 * kSecond;

// Builds a timing lasting exactly `frames` whole frames; the fields go duration, ticks per second,
// ticks per frame, frame count, the order the hand-built timings in later tests follow too.
ExportTiming timingOf(std::int64_t ticksPerFrame, std::int64_t frames) {
    return {ticksPerFrame * frames, kSecond, ticksPerFrame, frames};
}

// One audio chunk read back, tagged with the frame whose rendering wrote it.
struct AudioChunk {
    std::uint32_t frame;  // the video frames written before it
    std::vector<std::uint8_t> bytes;
};

// What the file says of its audio stream.
struct AudioStream {
    AviStreamHeader strh{};
    // The raw format record, 16 bytes for the plain wave format and 40 for the extensible one.
    std::vector<std::uint8_t> strf;
    // In the order of the audio stream's index entries.
    std::vector<AudioChunk> chunks;
};

// The host, its audio and an exporter instance, with the job's lines.
class ExportAudioTest : public ::testing::Test {
protected:
    // channelType is the host's channel type code, which the tables at the end map to channel
    // counts (3 gives 6), not a count itself.
    void setAudio(double sampleRate, std::int32_t channelType, std::int32_t sampleType) {
        host.setParamValue("ADBEAudioRatePerSecond", premiere::floatParam(sampleRate));
        host.setParamValue("ADBEAudioNumChannels", premiere::intParam(channelType));
        host.setParamValue("ADBEAudioSampleType", premiere::intParam(sampleType));
    }

    // Every log line of the instance lands in lines, which tests search for exact texts; nothing
    // here clears it, so a test looping over cases clears it itself.
    std::unique_ptr<ExportAudio> makeAudio(const ExportTiming& timing) {
        return std::make_unique<ExportAudio>(
            instance, kPluginID, timing,
            [this](const std::string& line) { lines.push_back(line); });
    }

    // Runs an export as the job does: audio begun, a video stream then the
    // audio stream, each frame's audio before its (one-byte) video chunk.
    AudioStream exportFrames(ExportAudio& audio, std::int64_t frames) {
        plugin_test::MemoryFile file;
        {
            AviWriter writer(file);
            audio.begin(kStartTime);
            const std::size_t video = writer.addStream(avi::kVideo);
            writer.stream(video).setVideoFormat(16, 16, 24, 0x47523854, 25, 1, 1, 0, nullptr);
            audio.addStream(writer);
            writer.setMainHeader(16, 16, 40000);
            writer.writeHeader();
            const char frameByte = 'v';
            // Each frame's audio is rendered before its video chunk, so a block lands in the file
            // ahead of the frame that triggered it, and readAudio recovers that frame by counting
            // video chunks before it.
            for (std::uint32_t frame = 0; frame < frames; ++frame) {
                audio.renderForFrame(frame);
                writer.writeChunk(video, &frameByte, 1, 1, true);
            }
            writer.finalize();
        }
        // The writer's scope has closed, so the file is complete before release frees the host
        // renderer, which the renderer checks require to be released.
        audio.release();
        return readAudio(file.bytes());
    }

    // Reads the file back expecting exactly one audio and one video stream and returns the audio
    // stream's header, format and chunks; on a wrong stream count it records a failure and returns
    // an empty stream.
    static AudioStream readAudio(const std::vector<std::uint8_t>& bytes) {
        plugin_test::MemoryFile file(bytes);
        AviReader reader;
        EXPECT_TRUE(reader.parse(file, false)) << reader.errorText();
        // A successful parse is not enough: the error text must be empty too.
        EXPECT_EQ(reader.errorText(), "");
        const std::vector<std::size_t> audio = reader.findStreams(avi::kAudio);
        const std::vector<std::size_t> video = reader.findStreams(avi::kVideo);
        if (audio.size() != 1 || video.size() != 1) {
            ADD_FAILURE() << "expected one video and one audio stream";
            return {};
        }
        const AviStream& stream = *reader.streams()[audio[0]];
        const std::vector<AviChunkEntry>& frames = reader.streams()[video[0]]->odmlChunks;
        AudioStream result{stream.strh, stream.strf, {}};
        for (const AviChunkEntry& chunk : stream.odmlChunks) {
            EXPECT_FALSE(chunk.keyframe);
            // Counts the video chunks at smaller file offsets; a block rendered for frame 25
            // follows 25 one-byte video chunks, so it is tagged 25.
            std::uint32_t before = 0;
            for (const AviChunkEntry& frame : frames)
                before += frame.offset < chunk.offset ? 1 : 0;
            // chunk.offset is used as the payload's position within the whole file.
            const auto* payload = bytes.data() + chunk.offset;
            result.chunks.push_back({before, {payload, payload + chunk.size}});
        }
        return result;
    }

    FakeHost host;
    SequenceAudio sequenceAudio;
    premiere::ExporterInstance instance{host.basicSuite()};
    std::vector<std::string> lines;
};

// The bytes the exporter must write for `frames` sample frames from
// `position`: the fake's samples scaled exactly (they are multiples of
// 1/128), little-endian, 8-bit ones unsigned; float ones as they are.
std::vector<std::uint8_t> expectedSamples(std::int32_t sampleType, std::int32_t channels,
                                          std::int64_t position, std::int64_t frames) {
    // 32 covers both the 32-bit integer and the float type; the float branch below uses it only
    // for the byte count.
    const int bits = sampleType == premiere::kAudioSample8BitInt    ? 8
                     : sampleType == premiere::kAudioSample16BitInt ? 16
                     : sampleType == premiere::kAudioSample24BitInt ? 24
                                                                    : 32;
    std::vector<std::uint8_t> bytes;
    for (std::int64_t frame = position; frame < position + frames; ++frame) {
        for (std::int32_t channel = 0; channel < channels; ++channel) {
            const float sample = SequenceAudio::sample(channel, frame);
            std::uint32_t word;
            if (sampleType == premiere::kAudioSample32BitFloat) {
                std::memcpy(&word, &sample, 4);
            } else {
                // Scales by 2^(bits-1): a sample of 0.5 at 16 bits gives 16384. The fake's samples
                // are multiples of 1/128, so the product is whole even at 8 bits and the cast
                // drops nothing.
                const auto value = static_cast<std::int32_t>(std::ldexp(sample, bits - 1));
                // 8-bit samples are stored unsigned with 128 for zero, so -0.5 gives -64 + 128 =
                // 64; wider ones keep two's complement.
                word = static_cast<std::uint32_t>(bits == 8 ? value + 128 : value);
            }
            // Emits the low bits/8 bytes, least significant first: a 24-bit value of -1 gives FF
            // FF FF.
            for (int i = 0; i < bits / 8; ++i)
                bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        }
    }
    return bytes;
}

// Every chunk holds the next samples of the fake's sequence.
void expectSequenceSamples(const AudioStream& stream, std::int32_t sampleType,
                           std::int32_t channels) {
    // One sample frame's byte count from the same helper, e.g. 4 for 16-bit stereo or 18 for
    // 24-bit 5.1.
    const std::size_t frameBytes = expectedSamples(sampleType, channels, 0, 1).size();
    std::int64_t position = 0;
    for (std::size_t i = 0; i < stream.chunks.size(); ++i) {
        const std::vector<std::uint8_t>& bytes = stream.chunks[i].bytes;
        // Every chunk must hold whole sample frames.
        ASSERT_EQ(bytes.size() % frameBytes, 0u) << "chunk " << i;
        const auto frames = static_cast<std::int64_t>(bytes.size() / frameBytes);
        ASSERT_EQ(bytes, expectedSamples(sampleType, channels, position, frames)) << "chunk " << i;
        // position runs across chunks, so each chunk must pick up exactly where the one before
        // stopped, with no sample skipped or repeated.
        position += frames;
    }
}

struct GroupCase {
    const char* name;
    std::int64_t ticksPerFrame;
    std::int64_t frames;
    // Frame and sample frames of each block.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;
    std::int64_t totalSampleFrames;
};

TEST_F(ExportAudioTest, BlocksFollowFrameGroupsAndTheLastTakesTheRest) {
    // At 25 fps a 25-frame group at 48 kHz is 48000 sample frames, and 60 frames make 115200,
    // leaving 19200 for the last block. At 29.97 fps a frame is 1601.6 sample frames, so a
    // 29-frame group comes to 46446, 100 frames make 160160, and the last block takes 160160 - 3 *
    // 46446 = 20822. Ten frames at 25 fps make one block of 19200.
    const GroupCase cases[] = {
        {"25 fps: groups of 25", kFrame25, 60, {{0, 48000}, {25, 48000}, {50, 19200}}, 115200},
        {"29.97 fps: groups of 29",
         kFrame2997,
         100,
         {{0, 46446}, {29, 46446}, {58, 46446}, {87, 20822}},
         160160},
        {"shorter than a group", kFrame25, 10, {{0, 19200}}, 19200},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        setAudio(48000, 2, premiere::kAudioSample16BitInt);
        lines.clear();
        const auto audio = makeAudio(timingOf(c.ticksPerFrame, c.frames));
        EXPECT_EQ(audio->totalSampleFrames(), c.totalSampleFrames);
        const AudioStream stream = exportFrames(*audio, c.frames);

        std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;
        for (const AudioChunk& chunk : stream.chunks)
            blocks.push_back({chunk.frame, static_cast<std::uint32_t>(chunk.bytes.size() / 4)});
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(stream.strh.dwLength, c.totalSampleFrames);
        expectSequenceSamples(stream, premiere::kAudioSample16BitInt, 2);
        // The first log line names the first block's sample frames, e.g. 46446 in the 29.97 fps
        // case.
        EXPECT_EQ(lines.front(),
                  "a: 0, s: " + std::to_string(c.blocks[0].second) + ", maxBlip: 4000");
    }
    // One renderer per export, made with the export's start, channel type
    // and rate, rendering floats, and released.
    const std::vector<SequenceAudio::Renderer> renderers = sequenceAudio.renderers();
    // Three cases, so three exports and three renderers.
    ASSERT_EQ(renderers.size(), 3u);
    for (const SequenceAudio::Renderer& renderer : renderers) {
        EXPECT_EQ(renderer.pluginID, kPluginID);
        EXPECT_EQ(renderer.startTime, kStartTime);
        EXPECT_EQ(renderer.channelType, 2);
        // The renderer is asked for floats even though the file holds 16-bit samples.
        EXPECT_EQ(renderer.sampleType, premiere::kAudioSample32BitFloat);
        EXPECT_EQ(renderer.sampleRate, 48000.0f);
        EXPECT_TRUE(renderer.released);
    }
    // The first largest-block query carries the first case's ticks per frame.
    EXPECT_EQ(sequenceAudio.maxBlipQueries().front(), kFrame25);
}

// A group that finds fewer sample frames left than it needs takes what is
// left and says so; the stream never holds more than the export's total.
TEST_F(ExportAudioTest, GroupShortOfSamplesTakesWhatIsLeft) {
    setAudio(48000, 2, premiere::kAudioSample16BitInt);
    // The duration is one second but the frame count is 60. The total is 48000 sample frames, all
    // taken by the first group, so the groups at frames 25 and 50 find nothing left.
    const auto audio = makeAudio({kSecond, kSecond, kFrame25, 60});
    const AudioStream stream = exportFrames(*audio, 60);
    std::vector<std::size_t> sizes;
    for (const AudioChunk& chunk : stream.chunks)
        sizes.push_back(chunk.bytes.size());
    // Bytes per chunk: 48000 * 4 for the first group, then two empty chunks that are still
    // written.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{48000 * 4, 0, 0}));
    EXPECT_EQ(stream.strh.dwLength, 48000u);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "INTERNAL ERROR: samplesToRender > m_samplesRemaining: 48000 > 0, "
                        "frameNumber: 25, frameGroupSize: 25"),
              lines.end());
}

struct LayoutCase {
    std::int32_t sampleType;
    std::int32_t channelType;
    std::int32_t channels;
    std::size_t strfSize;
    std::uint16_t formatTag;  // 0xFFFE for the extensible form
    std::uint16_t bits;
    std::uint32_t channelMask;  // extensible form only
    // First field of the extensible form's sub-format GUID: 1 for integer PCM and 3 for float, the
    // same values as the plain form's format tags.
    std::uint16_t subFormatTag;
};

TEST_F(ExportAudioTest, EverySampleTypeAndLayoutWritesItsFormatAndSamples) {
    using namespace premiere;
    // Among these cases, only 8- and 16-bit integers with at most two channels and stereo float
    // keep the 16-byte form. 24- and 32-bit integers and anything with six or 32 channels take the
    // extensible form, with mask 3 for stereo, 63 for 5.1 and 0 for channel type 4's 32 channels.
    const LayoutCase cases[] = {
        {kAudioSample8BitInt, 2, 2, 16, 1, 8, 0, 0},
        {kAudioSample16BitInt, 1, 1, 16, 1, 16, 0, 0},
        {kAudioSample16BitInt, 3, 6, 40, 0xFFFE, 16, 63, 1},
        {kAudioSample24BitInt, 2, 2, 40, 0xFFFE, 24, 3, 1},
        {kAudioSample32BitInt, 2, 2, 40, 0xFFFE, 32, 3, 1},
        {kAudioSample32BitFloat, 2, 2, 16, 3, 32, 0, 0},
        {kAudioSample32BitFloat, 3, 6, 40, 0xFFFE, 32, 63, 3},
        {kAudioSample16BitInt, 4, 32, 40, 0xFFFE, 16, 0, 1},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE("sample type " + std::to_string(c.sampleType) + ", channel type " +
                     std::to_string(c.channelType));
        setAudio(48000, c.channelType, c.sampleType);
        const auto audio = makeAudio(timingOf(kFrame25, 30));
        EXPECT_EQ(audio->channelCount(), c.channels);
        const AudioStream stream = exportFrames(*audio, 30);

        ASSERT_EQ(stream.strf.size(), c.strfSize);
        AviWaveFormatExtensible format{};
        // Only strf.size() bytes are copied, so for the 16-byte form the extension fields stay
        // zero, which is why they are checked only at size 40.
        std::memcpy(&format, stream.strf.data(), stream.strf.size());
        // For 16-bit 5.1 this is 6 * 16 / 8 = 12 bytes per sample frame.
        const std::uint16_t blockAlign = static_cast<std::uint16_t>(c.channels * c.bits / 8);
        EXPECT_EQ(format.format.wFormatTag, c.formatTag);
        EXPECT_EQ(format.format.nChannels, c.channels);
        EXPECT_EQ(format.format.nSamplesPerSec, 48000u);
        EXPECT_EQ(format.format.nBlockAlign, blockAlign);
        EXPECT_EQ(format.format.nAvgBytesPerSec, 48000u * blockAlign);
        EXPECT_EQ(format.format.wBitsPerSample, c.bits);
        if (c.strfSize == 40) {
            EXPECT_EQ(format.wValidBitsPerSample, c.bits);
            EXPECT_EQ(format.dwChannelMask, c.channelMask);
            EXPECT_EQ(format.subFormat.data1, c.subFormatTag);
        }
        // 30 frames at 25 fps give a 25-frame block of 48000 sample frames and the remaining 5
        // frames' 9600.
        ASSERT_EQ(stream.chunks.size(), 2u);
        EXPECT_EQ(stream.chunks[0].bytes.size(), 48000u * blockAlign);
        EXPECT_EQ(stream.chunks[1].bytes.size(), 9600u * blockAlign);
        expectSequenceSamples(stream, c.sampleType, c.channels);
    }
}

// Silent input at 8 bits must come out as 128, the unsigned zero; 25 frames at 25 fps is one
// second, so one chunk of 44100 stereo sample frames, one byte each.
TEST_F(ExportAudioTest, EightBitSilenceIsMidScale) {
    sequenceAudio.setSilent(true);
    setAudio(44100, 2, premiere::kAudioSample8BitInt);
    const auto audio = makeAudio(timingOf(kFrame25, 25));
    const AudioStream stream = exportFrames(*audio, 25);
    ASSERT_EQ(stream.chunks.size(), 1u);
    EXPECT_EQ(stream.chunks[0].bytes, std::vector<std::uint8_t>(44100 * 2, 128));
}

// With a largest block of 20000, the 48000-frame block is rendered as 20000, 20000 and 8000. A
// largest block at or above the block, zero or negative renders it in one call.
TEST_F(ExportAudioTest, RendersAtMostTheLargestBlockPerCallAndAllOfItWhenNoneIsNamed) {
    const struct {
        std::int32_t maxBlip;
        std::vector<std::uint32_t> calls;
    } cases[] = {
        {20000, {20000, 20000, 8000}},
        {48000, {48000}},
        {100000, {48000}},
        {0, {48000}},
        {-1, {48000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("maxBlip " + std::to_string(c.maxBlip));
        sequenceAudio.setMaxBlip(c.maxBlip);
        // The fake's call sizes accumulate across cases, so only the calls made after this point
        // are compared.
        const std::size_t callsBefore = sequenceAudio.getAudioSizes().size();
        setAudio(48000, 2, premiere::kAudioSample16BitInt);
        const auto audio = makeAudio(timingOf(kFrame25, 25));
        const AudioStream stream = exportFrames(*audio, 25);
        const std::vector<std::uint32_t> sizes = sequenceAudio.getAudioSizes();
        EXPECT_EQ(std::vector<std::uint32_t>(sizes.begin() + callsBefore, sizes.end()), c.calls);
        expectSequenceSamples(stream, premiere::kAudioSample16BitInt, 2);
    }
}

TEST_F(ExportAudioTest, FailedRenderEndsTheExportWithTheHostResult) {
    sequenceAudio.setMaxBlip(20000);
    // The fake is set to fail a render with result 17, which must reach the export error's code
    // and text unchanged.
    sequenceAudio.failGetAudio(2, 17);
    setAudio(48000, 2, premiere::kAudioSample16BitInt);
    const auto audio = makeAudio(timingOf(kFrame25, 50));
    plugin_test::MemoryFile file;
    AviWriter writer(file);
    audio->begin(0);
    audio->addStream(writer);
    writer.writeHeader();
    try {
        audio->renderForFrame(0);
        FAIL() << "a failed render went unnoticed";
    } catch (const premiere::Exporter::ExportError& error) {
        EXPECT_EQ(error.code(), 17);
        EXPECT_STREQ(error.what(), "GetAudio() failed: 17");
    }
    // A failed render leaves no chunk pending on the audio stream, which is stream 0 here since no
    // video stream was added.
    EXPECT_TRUE(writer.stream(0).pendingChunks.empty()) << "a partial block was written";
    audio->release();
    // Releasing twice frees the renderer once.
    audio->release();
    EXPECT_EQ(sequenceAudio.renderersReleased(), 1);
}

// Channel types outside 1 to 4 and unknown sample types are refused when the instance is made, by
// a plain runtime_error with the exact message, before any renderer exists.
TEST_F(ExportAudioTest, ChannelAndSampleTypesOutsideTheTablesAreRefused) {
    const struct {
        std::int32_t channelType;
        std::int32_t sampleType;
        const char* message;
    } cases[] = {
        {0, 3, "GetNumberOfAudioChannels(): invalid channel type: 0"},
        {5, 3, "GetNumberOfAudioChannels(): invalid channel type: 5"},
        {-1, 3, "GetNumberOfAudioChannels(): invalid channel type: -1"},
        {2, 0, "ExportAudio: invalid audio sample type: 0"},
        {2, 2, "ExportAudio: invalid audio sample type: 2"},
        {2, 7, "ExportAudio: invalid audio sample type: 7"},
    };
    for (const auto& c : cases) {
        setAudio(48000, c.channelType, c.sampleType);
        try {
            makeAudio(timingOf(kFrame25, 25));
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const premiere::Exporter::ExportError&) {
            ADD_FAILURE() << "an export error in place of the guard's failure: " << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    EXPECT_TRUE(sequenceAudio.renderers().empty());
}

// These values pass construction and are refused by begin with exportReturn_ErrOther, before a
// renderer is made or any audio is asked for.
TEST_F(ExportAudioTest, HostValuesThatDivideByZeroOrOverflowEndTheExportBeforeAnything) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double sampleRate;
        std::int32_t channelType;
        std::int32_t sampleType;
        ExportTiming timing;
    } cases[] = {
        {"no ticks per sample", 0, 2, 3, timingOf(kFrame25, 25)},
        {"rate not a number", nan, 2, 3, timingOf(kFrame25, 25)},
        {"rate beyond a float", 1e39, 2, 3, timingOf(kFrame25, 25)},
        {"rate below one", 0.5, 2, 3, timingOf(kFrame25, 25)},
        {"bytes per second beyond 32 bits", 2e9, 2, 3, timingOf(kFrame25, 25)},
        {"no ticks per frame", 48000, 2, 3, {kSecond, kSecond, 0, 0}},
        {"a frame longer than a second", 48000, 2, 3, {kSecond, kSecond, kSecond + 1, 0}},
        {"no ticks per second", 48000, 2, 3, {kSecond, 0, kFrame25, 25}},
        {"negative duration", 48000, 2, 3, {-kSecond, kSecond, kFrame25, 0}},
        {"block beyond a chunk", 1e7, 4, 6, timingOf(kSecond, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setAudio(c.sampleRate, c.channelType, c.sampleType);
        const auto audio = makeAudio(c.timing);
        try {
            audio->begin(0);
            ADD_FAILURE() << "accepted";
        } catch (const premiere::Exporter::ExportError& error) {
            EXPECT_EQ(error.code(), premiere::exportReturn_ErrOther) << error.what();
        }
        // After a begin that threw, rendering a frame does nothing, which the two checks after the
        // loop confirm.
        audio->renderForFrame(0);  // not begun: nothing
    }
    EXPECT_TRUE(sequenceAudio.renderers().empty());
    EXPECT_TRUE(sequenceAudio.getAudioSizes().empty());
}

TEST(ExportAudioTables, ChannelTypes) {
    const struct {
        std::int32_t channelType;
        std::int32_t channels;
        std::uint32_t mask;
    } cases[] = {{1, 1, 0}, {2, 2, 3}, {3, 6, 63}, {4, 32, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(premiere::GetNumberOfAudioChannels(c.channelType), c.channels);
        EXPECT_EQ(premiere::GetAudioChannelMask(c.channelType), c.mask);
    }
    // A channel type outside the table gets mask 0 rather than a refusal.
    EXPECT_EQ(premiere::GetAudioChannelMask(9), 0u);
}

}  // namespace
