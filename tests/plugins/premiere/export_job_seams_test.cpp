// The export job with the exporter linked in, where its test seams reach:
// an export across AVIX segments, and a compressor begun again whose stream
// header differs from the file's.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "exporter/export_job.h"
#include "fake_host/sequence_audio.h"
#include "log_fixture.h"
#include "plugins/common/support/avi_writer_test_seam.h"

// The exporter's entry point with C linkage; every session in this file calls it directly, so the
// export-job seams a test sets apply to the exports it runs.
extern "C" std::int32_t xSDKExport(std::int32_t selector, premiere::StandardParms* parms,
                                   void* param1, void* param2);

namespace {

using namespace export_test;

// The AVI writer's segment limits in bytes for the first segment and for each later one; the
// export across segments must exceed 24000 + 2 × 16000 = 56000 bytes, more than a first segment
// and two later ones hold at these sizes.
constexpr std::uint32_t kFirstLimit = 24000;
constexpr std::uint32_t kLaterLimit = 16000;

class ExportJobSeams : public premiere_test::LogTest {
protected:
    // The log is on unless a test turns it off; the registry never decides
    // (Windows runs may hold the switch for other programs).
    void SetUp() override {
        LogTest::SetUp();
        platform::setUserValueForTest("Software\\Tervolin", "EnableAdobeLog", std::nullopt);
        premiere::PremiereLog::settings().enabled = true;
    }
    void TearDown() override {
        // The seams are static hooks shared by every test, so clearing them here keeps one test's
        // hook out of the next test's exports.
        premiere::ExportJobTestSeam::onWriterMade = nullptr;
        premiere::ExportJobTestSeam::onStreamHeader = nullptr;
        LogTest::TearDown();
    }
    std::vector<std::string> logLines() const {
        std::vector<std::string> texts;
        for (const std::string& line : lines(logFile(0))) {
            // Skips two "] "-ended prefixes: for "[a] [b] text" the first "] " is at 2, the search
            // from 4 finds the second at 6, and the text from 8 is "text"; a line without a second
            // one is kept whole.
            const std::size_t text = line.find("] ", line.find("] ") + 2);
            texts.push_back(text == std::string::npos ? line : line.substr(text + 2));
        }
        return texts;
    }

    fake_host::FakeHost host_;
};

// With audio: 8 kHz mono 8-bit, so that its one block fits a later
// segment.
TEST_F(ExportJobSeams, ExportAcrossSegments) {
    // The hook runs on each writer the job makes, shrinking its limits so that 24 small frames
    // already need several segments.
    premiere::ExportJobTestSeam::onWriterMade = [](AviWriter& writer) {
        AviWriterTestSeam::setLimits(writer, 1 << 20, kFirstLimit, kLaterLimit);
    };
    fake_host::SequenceAudio audio;
    VideoExport video;
    video.frames = 24;
    video.audio = true;
    video.sampleRate = 8000;
    video.channelType = 1;
    video.sampleType = 1;
    {
        // Scoped so the destructor ends the instance and shuts the exporter down before the
        // written bytes are read.
        ExportSession session(host_, xSDKExport);
        ASSERT_EQ(session.exportVideo(video), 0);
    }
    const std::vector<char> bytes = host_.exportFile().bytes;
    ASSERT_GT(bytes.size(), std::size_t{kFirstLimit + 2 * kLaterLimit});
    ExportedFile file(bytes);
    ASSERT_TRUE(file.parsed) << file.reader.errorText();
    // A valid index makes chunks() take the OpenDML chunk list, so the 24 entries come from the
    // index that spans all segments.
    ASSERT_TRUE(file.video().indexValid) << file.reader.errorText();
    ASSERT_EQ(file.chunks().size(), 24u);
    EXPECT_EQ(file.video().strh.dwLength, 24u);
    // The first, a middle and the last frame must equal the library's own compression of the same
    // picture rendered as bgrx.
    for (std::uint32_t frame : {0u, 11u, 23u}) {
        EXPECT_TRUE(file.chunk(frame) == compressPicture(host_, format("bgrx"), video, frame).frame)
            << frame;
    }
    // 24 frames at 25 fps: 0.96 s, one block.
    ASSERT_EQ(file.reader.streams().size(), 2u);
    ASSERT_EQ(file.chunks(1).size(), 1u);
    // 0.96 s × 8000 samples × 1 channel × 1 byte = 7680 bytes in the one block.
    EXPECT_EQ(file.chunks(1)[0].size, 7680u);
    SampleManifest samples;
    const SampleManifest::Audio audioStream{1, 7680, 8000, 1, 8};
    samples.add("segments.avi", bytes, 0x47523854 /* "T8RG" */, video, 25.0, kFirstLimit,
                kLaterLimit, &audioStream);
}

TEST_F(ExportJobSeams, ChangedStreamHeaderFailsTheExport) {
    // Static so the capture-less hook can reach it; reset on each run because a static outlives
    // the test.
    static int begins;
    begins = 0;
    premiere::ExportJobTestSeam::onStreamHeader = [](std::vector<std::uint8_t>& header) {
        // Only the second compressor begin, the one after the format switch, gets a header whose
        // last byte differs from the one written in the file.
        if (++begins == 2) header.back() ^= 1;
    };
    fake_host::ExportLoopScript script;
    // The loop renders frame 1 in xrgb instead of bgrx, which makes the job begin a compressor
    // again.
    script.switchFrame = 1;
    script.switchFormat = format("xrgb");
    fake_host::setExportLoopScript(script);
    VideoExport video;
    video.renderFormat = format("bgrx");
    {
        ExportSession session(host_, xSDKExport);
        EXPECT_EQ(session.exportVideo(video), premiere::exportReturn_ErrCodecBadInput);
    }
    EXPECT_EQ(begins, 2);
    const std::vector<std::string> lines = logLines();
    // True only for exactly one matching line, so a failure logged twice fails the check too.
    const auto has = [&lines](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&text](const std::string& line) {
                   return line.find(text) != std::string::npos;
               }) == 1;
    };
    EXPECT_TRUE(has("INTERNAL ERROR: Compressed type mismatch"));
    EXPECT_TRUE(has("ERROR or ABORT during export: 19 [exportReturn_ErrCodecBadInput]"));
    EXPECT_TRUE(
        has("Compressed type mismatch: the stream header for PrPixelFormat_XRGB_4444_8u "
            "differs from the one written"));
    // The frame before the change is in the file; none after it.
    ExportedFile file(host_.exportFile().bytes);
    ASSERT_TRUE(file.parsed) << file.reader.errorText();
    EXPECT_EQ(file.chunks().size(), 1u);
}

}  // namespace

namespace {

// The per-export log gets the export's lines with the plug-in log off.
TEST_F(ExportJobSeams, PerExportLogWithThePluginLogOff) {
    premiere::PremiereLog::settings().enabled = false;
    const std::filesystem::path output = profile() / "movie.avi";
    fake_host::FakeHost::PlatformPath path;
    path.text = output.u16string();
    host_.setExportFilePath(path);
    VideoExport video;
    video.exportLog = true;
    {
        ExportSession session(host_, xSDKExport);
        ASSERT_EQ(session.exportVideo(video), 0);
    }
    // No log folder shows the plug-in log stayed off even though the per-export log was written.
    EXPECT_FALSE(std::filesystem::exists(logFolder()));
    // The per-export log sits beside the output, its path being the output's with ".log" appended.
    std::ifstream in(output.u8string() + ".log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "General");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Exporting..."), 1);
    EXPECT_EQ(lines.back().rfind("Export finished in: ", 0), 0u);
}

}  // namespace
