// Rendering as the host does it: every template end to end, read back
// through the plug-in's own read side; the loop's pacing of audio, its
// answers to the host's failures and its release of every lent frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>

#include "avi/avi_reader.h"
#include "fileio/win_file.h"
#include "harness/host_token.h"
#include "harness/render_checks.h"
#include "harness/test_avi.h"
#include "host/result_codes.h"
#include "plugins/common/support/temp_folder.h"

namespace {

using namespace vegas_harness;

class Render : public RenderAndRead {
protected:
    void SetUp() override {
        RenderAndRead::SetUp();
        ASSERT_EQ(renderClass_->GetTemplateCount(&templates_), S_OK);
    }

    // The compressed FourCC and whether the template carries alpha.
    vegas::SfTemplateRecord templateRecord(std::int32_t index) {
        vegas::SfTemplateRecord* templ = nullptr;
        EXPECT_EQ(renderClass_->GetTemplate(&templ, index), S_OK);
        const vegas::SfTemplateRecord copy = *templ;
        std::free(templ);
        return copy;
    }

    // The ckids of idx1 in file order: 'dc' for video, 'wb' for audio.
    static std::string chunkOrder(const std::string& path) {
        fileio::WinFile file;
        EXPECT_TRUE(file.open(path.c_str(), fileio::kOpenRead));
        AviReader reader;
        EXPECT_TRUE(reader.parse(file, false)) << reader.errorText();
        std::string order;
        for (const AviIndexEntry& entry : reader.idx1()) {
            order += static_cast<char>(entry.ckid >> 24 == 'c' ? 'v' : 'a');
        }
        return order;
    }

