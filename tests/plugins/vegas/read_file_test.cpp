// The file object: its stream list, records, texts and numbers, close and
// reopen, and the lifetimes of what it hands out.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "harness/host_records.h"
#include "harness/host_token.h"
#include "harness/read_host.h"
#include "harness/test_avi.h"
#include "host/result_codes.h"
#include "plugins/common/support/temp_folder.h"
#include "riff/fourcc.h"

namespace {

using namespace vegas_harness;

// Each test creates its own read class, and each opened file is released to 0 within the test.
class ReadFile : public ::testing::Test {
protected:
    void SetUp() override { readClass_ = createReadClass(); }
    void TearDown() override {
        if (readClass_ != nullptr) readClass_->Release();
    }

    std::string write(const std::string& name, const AviRecipe& recipe, TestAvi* avi = nullptr) {
        const std::string path = folder_.file(name);
        EXPECT_TRUE(writeTestAvi(path, recipe, avi));
        return path;
    }

    // A negative stream asks for the file text instead of a stream text. An empty string comes
    // back unless the call returns S_OK; the buffer holds 64 characters.
    static std::u16string text(vegas::ISfReadFile* file, std::int32_t stream, std::int32_t kind,
                               HRESULT expected = S_OK) {
        char16_t buffer[64];
        const HRESULT result = stream < 0 ? file->GetFileText(buffer, 64, kind)
                                          : file->GetStreamText(buffer, 64, stream, kind);
        EXPECT_EQ(result, expected) << "stream " << stream << " kind " << kind;
        return result == S_OK ? std::u16string(buffer) : std::u16string();
    }

