// The audio read stream: sample ranges across chunks, the ends of the
// stream, small and unmappable tokens, and the format check.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "harness/host_records.h"
#include "harness/host_token.h"
#include "harness/read_host.h"
#include "harness/test_avi.h"
#include "plugins/common/support/temp_folder.h"

namespace {

using namespace vegas_harness;
using Mode = HostToken::Mode;

// Each test gets a fresh read class; open() then adds a file and its audio stream, and TearDown
// releases them in reverse order: stream, then file, then class.
class ReadAudio : public ::testing::Test {
protected:
    void SetUp() override { readClass_ = createReadClass(); }
    void TearDown() override {
        // The stream goes first, so the file's last Release can be expected to return 0 once the
        // test drops its own reference.
        if (audio_ != nullptr) audio_->Release();
        if (file_ != nullptr) {
            EXPECT_EQ(file_->Release(), 0u);
        }
        if (readClass_ != nullptr) readClass_->Release();
    }

    // The recipe's default video stream is stream 0, so the one audio stream is fetched as stream
    // 1. A failed ASSERT returns early and leaves the later members null, and TearDown skips null
    // members.
    void open(const AudioRecipe& audio) {
        AviRecipe recipe;
        recipe.audio = {audio};
        const std::string path = folder_.file("a.avi");
        // avi_ receives the written audio bytes, which runRequests uses as the expected data.
        ASSERT_TRUE(writeTestAvi(path, recipe, &avi_));
        file_ = openReadFile(readClass_, path);
        ASSERT_NE(file_, nullptr);
        audio_ = getStream<vegas::ISfReadAudioStream>(file_, 1);
        ASSERT_NE(audio_, nullptr);
    }