    std::int32_t templates_ = 0;
};

bool rgbFourcc(std::uint32_t fcc, std::uint32_t rgb, std::uint32_t rgba) {
    return fcc == rgb || fcc == rgba;
}

// Every template renders; the read side gives back every frame (bit-exact
// for RGB and RGBA, as a direct decode for the YUV formats) and the audio
// byte for byte. Sizes: just divisible by 4:2:0 (by 4 in height when
// interlaced), full HD, and both field orders.
TEST_F(Render, EveryTemplateRendersAndReadsBack) {
    struct Size {
        std::int32_t width, height, fieldOrder;
        std::int64_t frames;
    };
    std::vector<Size> sizes = {{62, 30, 0, 3}, {64, 48, 1, 2}, {66, 36, 2, 2}};
    if (sizeof(void*) == 8) sizes.push_back({1920, 1080, 0, 2});
    const vegas::SfTemplateRecord rgb = templateRecord(1);
    const std::uint32_t rgbFcc = rgb.stream.biCompression;
    const std::uint32_t rgbaFcc = templateRecord(2).stream.biCompression;
    for (std::int32_t index = 0; index < templates_; ++index) {
        const vegas::SfTemplateRecord templ = templateRecord(index);
        const bool alpha = templ.hasAlpha != 0;
        for (const Size& size : sizes) {
            SCOPED_TRACE(testing::Message() << "template " << index << ", " << size.width << "x"
                                            << size.height << ", field order " << size.fieldOrder);
            VideoRecipe recipe;
            recipe.width = size.width;
            recipe.height = size.height;
            recipe.alpha = alpha;
            recipe.frames = size.frames;
            recipe.fieldOrder = size.fieldOrder;
            recipe.tokenMode =
                index % 2 == 0 ? HostToken::Mode::direct : HostToken::Mode::privateCopy;
            VideoRenderHost video(recipe);
            AudioRenderHost audio(30000);
            const std::string path = folder_.file("t.avi");
            ASSERT_EQ(renderFile(renderClass_, index, path, &video, &audio, nullptr), S_OK);
            EXPECT_EQ(video.lent(), size.frames);
            EXPECT_EQ(video.released(), size.frames);

            // Our own reads first: on Windows the plug-in's file objects
            // keep the file to themselves.
            const std::vector<std::vector<std::uint8_t>> chunks = writtenChunks(path, 0);
            ASSERT_EQ(chunks.size(), static_cast<std::size_t>(size.frames));
            TestAvi direct;
            direct.sourceFormat = alpha ? TERVOLIN_BGRA : TERVOLIN_BGRX;
            direct.frameBytes = video.pixels(0).size();
            {
                fileio::WinFile raw;
                ASSERT_TRUE(raw.open(path.c_str(), fileio::kOpenRead));
                AviReader reader;
                ASSERT_TRUE(reader.parse(raw, true));
                direct.streamHeader = reader.streams()[0]->formatExtraData();
            }
            AviRecipe directRecipe;
            directRecipe.width = size.width;
            vegas::ISfReadFile* file = openReadFile(readClass_, path);
            ASSERT_NE(file, nullptr);
            auto* stream = getStream<vegas::ISfReadVideoStream>(file, 0);
            ASSERT_NE(stream, nullptr);
            for (std::int64_t i = 0; i < size.frames; ++i) {
                HostToken token(HostToken::Mode::direct, direct.frameBytes);
                vegas::HostFrameRecord record{};
                ASSERT_EQ(stream->ReadFrame(i, nullptr, token.token(), &record, nullptr), S_OK);
                const bool exact = rgbFourcc(templ.stream.biCompression, rgbFcc, rgbaFcc);
                const std::vector<std::uint8_t> expected =
                    exact ? video.pixels(i)
                          : decodeDirect(direct, directRecipe, chunks[static_cast<std::size_t>(i)]);
                EXPECT_TRUE(token.memory() == expected) << "frame " << i;
            }
            stream->Release();

            auto* sound = getStream<vegas::ISfReadAudioStream>(file, 1);
            ASSERT_NE(sound, nullptr);
            HostToken samples(HostToken::Mode::direct, audio.samples().size());
            std::int64_t read = 0;
            ASSERT_EQ(sound->ReadSamples(0, samples.token(), 30000, &read), S_OK);
            EXPECT_EQ(read, 30000);
            EXPECT_TRUE(samples.memory() == audio.samples());
            sound->Release();
            EXPECT_EQ(file->Release(), 0u);
            EXPECT_EQ(video.references(), 1u);
            EXPECT_EQ(audio.references(), 1u);
        }
    }
}

// Audio comes in blocks of at least a second, ahead of the frames that
// need it; a short stream is written once and not asked again, and a
// stream claiming more than asked is taken at the asked count.
TEST_F(Render, AudioPacing) {
    struct Case {
        const char* what;
        double rate;
        std::int64_t frames;
        std::int64_t audioFrames;
        std::int64_t overreport;
        const char* order;
        std::vector<std::int64_t> asked;
    };
    const std::string thirty(29, 'v');
    const Case cases[] = {
        {"30 fps: a second before frames 0 and 30",
         30.0,
         31,
         96000,
         0,
         "av" /*+29 v*/,
         {48000, 48000}},
        {"short audio: once", 30.0, 40, 1000, 0, "av", {48000}},
        {"more than asked", 25.0, 3, 96000, 5000, "avvv", {48000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoRecipe recipe;
        recipe.rate = c.rate;
        recipe.frames = c.frames;
        recipe.width = 16;
        recipe.height = 8;
        VideoRenderHost video(recipe);
        AudioRenderHost audio(c.audioFrames, HostAudio{}, c.overreport);
        const std::string path = folder_.file("a.avi");
        ASSERT_EQ(renderFile(renderClass_, 1, path, &video, &audio, nullptr), S_OK);
        EXPECT_EQ(audio.asked(), c.asked);
        std::string expected = c.order;
        if (c.frames > 30 && c.asked.size() == 2) {
            expected = "av" + thirty + "av";
        } else if (c.frames > 3) {
            expected = "a" + std::string(static_cast<std::size_t>(c.frames), 'v');
        }
        EXPECT_EQ(chunkOrder(path), expected);
        const std::vector<std::vector<std::uint8_t>> written = writtenChunks(path, 1);
        std::vector<std::uint8_t> all;
        for (const auto& chunk : written)
            all.insert(all.end(), chunk.begin(), chunk.end());
        const std::size_t served = std::min<std::size_t>(
            audio.samples().size(), static_cast<std::size_t>(48000 * c.asked.size()) * 4);
        EXPECT_EQ(all.size(), served);
        EXPECT_TRUE(std::equal(all.begin(), all.end(), audio.samples().begin()));
    }
}

// A frame count of 0 gives a valid AVI without chunks.
TEST_F(Render, NoFramesGivesAnEmptyFile) {
    VideoRecipe recipe;
    recipe.frames = 0;
    VideoRenderHost video(recipe);
    AudioRenderHost audio(48000);
    const std::string path = folder_.file("e.avi");
    ASSERT_EQ(renderFile(renderClass_, 1, path, &video, &audio, nullptr), S_OK);
    EXPECT_TRUE(writtenChunks(path, 0).empty());
    EXPECT_EQ(chunkOrder(path), "");
    EXPECT_TRUE(audio.asked().empty());
}

// Rates the render cannot divide by fail before any file exists.
TEST_F(Render, BrokenHostRatesCreateNoFile) {
    const double rates[] = {0.0, -25.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    for (const double rate : rates) {
        SCOPED_TRACE(rate);
        VideoRecipe recipe;
        recipe.rate = rate;
        VideoRenderHost video(recipe);
        const std::string path = folder_.file("r.avi");
        EXPECT_EQ(renderFile(renderClass_, 1, path, &video, nullptr, nullptr), E_FAIL);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// Host audio formats that state no samples the file could describe fail
// before any file exists.
TEST_F(Render, BrokenHostAudioFormatsCreateNoFile) {
    struct Case {
        const char* what;
        HostAudio format;
    };
    std::vector<Case> cases(6);
    cases[0] = {"block align 0", HostAudio{}};
    cases[0].format.blockAlign = 0;
    cases[1] = {"block align not of the samples", HostAudio{}};
    cases[1].format.blockAlign = 6;
    cases[2] = {"rate 0", pcm16Stereo(0)};
    cases[3] = {"rate beyond a signed 32-bit number", pcm16Stereo(0x80000000u)};
    cases[4] = {"an unknown sample type", HostAudio{}};
    cases[4].format.sampleType = 77;
    cases[5] = {"no sample type, and no tag with flag 8", HostAudio{}};
    cases[5].format.sampleType = 0;
    cases[5].format.tag = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoRenderHost video(VideoRecipe{});
        AudioRenderHost audio(48000, c.format);
        const std::string path = folder_.file("b.avi");
        EXPECT_EQ(renderFile(renderClass_, 1, path, &video, &audio, nullptr), E_FAIL);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(audio.references(), 1u);
    }
}

// Where size_t has 32 bits, a host rate whose second of audio does not fit
// the address space fails the render: a wrapped buffer of 4 bytes would
// take the 1000 frames the stream claims to have written.
TEST_F(Render, AudioBufferBeyondTheAddressSpaceFails) {
    if (sizeof(void*) != 4) GTEST_SKIP() << "a 64-bit size_t does not wrap";
    VideoRenderHost video(VideoRecipe{});
    AudioRenderHost audio(0, pcm16Stereo((1u << 30) + 1), 1000);
    EXPECT_EQ(renderFile(renderClass_, 1, folder_.file("w.avi"), &video, &audio, nullptr), E_FAIL);
    EXPECT_TRUE(audio.asked().empty());
}

// Each failure of the host, the user's cancel, a frame that does not fit
// its layout and an output that cannot be written end the render with
// their result, every lent frame given back once and every copy released.
TEST_F(Render, FailuresReleaseEveryFrame) {
    const HRESULT kHostError = static_cast<HRESULT>(0x80041234u);
    struct Case {
        const char* what;
        HostFailure failure;
        std::int64_t cancelAt;
        std::int64_t failCompletedAt;
        std::int32_t extraPitch;
        const char* path;  // null: a file in the test folder
        HRESULT expected;
    };
    const Case cases[] = {
        {"frame count", {HostFailure::frameCount, kHostError}, -1, -1, 0, nullptr, kHostError},
        {"video format", {HostFailure::videoFormat, kHostError}, -1, -1, 0, nullptr, kHostError},
        {"render frame 2",
         {HostFailure::renderFrame, kHostError, 2},
         -1,
         -1,
         0,
         nullptr,
         kHostError},
        {"release frame 1",
         {HostFailure::releaseFrame, kHostError, 1},
         -1,
         -1,
         0,
         nullptr,
         kHostError},
        {"set completed 2", {}, -1, 2, 0, nullptr, kHostError},
        {"cancel at 3", {}, 3, -1, 0, nullptr, kUserCancel},
        {"layout does not fit", {}, -1, -1, 8, nullptr, E_FAIL},
        {"output cannot be created",
         {},
         -1,
         -1,
         0,
         "/nonexistent-dir/x.avi",
         vegas::kErrorOutputFile},
        {"disk full", {}, -1, -1, 0, "/dev/full", vegas::kErrorOutputFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.path != nullptr && std::string(c.path) == "/dev/full" &&
            !std::filesystem::exists("/dev/full")) {
            continue;
        }
        for (const HostToken::Mode mode : {HostToken::Mode::direct, HostToken::Mode::privateCopy}) {
            VideoRecipe recipe;
            recipe.frames = 6;
            recipe.tokenMode = mode;
            recipe.extraPitch = c.extraPitch;
            VideoRenderHost video(recipe, c.failure);
            AudioRenderHost audio(96000);
            ProgressHost progress;
            progress.cancelAt = c.cancelAt;
            progress.failCompletedAt = c.failCompletedAt;
            progress.completedResult = kHostError;
            const std::string path = c.path != nullptr ? c.path : folder_.file("f.avi");
            EXPECT_EQ(renderFile(renderClass_, 1, path, &video, &audio, &progress), c.expected);
            EXPECT_EQ(video.released(), video.lent());
            if (mode == HostToken::Mode::privateCopy) {
                EXPECT_EQ(video.tokenReleases(), video.lent());
            }
            EXPECT_EQ(video.references(), 1u);
            EXPECT_EQ(audio.references(), 1u);
            EXPECT_EQ(progress.references(), 1u);
        }
    }
}

TEST_F(Render, MissingStreamOrTemplate) {
    AudioRenderHost audio(48000);
    EXPECT_EQ(renderFile(renderClass_, 1, folder_.file("n.avi"), nullptr, &audio, nullptr),
              E_POINTER);
    VideoRenderHost video(VideoRecipe{});
    EXPECT_EQ(renderFile(renderClass_, -1, folder_.file("n.avi"), &video, nullptr, nullptr),
              E_UNEXPECTED);
    EXPECT_EQ(video.lent(), 0);
}

// The render file's own slots, and its life after its class is gone.
TEST_F(Render, RenderFileSlotsAndLifetime) {
    vegas::SfTemplateRecord* templ = nullptr;
    ASSERT_EQ(renderClass_->GetTemplate(&templ, 1), S_OK);
    VideoRenderHost video(VideoRecipe{});
    IUnknown* streams[1] = {&video};
    void* made = nullptr;
    ASSERT_EQ(renderClass_->CreateRenderFile(&made, u"abc", 1, streams, templ), S_OK);
    auto* file = static_cast<vegas::ISfRenderFile*>(made);
    EXPECT_EQ(video.references(), 2u);

    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(file->GetPath(buffer, 4), S_OK);
    EXPECT_EQ(std::u16string(buffer, 4), std::u16string(u"abc\0", 4));
    std::fill(std::begin(buffer), std::end(buffer), u'x');
    EXPECT_EQ(file->GetPath(buffer, 2), S_OK);  // no terminator when full
    EXPECT_EQ(std::u16string(buffer, 4), u"abxx");
    EXPECT_EQ(file->SetPath(nullptr), S_OK);
    EXPECT_EQ(file->GetPath(buffer, 1), S_OK);
    EXPECT_EQ(buffer[0], u'\0');
    std::int32_t count = 0;
    EXPECT_EQ(file->GetStreamCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(file->GetStreamCount(nullptr), E_INVALIDARG);
    EXPECT_EQ(file->SetStream(-1, &video), E_INVALIDARG);

    // The class goes first; the file keeps it and hands it out.
    renderClass_->Release();
    renderClass_ = nullptr;
    void* fileClass = nullptr;
    ASSERT_EQ(file->GetFileClass(&fileClass), S_OK);
    ASSERT_NE(fileClass, nullptr);
    std::int32_t templates = 0;
    EXPECT_EQ(static_cast<vegas::ISfRenderFileClass*>(fileClass)->GetTemplateCount(&templates),
              S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(fileClass)->Release(), 1u);
    const std::u16string path = text::utf8ToUtf16(folder_.file("l.avi"));
    EXPECT_EQ(file->SetPath(path.c_str()), S_OK);
    EXPECT_EQ(file->Render(nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(file->Release(), 0u);
    EXPECT_EQ(video.references(), 1u);
    std::free(templ);
}

}  // namespace
