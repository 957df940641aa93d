// Both Premiere modules in one host, as an editor uses them: what the
// exporter writes, the importer reads back. Every 8-bit sub type from every
// render pixel format the library compresses into it comes back, in every
// pixel format the importer offers, synchronously and asynchronously, as
// exactly the library's own compress-then-decode of the rendered picture
// (the picture itself on lossless pairs); every audio sample type and
// layout comes back as the exported samples, bit for bit.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "exporter_module.h"
#include "fake_host/sequence_audio.h"
#include "importer/importer_module.h"

namespace {

using namespace export_test;
using fake_host::SequenceAudio;
using importer_test::Bytes;
using premiere::FileInfoRecord;
using premiere::multiCharText;
using premiere::PPixHandle;

constexpr std::int64_t kTicksPerFrame = kTicks / 25;

// Both modules, loaded once for the program before any test. A module's
// log goes under the profile folder set when it opens its log (at its first
// selector), and each loaded module sets its own: the exporter opens its log
// before the importer is loaded, so that each log is found under its own
// module.
class BothModules : public ::testing::Environment {
public:
    void SetUp() override {
        fake_host::FakeHost host;
        alignas(8) premiere::ExporterInfoRecord info{};
        ASSERT_EQ(exporter_test::call(host, premiere::exSelStartup, &info), 0);
        ASSERT_EQ(exporter_test::call(host, premiere::exSelShutdown, nullptr), 0);
        importer_test::xImportEntry();
    }
};
::testing::Environment* const bothModules = ::testing::AddGlobalTestEnvironment(new BothModules);

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        premiere::ImporterInfoRecord info{};
        ASSERT_EQ(importer_.call(premiere::imInit, &info, nullptr), premiere::imNoErr);
    }
    void TearDown() override {
        EXPECT_EQ(importer_.call(premiere::imShutdown, nullptr, nullptr), premiere::imNoErr);
        // Each module wrote its own log.
        const std::vector<std::string> exporterLines = exporter_test::logLines();
        const std::vector<std::string> importerLines = importer_test::importerModule().logLines();
        EXPECT_NE(std::find(exporterLines.begin(), exporterLines.end(), "[exSelExport] (9)"),
                  exporterLines.end());
        const std::string importerInit = "[imInit] (" + std::to_string(premiere::imInit) + ")";
        EXPECT_NE(std::find(importerLines.begin(), importerLines.end(), importerInit),
                  importerLines.end());
        EXPECT_EQ(std::find(importerLines.begin(), importerLines.end(), "[exSelExport] (9)"),
                  importerLines.end());
        EXPECT_EQ(std::find(exporterLines.begin(), exporterLines.end(), importerInit),
                  exporterLines.end());
    }

    // Exports `video` and opens the file for the importer, described as
    // stream 0.
    void exportThenOpen(const VideoExport& video, FileInfoRecord& info) {
        ASSERT_EQ(session_.exportVideo(video), 0);
        const std::vector<char> bytes = host_.exportFile().bytes;
        const std::string path = folder_.file("export" + std::to_string(files_++) + ".avi");
        importer_test::writeBytes(path, Bytes(bytes.begin(), bytes.end()));
        ASSERT_EQ(importer_.open(importer_test::fs::u8path(path).u16string(), 0),
                  premiere::imNoErr);
        ASSERT_EQ(importer_.getInfo(0, info), premiere::imNoErr);
    }

    fake_host::FakeHost host_;
    ExportSession session_{host_, exporter_test::xSDKExport()};
    fake_host::ImporterDriver importer_{host_, importer_test::xImportEntry()};
    plugin_test::TempFolder folder_;
    int files_ = 0;
};

// A frame the importer handed out: its pixels, and its record disposed of.
struct ImportedFrame {
    std::vector<char> pixels;
    std::int32_t rowBytes = 0;
};
ImportedFrame take(fake_host::ImporterDriver& importer, PPixHandle frame) {
    ImportedFrame taken{frame->pixels, frame->rowBytes};
    importer.disposeFrame(frame);
    return taken;
}