    vegas::ISfReadFileClass* readClass_ = nullptr;
    plugin_test::TempFolder folder_;
    TestAvi avi_;
    vegas::ISfReadFile* file_ = nullptr;
    vegas::ISfReadAudioStream* audio_ = nullptr;
};

// One ReadSamples call and its expected outcome. A tokenBytes of 0 sizes the token to count ×
// block, and a negative count is sized as 0 frames.
struct Request {
    const char* what;
    std::int64_t first;
    std::int64_t count;
    std::size_t tokenBytes;  // 0: count x block
    std::int64_t expectedRead;
    HRESULT expected;
};

void runRequests(vegas::ISfReadAudioStream* audio, const std::vector<std::uint8_t>& stream,
                 std::int64_t block, const std::vector<Request>& requests) {
    for (const Request& r : requests) {
        SCOPED_TRACE(r.what);
        const std::size_t bytes =
            r.tokenBytes != 0
                ? r.tokenBytes
                : static_cast<std::size_t>(std::max<std::int64_t>(r.count, 0) * block);
        HostToken token(Mode::privateCopy, bytes, 0xA5);
        std::int64_t read = -1;
        EXPECT_EQ(audio->ReadSamples(r.first, token.token(), r.count, &read), r.expected);
        EXPECT_EQ(read, r.expectedRead);
        // The token must be released exactly once, on failing calls as well.
        EXPECT_EQ(token.releases(), 1);
        std::vector<std::uint8_t> expected(bytes, 0xA5);
        if (r.expectedRead > 0) {
            std::memcpy(expected.data(), stream.data() + r.first * block,
                        static_cast<std::size_t>(r.expectedRead * block));
        }
        EXPECT_TRUE(token.memory() == expected);
    }
}

// 3 × 1920 = 5760 frames of 4 bytes each (2 channels × 2 bytes). The last request's 22-byte token
// starts at frame 1916, so it crosses the 1920 boundary. Only 5 whole frames fit, so the call
// returns S_FALSE with 5 read, and the trailing 2 bytes stay 0xA5.
TEST_F(ReadAudio, RangesOfA16BitStereoStream) {
    AudioRecipe recipe;  // 48 kHz, 16-bit stereo, 3 chunks of 1920 frames
    open(recipe);
    const std::int64_t total = 3 * 1920;
    runRequests(audio_, avi_.audio[0], 4,
                {
                    {"inside one chunk", 1000, 500, 0, 500, S_OK},
                    {"across a chunk boundary", 1900, 100, 0, 100, S_OK},
                    {"across every chunk", 0, total, 0, total, S_OK},
                    {"1000 frames from 10 before the end", total - 10, 1000, 0, 10, S_FALSE},
                    {"at the end", total, 10, 0, 0, S_FALSE},
                    {"beyond the end", total + 5000, 10, 0, 0, S_FALSE},
                    {"a negative first frame", -1, 10, 0, 0, S_FALSE},
                    {"0 frames", 10, 0, 16, 0, S_OK},
                    {"a negative count", 10, -3, 16, 0, S_FALSE},
                    {"a token for 5 of 8 frames (and a half)", 1916, 8, 5 * 4 + 2, 5, S_FALSE},
                });

    // An unmappable token fails with E_FAIL and leaves the read count untouched at -1.
    HostToken unmappable(Mode::unmappable, 64);
    std::int64_t read = -1;
    EXPECT_EQ(audio_->ReadSamples(0, unmappable.token(), 16, &read), E_FAIL);
    EXPECT_EQ(read, -1);
    // With a null read pointer the call returns E_INVALIDARG. The test still expects the first 64
    // stream bytes to be in the direct token.
    HostToken direct(Mode::direct, 64);
    EXPECT_EQ(audio_->ReadSamples(0, direct.token(), 16, nullptr), E_INVALIDARG);
    EXPECT_EQ(0, std::memcmp(direct.memory().data(), avi_.audio[0].data(), 64)) << "copied anyway";
}

// Chunks of 7, 1, 13 and 5 bytes make 26 one-byte frames. "past the end" asks for 10 frames from
// frame 20 and gets 6.
TEST_F(ReadAudio, EightBitMonoWithOddChunks) {
    AudioRecipe recipe;
    recipe.channels = 1;
    recipe.bits = 8;
    recipe.rate = 22050;
    recipe.chunkBytes = {7, 1, 13, 5};
    open(recipe);
    runRequests(audio_, avi_.audio[0], 1,
                {
                    {"every frame", 0, 26, 0, 26, S_OK},
                    {"over the 1-byte chunk", 6, 3, 0, 3, S_OK},
                    {"the last frame", 25, 1, 0, 1, S_OK},
                    {"past the end", 20, 10, 0, 6, S_FALSE},
                });
    std::int64_t count = 0;
    EXPECT_EQ(audio_->GetSampleCount(&count), S_OK);
    EXPECT_EQ(count, 26);
    std::int32_t block = 0;
    EXPECT_EQ(audio_->GetBlockAlign(&block), S_OK);
    EXPECT_EQ(block, 1);
    std::int64_t length = 0;
    EXPECT_EQ(audio_->GetStreamLength(&length), S_OK);
    // The length is in 100 ns units: 26 × 10^7 / 22050 = 11791, truncated rather than rounded to a
    // whole second.
    EXPECT_EQ(length, 26 * 10000000ll / 22050);  // not cut to whole seconds
}

// Six 16-bit channels make a 12-byte block, so one 120-byte chunk holds 10 frames.
TEST_F(ReadAudio, FormatsAndSlots) {
    AudioRecipe recipe;
    recipe.channels = 6;
    recipe.chunkBytes = {12 * 10};
    open(recipe);
    char16_t text[64];
    ASSERT_EQ(file_->GetStreamText(text, 64, 1, 2), S_OK);
    EXPECT_EQ(std::u16string(text), u"48000 Hz, 16 Bit, 6 channels");

    // Extensible 16-bit 5.1 (mask 0x3F), 10 sample frames.
    HostAudio surround;
    surround.channels = 6;
    surround.channelMask = 0x3F;
    // The host record is 184 bytes long, and both the output and the file format must match it
    // byte for byte.
    const Bytes expected = audioStreamRecordBytes(surround, 10);
    vegas::HostStreamFormat format{};
    ASSERT_EQ(audio_->GetOutputFormat(&format), S_OK);
    EXPECT_EQ(0, std::memcmp(&format, expected.data(), 184));
    ASSERT_EQ(audio_->GetFileFormat(&format), S_OK);
    EXPECT_EQ(0, std::memcmp(&format, expected.data(), 184));

    // The format check looks at kind, bits, channels, rate and block
    // align; not at the mask or the bytes per second.
    const struct {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        HRESULT expected;
    } checks[] = {
        {"equal", 0, 184, S_OK},
        {"another mask", 88 + 16, 0x60F, S_OK},
        {"other bytes per second", 88 + 28, 1, S_OK},
        {"another rate", 88 + 8, 44100, S_FALSE},
        {"another sample type", 88 + 4, 3, S_FALSE},
        {"fewer channels", 88 + 12, 0x000C0002, S_FALSE},  // 2 channels, block align 12
        {"another block align", 88 + 12, 0x00180006, S_FALSE},
    };
    for (const auto& c : checks) {
        std::memcpy(&format, expected.data(), 184);
        putAt(&format, c.offset, c.value);
        EXPECT_EQ(audio_->CheckFormat(&format), c.expected) << c.what;
    }
    EXPECT_EQ(audio_->CheckFormat(nullptr), E_INVALIDARG);

    // The stream reports kind 1, the audio kind, with both indexes 1.
    std::int32_t kind = 0, index = -1, index2 = -1;
    EXPECT_EQ(audio_->GetStreamType(&kind, &index, &index2), S_OK);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(index2, 1);
    EXPECT_EQ(audio_->GetSampleCount(nullptr), E_INVALIDARG);
    EXPECT_EQ(audio_->Unused17(), E_NOTIMPL);
    void* file = nullptr;
    // GetFile adds a reference, which the test releases. Without that release, TearDown's
    // expectation that the file's Release returns 0 would fail.
    ASSERT_EQ(audio_->GetFile(&file), S_OK);
    EXPECT_EQ(file, static_cast<void*>(file_));
    static_cast<IUnknown*>(file)->Release();
    EXPECT_EQ(audio_->GetFileClass(nullptr), E_INVALIDARG);
}

}  // namespace
