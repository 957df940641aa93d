// Files for the readers we did not write (tests/tools/avi_check.py,
// mediainfo, GStreamer's avidemux): one render per template, and one per
// host audio format a template offers, into the folder named by
// TERVOLIN_RENDER_SAMPLES, with the manifest they check against. Skipped
// without the variable.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/host_records.h"
#include "harness/render_run.h"

namespace {

using namespace vegas_harness;

// Each render has 30 frames, and the manifest gives this count both as the video stream's chunks
// and as its non-empty chunks.
constexpr std::int64_t kFrames = 30;
constexpr std::int64_t kSamples = 60000;  // two audio chunks at 48 kHz

// Builds the JSON manifest as renders finish: the constructor opens the array, each add appends
// one entry, and the destructor closes the array and the file. Copying is deleted so that one
// object alone writes the closing brackets and closes the file.
class Manifest {
public:
    // The folder is joined straight to the file name, so it must end in a separator; the test
    // passes base, which already has "/" added.
    explicit Manifest(const std::string& folder)
        : file_(std::fopen((folder + "manifest.json").c_str(), "w")) {
        // If fopen fails, file_ stays null and nothing is written; open() reports this so the test
        // can stop before add is ever called.
        if (file_ != nullptr) std::fprintf(file_, "{\"files\": [\n");
    }
    ~Manifest() {
        // With no entries, the closing text still completes the file, as {"files": [ followed by
        // ]}.
        if (file_ == nullptr) return;
        std::fprintf(file_, "\n]}\n");
        std::fclose(file_);
    }
    Manifest(const Manifest&) = delete;
    Manifest& operator=(const Manifest&) = delete;
    bool open() const { return file_ != nullptr; }

    // A file of kFrames frames at 25 fps with kSamples sample frames of
    // `audio` (`bits` per sample in the file).
    void add(const std::string& name, std::uint32_t fcc, const VideoRecipe& video,
             const HostAudio& audio, std::uint16_t bits) {
        // The low byte of fcc becomes the first character, so a FourCC stored as a little-endian
        // uint32 reads back in file order; the fifth byte terminates the string for %s.
        const char fourcc[5] = {static_cast<char>(fcc), static_cast<char>(fcc >> 8),
                                static_cast<char>(fcc >> 16), static_cast<char>(fcc >> 24), 0};
        // The first entry gets no separator and each later one gets ",\n", which keeps the array
        // valid JSON. The two limits are fixed values, and the audio stream always claims 2 chunks
        // to match kSamples.
        std::fprintf(file_,
                     "%s  {\"name\": \"%s\", \"first_limit\": %u, \"avix_limit\": %u, "
                     "\"frame_rate\": 25, \"streams\": [\n"
                     "    {\"kind\": \"video\", \"fourcc\": \"%s\", \"chunks\": %d, "
                     "\"non_empty_chunks\": %d, \"width\": %d, \"height\": %d},\n"
                     "    {\"kind\": \"audio\", \"chunks\": 2, \"samples\": %d, "
                     "\"sample_rate\": %u, \"channels\": %u, \"bits\": %u, "
                     "\"tag\": %u, \"extensible\": %s}]}",
                     first_ ? "" : ",\n", name.c_str(), 0x3FFFFFFEu, 0x7FFFFFFEu, fourcc,
                     static_cast<int>(kFrames), static_cast<int>(kFrames), video.width,
                     video.height, static_cast<int>(kSamples), audio.rate, audio.channels, bits,
                     audio.tag, fileFormIsExtensible(audio) ? "true" : "false");
        first_ = false;
    }

private:
    std::FILE* file_;
    // Cleared by the first add; it decides whether an entry needs a leading comma.
    bool first_ = true;
};

TEST(RenderSamples, ForTheCheckers) {
    const char* folder = std::getenv("TERVOLIN_RENDER_SAMPLES");
    if (folder == nullptr) GTEST_SKIP() << "TERVOLIN_RENDER_SAMPLES not set";
    vegas::ISfRenderFileClass* renderClass = createRenderClass();
    ASSERT_NE(renderClass, nullptr);
    std::int32_t templates = 0;
    ASSERT_EQ(renderClass->GetTemplateCount(&templates), S_OK);
    const std::string base = std::string(folder) + "/";
    // The manifest is declared before the renders, so its destructor closes the JSON after the
    // test body ends, whatever happens in the loops.
    Manifest manifest(base);
    ASSERT_TRUE(manifest.open());

    // A failed ASSERT inside this lambda returns only from the lambda, so that file gets no
    // manifest entry and the loops go on to the next render.
    auto render = [&](std::int32_t index, const std::string& name, VideoRecipe recipe,
                      const HostAudio& format) {
        vegas::SfTemplateRecord* templ = nullptr;
        ASSERT_EQ(renderClass->GetTemplate(&templ, index), S_OK);
        // The stream FourCC sits 16 bytes into the header at 368 and the alpha flag at 344, as
        // expectedRecord in the templates test lays them out.
        const std::uint32_t fcc = getAt<std::uint32_t>(templ, 368 + 16);
        recipe.alpha = getAt<std::int32_t>(templ, 344) != 0;
        // GetTemplate hands back a record that the caller frees with free once the two fields are
        // read.
        std::free(templ);
        recipe.frames = kFrames;
        VideoRenderHost video(recipe);
        AudioRenderHost audio(kSamples, format);
        ASSERT_EQ(renderFile(renderClass, index, base + name, &video, &audio, nullptr), S_OK);
        // The host's bit depth is rounded up to whole bytes. For example, 20 bits gives (20+7)/8*8
        // = 3*8 = 24, while 16 stays 16.
        manifest.add(name, fcc, recipe, format,
                     static_cast<std::uint16_t>((format.bits + 7) / 8 * 8));
    };
    // One 96x64 file per template, each with the default host audio.
    for (std::int32_t index = 0; index < templates; ++index) {
        VideoRecipe recipe;
        recipe.width = 96;
        recipe.height = 64;
        render(index, "render_" + std::to_string(index) + ".avi", recipe, HostAudio{});
    }
    int number = 0;
    // Each audio format a template offers is rendered through template 1 with tiny 16x8 frames.
    // number++ names the files audio_0.avi, audio_1.avi and so on.
    for (const HostAudio& format : everyTemplateAudioFormat()) {
        VideoRecipe recipe;
        recipe.width = 16;
        recipe.height = 8;
        render(1, "audio_" + std::to_string(number++) + ".avi", recipe, format);
    }
    // The class is released before the manifest's destructor writes the closing brackets.
    renderClass->Release();
}

}  // namespace