    vegas::ISfReadFileClass* readClass_ = nullptr;
    plugin_test::TempFolder folder_;
};

// The default stereo stream plus a mono stream of 3 × 960 frames (1920 bytes at 2 bytes per
// frame), with the audio written ahead of the video. The expected kinds {2, 1, 1} still put the
// video at index 0.
AviRecipe videoWithTwoAudioStreamsFirst() {
    AviRecipe recipe;
    AudioRecipe mono;
    mono.channels = 1;
    mono.chunkBytes = {960 * 2, 960 * 2, 960 * 2};
    recipe.audio = {AudioRecipe{}, mono};
    recipe.audioFirst = true;
    return recipe;
}

TEST_F(ReadFile, StreamListRecordsAndTexts) {
    vegas::ISfReadFile* file =
        openReadFile(readClass_, write("a.avi", videoWithTwoAudioStreamsFirst()));
    ASSERT_NE(file, nullptr);
    std::int32_t count = 0, kinds = 0;
    EXPECT_EQ(file->GetStreamCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(file->GetStreamKinds(&kinds), S_OK);
    EXPECT_EQ(kinds, 3);
    const std::int32_t expectedKinds[] = {2, 1, 1};
    for (std::int32_t i = 0; i < 3; ++i) {
        std::int32_t kind = 0, index = -1;
        EXPECT_EQ(file->GetStreamKind(i, &kind, &index), S_OK);
        EXPECT_EQ(kind, expectedKinds[i]);
        EXPECT_EQ(index, i);
    }

    // The 0xEE fill makes any byte the call leaves unwritten show up in the comparison.
    vegas::HostStreamFormat formats[3];
    std::memset(formats, 0xEE, sizeof formats);
    ASSERT_EQ(file->GetStreamFormats(0, 3, formats), S_OK);
    // The expected video record has size 184, kind 2, 3 frames, 25 fps, and a bitmap header at 88
    // for 64 × 48 T8RG with an image size of 12288. Its size field is then rewritten to 72,
    // because a 32-byte stream header follows the 40-byte header.
    Bytes expected(184, 0);
    putAt(expected.data(), 0, std::int32_t{184});
    putAt(expected.data(), 4, std::int32_t{2});
    putAt(expected.data(), 8, std::int64_t{3});
    putAt(expected.data(), 24, std::int32_t{64});
    putAt(expected.data(), 28, std::int32_t{-1});
    putAt(expected.data(), 40, 25.0);
    putAt(expected.data(), 48, 1.0);
    putBitmapHeader(expected.data(), 88, 64, 48, 24, riff::makeFourcc("T8RG"), 64 * 48 * 4);
    putAt(expected.data(), 88, std::uint32_t{40 + 32});  // the stream header follows
    EXPECT_EQ(0, std::memcmp(&formats[0], expected.data(), 184)) << "video record";

    // Both audio streams are short-form 16-bit PCM at 48 kHz: no mask.
    HostAudio stereo;
    EXPECT_EQ(Bytes(reinterpret_cast<const std::uint8_t*>(&formats[1]),
                    reinterpret_cast<const std::uint8_t*>(&formats[1]) + 184),
              audioStreamRecordBytes(stereo, 1920 * 3))
        << "stereo record";
    HostAudio mono;
    mono.channels = 1;
    EXPECT_EQ(Bytes(reinterpret_cast<const std::uint8_t*>(&formats[2]),
                    reinterpret_cast<const std::uint8_t*>(&formats[2]) + 184),
              audioStreamRecordBytes(mono, 960 * 3))
        << "mono record";

    EXPECT_EQ(text(file, -1, 1), u"Tervolin AVI");
    EXPECT_EQ(text(file, -1, 7, S_FALSE), u"");
    for (std::int32_t stream = 0; stream < 3; ++stream)
        EXPECT_EQ(text(file, stream, 1), u"Tervolin 8-bit RGB");
    EXPECT_EQ(text(file, 0, 2), u"64x48x24");
    EXPECT_EQ(text(file, 1, 2), u"48000 Hz, 16 Bit, Stereo");
    EXPECT_EQ(text(file, 2, 2), u"48000 Hz, 16 Bit, Mono");
    // 48000 × 2 channels × 2 bytes = 192000 bytes per second; mono gives half of that.
    EXPECT_EQ(text(file, 1, 3), u"192000 bytes/second");
    EXPECT_EQ(text(file, 2, 3), u"96000 bytes/second");
    EXPECT_EQ(text(file, 0, 9, S_FALSE), u"");
    char16_t buffer[8];
    // Stream 3 is one past the last stream, so it is rejected just like -1.
    EXPECT_EQ(file->GetStreamText(buffer, 8, 3, 1), E_INVALIDARG);
    EXPECT_EQ(file->GetStreamText(buffer, 8, -1, 1), E_INVALIDARG);

    // The buffer sizes 8, 4 and 8 match each value's width. Asking for the 8-byte rate with size 4
    // gives S_FALSE.
    std::uint64_t number = 0;
    EXPECT_EQ(file->GetStreamNumber(&number, 8, 1, 2), S_OK);
    EXPECT_EQ(number, 192000u);
    std::uint32_t fourcc = 0;
    EXPECT_EQ(file->GetStreamNumber(&fourcc, 4, 2, 1), S_OK);
    EXPECT_EQ(std::memcmp(&fourcc, "T8RG", 4), 0);
    double rate = 0;
    EXPECT_EQ(file->GetStreamNumber(&rate, 8, 0, 6), S_OK);
    EXPECT_EQ(rate, 25.0);
    EXPECT_EQ(file->GetStreamNumber(&number, 4, 1, 2), S_FALSE);
    EXPECT_EQ(file->GetStreamNumber(&number, 8, 3, 2), E_INVALIDARG);
    EXPECT_EQ(file->GetStreamNumber(&number, 8, -1, 2), E_INVALIDARG);
    EXPECT_EQ(file->GetFileNumber(&number, 8, 5), S_OK);
    // The file total must exceed the two audio rates together, so the video bytes are counted as
    // well.
    EXPECT_GT(number, 192000u + 96000u);
    EXPECT_EQ(file->GetFileNumber(&number, 4, 1), S_FALSE);

    std::int64_t duration = 0;
    EXPECT_EQ(file->GetDuration(&duration), S_OK);
    // 3 frames at 25 fps, at 400000 units of 100 ns per frame.
    EXPECT_EQ(duration, 3 * 400000);

    // Ranges: negative and too large alike.
    const struct {
        std::int32_t first, count;
        HRESULT expected;
    } ranges[] = {{0, 3, S_OK},
                  {2, 1, S_OK},
                  {3, 0, S_OK},
                  {-1, 1, E_UNEXPECTED},
                  {0, -1, E_UNEXPECTED},
                  {2, 2, E_UNEXPECTED},
                  {1, 0x7FFFFFFF, E_UNEXPECTED}};
    for (const auto& r : ranges) {
        EXPECT_EQ(file->GetStreamFormats(r.first, r.count, formats), r.expected)
            << r.first << "+" << r.count;
    }
    std::int32_t index = 0;
    EXPECT_EQ(file->GetStreamKind(-1, &index, nullptr), E_UNEXPECTED);
    EXPECT_EQ(file->MapStream(2, 5, &index), S_OK);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(file->MapStream(2, 0, &index), E_INVALIDARG);
    EXPECT_EQ(file->MapStream(-1, 5, &index), E_UNEXPECTED);
    void* stream = nullptr;
    EXPECT_EQ(file->GetStream(-1, &stream, nullptr), E_UNEXPECTED);
    EXPECT_EQ(file->GetStream(3, &stream, nullptr), E_UNEXPECTED);
    EXPECT_EQ(file->GetStream(0, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(file->Release(), 0u);
}

// 1234567 bytes per second shows as 1234 KBytes: the rate is divided by 1000 and truncated, not
// divided by 1024 (which would give 1205).
TEST_F(ReadFile, TotalRateText) {
    // A video stream of repeated frames only carries no bytes; the 8-bit
    // mono audio then makes the whole rate.
    AviRecipe recipe;
    recipe.pictures = {false, false};
    AudioRecipe audio;
    audio.channels = 1;
    audio.bits = 8;
    audio.rate = 1234567;
    audio.chunkBytes = {101};
    recipe.audio = {audio};
    vegas::ISfReadFile* file = openReadFile(readClass_, write("r.avi", recipe));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(text(file, -1, 2), u"1234 KBytes/second");
    EXPECT_EQ(text(file, 1, 3), u"1234567 bytes/second");
    EXPECT_EQ(text(file, 0, 3), u"0 bytes/second");
    EXPECT_EQ(text(file, 1, 2), u"1234567 Hz, 8 Bit, Mono");
    EXPECT_EQ(file->Release(), 0u);
}

TEST_F(ReadFile, PathCloseReopenAndFailures) {
    const std::string first = write("first.avi", videoWithTwoAudioStreamsFirst());
    AviRecipe second = videoWithTwoAudioStreamsFirst();
    second.pictures = {true, true};
    const std::string secondPath = write("second.avi", second);
    const std::string videoOnly = write("video.avi", AviRecipe{});

    vegas::ISfReadFile* file = openReadFile(readClass_, first);
    ASSERT_NE(file, nullptr);
    char16_t path[256];
    EXPECT_EQ(file->GetPath(path, 256), S_OK);
    EXPECT_EQ(std::u16string(path), text::utf8ToUtf16(first));
    // A buffer whose length equals the path's byte count is too small and fails with E_FAIL.
    EXPECT_EQ(file->GetPath(path, static_cast<std::int32_t>(first.size())), E_FAIL);

    void* fileClass = nullptr;
    EXPECT_EQ(file->GetFileClass(&fileClass), S_OK);
    EXPECT_EQ(fileClass, static_cast<void*>(readClass_));
    static_cast<IUnknown*>(fileClass)->Release();

    void* clone = nullptr;
    // The clone opens on its own and its last Release returns 0 while the original stays alive.
    EXPECT_EQ(file->Clone(&clone), S_OK);
    auto* cloned = static_cast<vegas::ISfReadFile*>(clone);
    EXPECT_EQ(cloned->IsOpen(), S_OK);
    std::int32_t count = 0;
    EXPECT_EQ(cloned->GetStreamCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(cloned->Release(), 0u);

    // Close only sets IsOpen to S_FALSE; the stream list survives.
    EXPECT_EQ(file->Close(), S_OK);
    EXPECT_EQ(file->IsOpen(), S_FALSE);
    EXPECT_EQ(file->GetStreamCount(&count), S_OK);
    EXPECT_EQ(count, 3) << "the parsed data stays";

    // A compatible reopen with another file.
    EXPECT_EQ(file->SetPath(text::utf8ToUtf16(secondPath).c_str()), S_OK);
    EXPECT_EQ(file->Open(), S_OK);
    std::int64_t duration = 0;
    EXPECT_EQ(file->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 2 * 400000);

    // An incompatible one: closed, without source.
    EXPECT_EQ(file->SetPath(text::utf8ToUtf16(videoOnly).c_str()), S_OK);
    EXPECT_EQ(file->Open(), vegas::kErrorOpenAvi);
    EXPECT_EQ(file->IsOpen(), S_FALSE);
    EXPECT_EQ(file->GetStreamCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(file->GetDuration(&duration), E_UNEXPECTED);

    // SetPath accepts a missing file; only Open reports kErrorOpenInput.
    EXPECT_EQ(file->SetPath(text::utf8ToUtf16(folder_.file("missing.avi")).c_str()), S_OK);
    EXPECT_EQ(file->Open(), vegas::kErrorOpenInput);
    EXPECT_EQ(file->Release(), 0u);

    HRESULT result = S_OK;
    EXPECT_EQ(openReadFile(readClass_, folder_.file("missing.avi"), &result), nullptr);
    EXPECT_EQ(result, vegas::kErrorOpenInput);
}

// 2997/100 must come out as exactly 30000/1001. A zero rate or a zero scale falls back to 30 fps.
// The duration is 3 frames / rate × 10^7, truncated: at 0.25 fps that is 120000000.
TEST_F(ReadFile, FrameRates) {
    const struct {
        std::uint32_t rate, scale;
        double expected;
    } cases[] = {{30000, 1001, 30000.0 / 1001},
                 {2997, 100, 30000.0 / 1001},
                 {25, 1, 25.0},
                 {2400000, 100000, 24.0},
                 {0, 1, 30.0},
                 {25, 0, 30.0},
                 {1, 4, 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.scale));
        AviRecipe recipe;
        recipe.rate = c.rate;
        recipe.scale = c.scale;
        vegas::ISfReadFile* file = openReadFile(readClass_, write("rate.avi", recipe));
        ASSERT_NE(file, nullptr);
        double rate = 0;
        EXPECT_EQ(file->GetStreamNumber(&rate, 8, 0, 6), S_OK);
        EXPECT_DOUBLE_EQ(rate, c.expected);
        std::int64_t duration = 0;
        EXPECT_EQ(file->GetDuration(&duration), S_OK);
        EXPECT_EQ(duration, static_cast<std::int64_t>(3 / c.expected * 1e7));
        EXPECT_EQ(file->Release(), 0u);
    }
}

}  // namespace