TEST_F(EndToEnd, EveryRouteComesBackAsTheLibraryDecodesIt) {
    const std::vector<Route> routes = offeredRoutes();
    ASSERT_GE(routes.size(), 14u);
    int losslessFrames = 0;
    for (const Route& route : routes) {
        SCOPED_TRACE(multiCharText(route.subType) + " from " + letters(route.pixelFormat));
        VideoExport video;
        video.subType = route.subType;
        video.renderFormat = route.pixelFormat;
        video.width = 66;
        video.height = 36;
        video.ticksPerFrame = kTicksPerFrame;
        video.colorSpace = route.colorSpace;
        FileInfoRecord info{};
        exportThenOpen(video, info);
        ASSERT_EQ(+info.hasVideo, 1);

        // What the library makes of the rendered pictures, for the
        // importer's test helper that decodes as the importer should.
        importer_test::Written written;
        for (std::uint32_t frame = 0; frame < video.frames; ++frame) {
            Compressed compressed = compressPicture(host_, route.pixelFormat, video, frame);
            written.streamHeader = compressed.header;
            written.compressed.push_back(compressed.frame);
        }
        importer_test::VideoFile recipe;
        recipe.width = video.width;
        recipe.height = video.height;

        premiere::AsyncCreationRecord record{};
        ASSERT_EQ(importer_.createAsync(record), premiere::imNoErr);
        fake_host::AsyncDriver async(record.entry, record.asyncImporter);
        const std::vector<PrPixelFormat> formats = importer_.pixelFormats();
        ASSERT_FALSE(formats.empty());
        for (PrPixelFormat pixelFormat : formats) {
            SCOPED_TRACE("imported as " + letters(pixelFormat));
            const std::vector<premiere::FrameFormat> request = {{0, 0, pixelFormat}};
            for (std::uint32_t frame = 0; frame < video.frames; ++frame) {
                ASSERT_EQ(async.initiate(frame * kTicksPerFrame, request), premiere::aiNoError);
            }
            // Collected last frame first, each also imported synchronously.
            for (std::uint32_t frame = std::uint32_t(video.frames); frame-- > 0;) {
                SCOPED_TRACE("frame " + std::to_string(frame));
                PPixHandle syncHandle = nullptr;
                PPixHandle asyncHandle = nullptr;
                ASSERT_EQ(importer_.getSourceVideo(frame * kTicksPerFrame, request, &syncHandle),
                          premiere::imNoErr);
                ASSERT_EQ(async.getFrame(frame * kTicksPerFrame, request, &asyncHandle),
                          premiere::aiNoError);
                ASSERT_NE(syncHandle, nullptr);
                ASSERT_NE(asyncHandle, nullptr);
                const ImportedFrame sync = take(importer_, syncHandle);
                const ImportedFrame fromAsync = take(importer_, asyncHandle);
                const Bytes expected = importer_test::expectedFrame(written, recipe, frame,
                                                                    pixelFormat, sync.rowBytes);
                EXPECT_TRUE(Bytes(sync.pixels.begin(), sync.pixels.end()) == expected)
                    << "imported frame differs from the library's decode";
                EXPECT_EQ(fromAsync.rowBytes, sync.rowBytes);
                EXPECT_TRUE(fromAsync.pixels == sync.pixels)
                    << "asynchronous frame differs from the synchronous one";
                if (!lossless(route) || pixelFormat != route.pixelFormat) continue;
                // The rendered picture itself, row by row in the host's row
                // order.
                ++losslessFrames;
                const std::vector<char> rendered =
                    frameMemory(host_, pixelFormat, video.width, video.height, frame);
                const std::size_t packed = rendered.size() / std::size_t(video.height);
                for (std::size_t row = 0; row < std::size_t(video.height); ++row) {
                    ASSERT_TRUE(std::equal(
                        rendered.begin() + std::ptrdiff_t(row * packed),
                        rendered.begin() + std::ptrdiff_t((row + 1) * packed),
                        sync.pixels.begin() + std::ptrdiff_t(row * std::size_t(sync.rowBytes))))
                        << "row " << row << " differs from the rendered picture";
                }
            }
        }
        EXPECT_EQ(async.close(), premiere::aiNoError);
        EXPECT_EQ(importer_.close(), premiere::imNoErr);
    }
    // T8RA from bgra and argb, T8YA from vuya: each offered back.
    EXPECT_EQ(losslessFrames, 3 * 3);
}

TEST_F(EndToEnd, EveryAudioFormatComesBackBitForBit) {
    using namespace premiere;
    struct Case {
        const char* name;
        std::int32_t sampleType;
        std::int32_t channelType;  // 1 mono, 2 stereo, 3 5.1
    };
    const Case cases[] = {
        {"8-bit mono", kAudioSample8BitInt, 1},     {"8-bit stereo", kAudioSample8BitInt, 2},
        {"8-bit 5.1", kAudioSample8BitInt, 3},      {"16-bit mono", kAudioSample16BitInt, 1},
        {"16-bit stereo", kAudioSample16BitInt, 2}, {"16-bit 5.1", kAudioSample16BitInt, 3},
        {"24-bit mono", kAudioSample24BitInt, 1},   {"24-bit stereo", kAudioSample24BitInt, 2},
        {"24-bit 5.1", kAudioSample24BitInt, 3},    {"32-bit mono", kAudioSample32BitInt, 1},
        {"32-bit stereo", kAudioSample32BitInt, 2}, {"32-bit 5.1", kAudioSample32BitInt, 3},
        {"float mono", kAudioSample32BitFloat, 1},  {"float stereo", kAudioSample32BitFloat, 2},
        {"float 5.1", kAudioSample32BitFloat, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceAudio sequence;
        VideoExport video;
        video.width = 66;
        video.height = 36;
        video.ticksPerFrame = kTicksPerFrame;
        video.frames = 30;  // two blocks: a group of 25 frames and the rest
        video.audio = true;
        video.sampleType = c.sampleType;
        video.channelType = c.channelType;
        FileInfoRecord info{};
        exportThenOpen(video, info);
        const std::int32_t channels = SequenceAudio::channelsOf(c.channelType);
        const std::uint32_t sampleFrames = 48000 * 30 / 25;
        ASSERT_EQ(+info.hasAudio, 1);
        ASSERT_EQ(+info.audioChannels, channels);
        ASSERT_EQ(+info.audioSampleType, c.sampleType);
        ASSERT_EQ(+info.audioDuration, std::int64_t{sampleFrames});

        // One request across both blocks.
        std::vector<std::vector<float>> samples(static_cast<std::size_t>(channels));
        ASSERT_EQ(importer_.importAudio(0, sampleFrames, samples), imNoErr);
        for (std::int32_t channel = 0; channel < channels; ++channel) {
            for (std::uint32_t frame = 0; frame < sampleFrames; ++frame) {
                const float expected = SequenceAudio::sample(channel, frame);
                const float imported = samples[std::size_t(channel)][frame];
                ASSERT_EQ(std::memcmp(&imported, &expected, sizeof expected), 0)
                    << "channel " << channel << ", frame " << frame << ": " << imported
                    << " != " << expected;
            }
        }
        EXPECT_EQ(importer_.close(), imNoErr);
    }
}

}  // namespace
