// Rendering audio from host formats built byte by byte: every sample type
// a template offers, in mono, stereo and 5.1. The file's 'strf' and audio
// chunks are checked byte for byte, and the plug-in's read side hands the
// file's audio back with format records equal to the hand-built ones and a
// format check that tells them from others.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness/host_records.h"
#include "harness/host_token.h"
#include "harness/render_checks.h"

namespace {

using namespace vegas_harness;

// The WAVEFORMATEX the file should carry, from its field table: tag,
// channels, rate, bytes per second, block align, bits; the extensible form
// adds cbSize 22, valid bits, the channel mask and the sub-format GUID
// {tag-0000-0010-8000-00AA00389B71}.
Bytes expectedStrf(const HostAudio& audio) {
    const bool extensible = fileFormIsExtensible(audio);
    const std::uint16_t bytesPerSample = static_cast<std::uint16_t>((audio.bits + 7) / 8);
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(audio.channels * bytesPerSample);
    Bytes bytes(extensible ? 40 : 16, 0);
    putAt(bytes.data(), 0, extensible ? std::uint16_t{0xFFFE} : audio.tag);
    putAt(bytes.data(), 2, audio.channels);
    putAt(bytes.data(), 4, audio.rate);
    putAt(bytes.data(), 8, static_cast<std::uint32_t>(blockAlign * audio.rate));
    putAt(bytes.data(), 12, blockAlign);
    putAt(bytes.data(), 14, static_cast<std::uint16_t>(bytesPerSample * 8));
    if (extensible) {
        putAt(bytes.data(), 16, std::uint16_t{22});
        putAt(bytes.data(), 18, audio.bits);
        putAt(bytes.data(), 20, fileChannelMask(audio));
        putAt(bytes.data(), 24, std::uint32_t{audio.tag});
        putAt(bytes.data(), 28, std::uint16_t{0});
        putAt(bytes.data(), 30, std::uint16_t{0x0010});
        const std::uint8_t tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        std::memcpy(bytes.data() + 32, tail, 8);
    }
    return bytes;
}

Bytes strfOf(const std::string& path, std::size_t number) {
    fileio::WinFile file;
    EXPECT_TRUE(file.open(path.c_str(), fileio::kOpenRead));
    AviReader reader;
    EXPECT_TRUE(reader.parse(file, true)) << reader.errorText();
    return reader.streams().at(number)->strf;
}

Bytes recordBytes(const vegas::HostStreamFormat& record) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    return Bytes(bytes, bytes + 184);
}

struct Case {
    std::string what;
    HostAudio host;
    // The format the read side states for the file.
    HostAudio readBack;
};

std::string describe(const HostAudio& audio) {
    return "type " + std::to_string(audio.sampleType) + " (tag " + std::to_string(audio.tag) +
           ", " + std::to_string(audio.bits) + " bits), " + std::to_string(audio.channels) +
           " channels, mask " + std::to_string(audio.channelMask);
}

// The read side's mask is the extensible form's; the short form has none.
HostAudio readBackOf(const HostAudio& host) {
    HostAudio readBack = host;
    readBack.channelMask = fileFormIsExtensible(host) ? fileChannelMask(host) : 0;
    return readBack;
}

std::vector<Case> cases() {
    std::vector<Case> list;
    for (const HostAudio& host : everyTemplateAudioFormat())
        list.push_back({describe(host), host, readBackOf(host)});
    // Stereo that names its mask, which is the short form's own.
    HostAudio stereo;
    stereo.channelMask = 3;
    list.push_back({"16-bit stereo with mask 3", stereo, HostAudio{}});
    // A format the host has no sample type for carries its tag and bits
    // (flag 8): 12-bit PCM lies in 16-bit samples, which the read side
    // names by their sample type.
    HostAudio twelve;
    twelve.sampleType = 0;
    twelve.bits = 12;
    twelve.channels = 1;
    HostAudio twelveBack;
    twelveBack.channels = 1;
    list.push_back({"12-bit mono PCM without a sample type", twelve, twelveBack});
    return list;
}

class RenderAudio : public RenderAndRead {};

TEST_F(RenderAudio, EveryHostFormatRendersAndReadsBack) {
    // 30 frames at 25 fps ask for a second of audio twice: two chunks.
    constexpr std::int64_t kFrames = 48000 + 700;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        VideoRecipe recipe;
        recipe.width = 16;
        recipe.height = 8;
        recipe.frames = 30;
        VideoRenderHost video(recipe);
        AudioRenderHost audio(kFrames, c.host);
        const std::string path = folder_.file("audio.avi");
        ASSERT_EQ(renderFile(renderClass_, 1, path, &video, &audio, nullptr), S_OK);

        EXPECT_EQ(strfOf(path, 1), expectedStrf(c.host));
        Bytes written;
        const std::vector<std::vector<std::uint8_t>> chunks = writtenChunks(path, 1);
        EXPECT_EQ(chunks.size(), 2u);
        for (const auto& chunk : chunks)
            written.insert(written.end(), chunk.begin(), chunk.end());
        EXPECT_TRUE(written == audio.samples()) << "audio chunks";

        vegas::ISfReadFile* file = openReadFile(readClass_, path);
        ASSERT_NE(file, nullptr);
        auto* sound = getStream<vegas::ISfReadAudioStream>(file, 1);
        ASSERT_NE(sound, nullptr);
        const Bytes expected = audioStreamRecordBytes(c.readBack, kFrames);
        vegas::HostStreamFormat record;
        std::memset(&record, 0xEE, sizeof record);
        ASSERT_EQ(sound->GetOutputFormat(&record), S_OK);
        EXPECT_EQ(recordBytes(record), expected) << "output format";
        std::memset(&record, 0xEE, sizeof record);
        ASSERT_EQ(sound->GetFileFormat(&record), S_OK);
        EXPECT_EQ(recordBytes(record), expected) << "file format";
        vegas::HostStreamFormat listed[2];
        ASSERT_EQ(file->GetStreamFormats(1, 1, listed), S_OK);
        EXPECT_EQ(recordBytes(listed[0]), expected) << "the file's stream list";

        // The format check, against hand-built records.
        vegas::HostStreamFormat check;
        std::memcpy(&check, expected.data(), 184);
        EXPECT_EQ(sound->CheckFormat(&check), S_OK);
        HostAudio otherRate = c.readBack;
        otherRate.rate = 44100;
        HostAudio otherType = c.readBack;
        otherType.sampleType = c.readBack.sampleType == 2 ? 3 : 2;
        otherType.bits = otherType.sampleType == 2 ? 16 : 24;
        otherType.tag = 1;
        for (const HostAudio& other : {otherRate, otherType}) {
            const Bytes different = audioStreamRecordBytes(other, kFrames);
            std::memcpy(&check, different.data(), 184);
            EXPECT_EQ(sound->CheckFormat(&check), S_FALSE) << describe(other);
        }

        HostToken samples(HostToken::Mode::direct, audio.samples().size());
        std::int64_t read = 0;
        ASSERT_EQ(sound->ReadSamples(0, samples.token(), kFrames, &read), S_OK);
        EXPECT_EQ(read, kFrames);
        EXPECT_TRUE(samples.memory() == audio.samples()) << "samples read back";
        sound->Release();
        EXPECT_EQ(file->Release(), 0u);
    }
}

}  // namespace
