// The export job through the exporter module's entry point: the file it
// writes for every sub type and render pixel format, what the host's loop
// sees, and the result of every failure.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "exporter_module.h"
#include "fake_host/sequence_audio.h"
#include "plugins/common/support/temp_folder.h"
#include "support/name_tables.h"

namespace {

using namespace export_test;
using premiere::multiCharConstant;
using premiere::multiCharText;

// A line shorter than the prefix compares unequal and is skipped; an empty prefix matches every
// line.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    }
    return found;
}

// The lines of the last export: from its "[exSelExport] (9)" on.
std::vector<std::string> exportLines() {
    const std::vector<std::string> lines = exporter_test::logLines();
    // Searches from the end, so a log with several exports yields the latest one's marker.
    const auto start = std::find(lines.rbegin(), lines.rend(), "[exSelExport] (9)");
    // start.base() - 1 turns the reverse iterator into a forward one at the marker itself: for A,
    // marker, B it gives marker and B; without a marker the whole log is returned.
    return std::vector<std::string>(start == lines.rend() ? lines.begin() : start.base() - 1,
                                    lines.end());
}

// The last export's lines, for failure messages.
std::string exportLog() {
    std::string text;
    for (const std::string& line : exportLines())
        text += line + "\n";
    return text;
}

class ExportJob : public ::testing::Test {
protected:
    fake_host::FakeHost host_;
    // Declared after host_, so the session is built after the host and destroyed, ending its
    // instance, before it.
    ExportSession session_{host_, exporter_test::xSDKExport()};
};

TEST_F(ExportJob, EveryOfferedRoute) {
    const std::vector<Route> routes = offeredRoutes();
    // Every 8-bit sub type is offered, each with more than one format.
    ASSERT_GE(routes.size(), 14u);
    SampleManifest samples;
    int losslessFrames = 0;
    for (const Route& route : routes) {
        // For example "T8RG_bgrx"; it names both the trace and the sample file.
        const std::string name = multiCharText(route.subType) + "_" + letters(route.pixelFormat);
        SCOPED_TRACE(name);
        VideoExport video;
        video.subType = route.subType;
        video.renderFormat = route.pixelFormat;
        // 1001/30000 s per frame, so the header must carry rate 30000, scale 1001, and 33366 µs
        // per frame (33366.67 truncated).
        video.ticksPerFrame = kNtscFrame;
        video.colorSpace = route.colorSpace;
        ASSERT_EQ(session_.exportVideo(video), 0) << exportLog();

        const std::vector<char> bytes = host_.exportFile().bytes;
        ExportedFile file(bytes);
        ASSERT_TRUE(file.parsed) << file.reader.errorText();
        ASSERT_EQ(file.reader.streams().size(), 1u);
        const AviStream& stream = file.video();
        // The FourCC in reading order in the file: "T8RG" ...
        const std::string letters = multiCharText(route.subType);
        std::uint32_t stored = 0;
        // Packs letters[3] first, so letters[0] ends in the low byte and the four bytes in memory
        // read in the sub type's letter order.
        for (int i = 3; i >= 0; --i)
            stored = (stored << 8) | static_cast<unsigned char>(letters[std::size_t(i)]);
        EXPECT_EQ(stream.strh.fccHandler, stored);
        // 40 bytes of BITMAPINFOHEADER plus the 32-byte stream header compared below; offset 16 is
        // its biCompression field.
        ASSERT_EQ(stream.strf.size(), 40u + 32u);
        std::uint32_t compression = 0;
        std::memcpy(&compression, stream.strf.data() + 16, 4);
        EXPECT_EQ(compression, stored);
        EXPECT_EQ(stream.strh.dwRate, 30000u);
        EXPECT_EQ(stream.strh.dwScale, 1001u);
        EXPECT_EQ(stream.strh.dwLength, 3u);
        EXPECT_EQ(file.reader.avih().dwMicroSecPerFrame, 33366u);

        const std::vector<std::uint8_t> header = stream.formatExtraData();
        ASSERT_EQ(file.chunks().size(), 3u);
        for (std::uint32_t frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            // With no repeated frames every chunk is a full keyframe.
            EXPECT_TRUE(file.chunks()[frame].keyframe);
            const Compressed expected = compressPicture(host_, route.pixelFormat, video, frame);
            EXPECT_EQ(header, expected.header);
            const std::vector<std::uint8_t> chunk = file.chunk(frame);
            EXPECT_TRUE(chunk == expected.frame) << "the frame differs from the library's";
            const std::vector<char> decoded = decodeFrame(header, chunk, route.pixelFormat, video);
            // Only routes the library keeps byte-exact decode back to the rendered memory; the
            // rest are checked only against the library's compressed bytes.
            if (lossless(route)) {
                ++losslessFrames;
                EXPECT_TRUE(decoded == frameMemory(host_, route.pixelFormat, video.width,
                                                   video.height, frame));
            }
        }
        // Writes nothing unless TERVOLIN_EXPORT_SAMPLES is set.
        samples.add(name + ".avi", bytes, stored, video, 30000.0 / 1001.0);
    }
    // Three lossless routes × three frames each = 9.
    EXPECT_EQ(losslessFrames, 3 * 3);  // T8RA from bgra and argb, T8YA from vuya
}

TEST_F(ExportJob, RepeatedFramesAreEmptyChunks) {
    fake_host::ExportLoopScript script;
    // Frame 0 once, frame 1 held for three frames, frame 2 once: five frames from three renders,
    // with chunks 2 and 3 as repeats.
    script.repeatCounts = {1, 3, 1};
    fake_host::setExportLoopScript(script);
    VideoExport video;
    video.frames = 5;
    ASSERT_EQ(session_.exportVideo(video), 0);

    ExportedFile file(host_.exportFile().bytes);
    ASSERT_TRUE(file.parsed) << file.reader.errorText();
    ASSERT_EQ(file.chunks().size(), 5u);
    const bool keyframes[] = {true, true, false, false, true};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.chunks()[i].keyframe, keyframes[i]);
        // Repeats are empty chunks that are not keyframes; rendered frames are non-empty
        // keyframes.
        EXPECT_EQ(file.chunks()[i].size == 0, !keyframes[i]);
    }
    EXPECT_EQ(file.video().strh.dwLength, 5u);
    const fake_host::ExportLoopRecord record = fake_host::exportLoopRecord();
    EXPECT_EQ(record.progress, (std::vector<std::uint32_t>{1, 2}));
    ASSERT_EQ(record.renderParams.size(), 1u);
    EXPECT_EQ(record.passes, std::vector<std::uint32_t>{1});
    // By value: the record is packed.
    const premiere::ExportLoopRenderParams params = record.renderParams[0];
    const std::int32_t size = params.size;
    const std::int64_t endTime = params.endTime;
    EXPECT_EQ(size, 36);
    // The loop is asked for the whole range, 5 frames × ticks per frame.
    EXPECT_EQ(endTime, 5 * video.ticksPerFrame);

    const std::vector<std::string> lines = exportLines();
    // One "f: " line per rendered picture, three in all, while frame 2's repeat and frame 4's
    // render show as "v: " lines.
    EXPECT_EQ(linesStartingWith(lines, "f: ").size(), 3u);
    EXPECT_EQ(linesStartingWith(lines, "f: 1, repeatCount: 3").size(), 1u);
    EXPECT_EQ(linesStartingWith(lines, "v: 2 : NULL (repeat) : write OK").size(), 1u);
    EXPECT_EQ(linesStartingWith(lines, "v: 4 : [PrPixelFormat_").size(), 1u);
}

TEST_F(ExportJob, AlphaFormatForAnOpaqueSubTypeWarnsOncePerExport) {
    VideoExport video;
    video.renderFormat = format("bgra");
    // Two exports in one session: the warning appears in each, so its silencing lasts only for one
    // export.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(session_.exportVideo(video), 0);
        const std::vector<std::string> lines = exportLines();
        EXPECT_EQ(linesStartingWith(lines,
                                    "[Adobe bug] Unexpected alpha pixel format: "
                                    "PrPixelFormat_BGRA_4444_8u, replaced with: "
                                    "PrPixelFormat_BGRX_4444_8u (further warnings are "
                                    "silenced)")
                      .size(),
                  1u);
        EXPECT_EQ(linesStartingWith(lines, "Initializing compressor: [PrPixelFormat_BGRX_4444_8u]")
                      .size(),
                  1u);
    }
    // The frames are compressed as bgrx: the loop renders the same colour
    // bytes in both, and the fourth byte is not read.
    ExportedFile file(host_.exportFile().bytes);
    ASSERT_TRUE(file.parsed) << file.reader.errorText();
    for (std::uint32_t frame = 0; frame < 3; ++frame) {
        // Compared with the library's bgrx compression, since the job compresses bgra frames as
        // bgrx.
        EXPECT_TRUE(file.chunk(frame) == compressPicture(host_, format("bgrx"), video, frame).frame)
            << frame;
    }
}

TEST_F(ExportJob, FormatChangeMidExportKeepsTheStream) {
    fake_host::ExportLoopScript script;
    // Frames 0 and 1 are rendered in bgrx, frames 2 and 3 in xrgb.
    script.switchFrame = 2;
    script.switchFormat = format("xrgb");
    fake_host::setExportLoopScript(script);
    VideoExport video;
    video.renderFormat = format("bgrx");
    video.frames = 4;
    ASSERT_EQ(session_.exportVideo(video), 0);

    const std::vector<std::string> lines = exportLines();
    // The second begin joins the pending pieces of its frame's line.
    EXPECT_EQ(linesStartingWith(lines, "Initializing compressor: ").size(), 1u);
    EXPECT_EQ(linesStartingWith(lines,
                                "v: 2 : [PrPixelFormat_XRGB_4444_8u] : Initializing "
                                "compressor: [PrPixelFormat_XRGB_4444_8u]")
                  .size(),
              1u)
        << exportLog();
    // The second compressor's header matches the one written, so the stream goes on without a
    // mismatch error.
    EXPECT_TRUE(linesStartingWith(lines, "INTERNAL ERROR").empty());
    ExportedFile file(host_.exportFile().bytes);
    ASSERT_TRUE(file.parsed) << file.reader.errorText();
    ASSERT_EQ(file.chunks().size(), 4u);
    for (std::uint32_t frame = 0; frame < 4; ++frame) {
        const PrPixelFormat rendered = frame < 2 ? format("bgrx") : format("xrgb");
        EXPECT_TRUE(file.chunk(frame) == compressPicture(host_, rendered, video, frame).frame)
            << frame;
    }
}

TEST_F(ExportJob, AbortKeepsAReadableFile) {
    fake_host::ExportLoopScript script;
    // The loop aborts at frame 2, so only frames 0 and 1 are written.
    script.abortFrame = 2;
    fake_host::setExportLoopScript(script);
    VideoExport video;
    video.frames = 5;
    EXPECT_EQ(session_.exportVideo(video), premiere::exportReturn_Abort);
    ExportedFile file(host_.exportFile().bytes);
    ASSERT_TRUE(file.parsed) << file.reader.errorText();
    EXPECT_EQ(file.chunks().size(), 2u);
    // The file is closed once even though the export was aborted.
    EXPECT_EQ(host_.exportFile().closes, 1);
}

// Every failure's result, what the host and the user are told, and what is
// written.
TEST(ExportJobFailures, Results) {
    const std::int32_t t8y2 = multiCharConstant("T8Y2");
    const std::int32_t t8y0 = multiCharConstant("T8Y0");
    struct Case {
        const char* name;
        VideoExport video;
        fake_host::ExportLoopScript script;
        // A non-zero open result makes opening the output fail, and a write limit of -1 lets every
        // byte through.
        premiere::HostResult openResult;
        std::int64_t writeLimit;
        std::int32_t result;
        // The text of the export's failure line, and for a resolution error
        // the text the user is shown.
        const char* failure;
        // Whether the output is opened before the failure; the resolution and timing cases fail
        // before it is opened.
        bool opened;
    };
    const auto with = [](std::int32_t subType, std::int32_t width, std::int32_t height,
                         std::int32_t fieldType) {
        VideoExport video;
        video.subType = subType;
        video.width = width;
        video.height = height;
        video.fieldType = fieldType;
        return video;
    };
    const auto timing = [](std::int64_t ticksPerFrame, std::int64_t start) {
        VideoExport video;
        video.ticksPerFrame = ticksPerFrame;
        video.startTime = start;
        return video;
    };
    fake_host::ExportLoopScript failingSeek;
    failingSeek.failSeekAfterLoop = true;
    // A frame the library refuses mid-export: 10-bit RGB into 8-bit RGB.
    fake_host::ExportLoopScript refusedFormat;
    refusedFormat.switchFrame = 1;
    refusedFormat.switchFormat = format("RGB1");
    // The loop keeps delivering frames after the callback fails, which the "codec" case checks.
    refusedFormat.stopOnCallbackFailure = false;
    VideoExport tenBit;
    tenBit.subType = multiCharConstant("T0RG");
    VideoExport backwards = timing(kTicks / 25, 0);
    // A negative frame count puts the end two frames before the start.
    backwards.frames = -2;
    // End minus start overflows 64 bits.
    VideoExport beyondRange = timing(kTicks / 25, 0);
    beyondRange.startTime = std::numeric_limits<std::int64_t>::min() + 1;
    // max - (min + 1) = 2^64 - 2, beyond what a signed 64-bit difference holds.
    beyondRange.endTime = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {"width", with(t8y2, 1921, 32, 0), {}, 0, -1, 20, "Width must be divisible by 2", false},
        {"height", with(t8y0, 64, 1081, 0), {}, 0, -1, 20, "Height must be divisible by 2", false},
        {"fields", with(t8y2, 64, 1081, 1), {}, 0, -1, 20, "Height must be divisible by 2", false},
        {"both",
         with(t8y0, 1921, 1081, 0),
         {},
         0,
         -1,
         20,
         "Width must be divisible by 2\nHeight must be divisible by 2",
         false},
        {"open", VideoExport(), {}, 5, -1, 11, "Failed to open output file object: 5", false},
        {"short write", VideoExport(), {}, 0, 3000, 14, nullptr, true},
        {"header rewrite", VideoExport(), failingSeek, 0, -1, 14, nullptr, true},
        {"codec", VideoExport(), refusedFormat, 0, -1, 19, nullptr, true},
        {"no render format", tenBit, {}, 0, -1, 6, nullptr, true},
        {"no frame duration", timing(0, 0), {}, 0, -1, 6, nullptr, false},
        {"frame longer than a second", timing(kTicks + 1, 0), {}, 0, -1, 6, nullptr, false},
        {"rate beyond 32 bits", timing(1, 0), {}, 0, -1, 6, nullptr, false},
        {"negative range", backwards, {}, 0, -1, 6, nullptr, false},
        {"range beyond 64 bits", beyondRange, {}, 0, -1, 6, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_host::FakeHost host;
        // A new host and session per case, so counts, error events and the file start empty.
        ExportSession session(host, exporter_test::xSDKExport());
        fake_host::setExportLoopScript(c.script);
        host.setExportFileOpenResult(c.openResult);
        host.setExportFileWriteLimit(c.writeLimit);
        EXPECT_EQ(session.exportVideo(c.video), c.result);

        const fake_host::ExportFile file = host.exportFile();
        EXPECT_EQ(file.opens, c.opened ? 1 : 0);
        // Every opened output is closed once, also on failure; an output never opened has no
        // bytes.
        EXPECT_EQ(file.closes, file.opens);
        if (!c.opened) {
            EXPECT_TRUE(file.bytes.empty());
        }
        const std::vector<std::string> lines = exportLines();
        // The failure line is built from the expected result's number and its name.
        const std::string failed = "ERROR or ABORT during export: " + std::to_string(c.result) +
                                   " [" + premiere::GetExportReturnName(c.result) + "]";
        EXPECT_EQ(linesStartingWith(lines, failed).size(), 1u);
        EXPECT_EQ(linesStartingWith(lines, "Export finished in: ").size(), 1u);

        const fake_host::ExportLoopRecord loop = fake_host::exportLoopRecord();
        // Only resolution errors reach the user: one error event of type 3 at the host and one in
        // the loop's record, with the same title and text; "both" shows the two messages joined by
        // a newline.
        if (c.result == 20) {
            const std::u16string title = u"TervolinExporter: Invalid video resolution";
            const std::u16string text = premiere::toUtf16(c.failure);
            ASSERT_EQ(host.errorEvents().size(), 1u);
            EXPECT_EQ(host.errorEvents()[0].type, 3u);
            EXPECT_EQ(host.errorEvents()[0].title, title);
            EXPECT_EQ(host.errorEvents()[0].text, text);
            ASSERT_EQ(loop.events.size(), 1u);
            EXPECT_EQ(loop.events[0].title, title);
            EXPECT_EQ(loop.events[0].text, text);
        } else {
            EXPECT_TRUE(host.errorEvents().empty());
            EXPECT_TRUE(loop.events.empty());
        }
        // Other failures' texts are checked as the start of one log line.
        if (c.failure != nullptr && c.result != 20) {
            EXPECT_EQ(linesStartingWith(lines, c.failure).size(), 1u);
        }
        if (std::string(c.name) == "codec") {
            // The first failure ends every later frame with 99; the loop's
            // result is the export's only through the stored failure.
            ASSERT_EQ(loop.deliveries.size(), 3u);
            EXPECT_EQ(loop.deliveries[0].callbackResult, 0);
            EXPECT_EQ(loop.deliveries[1].callbackResult, 99);
            EXPECT_EQ(loop.deliveries[2].callbackResult, 99);
            EXPECT_EQ(linesStartingWith(lines,
                                        "INTERNAL ERROR: ExportLoopCallback(): "
                                        "m_exportLoopException != null")
                          .size(),
                      1u);
        }
    }
}

// A frame's chunk is written while the next frame is compressed; a failed
// write still ends the export at its own frame: result 14, the frames
// before it logged as written, its line without "write OK", and nothing of
// the frames after it in the log. A middle frame, the last frame (its write
// taken after the host's loop), and the first with audio beside it (taken
// before the second frame's block).
TEST_F(ExportJob, FailedChunkWriteEndsTheExportAtItsFrame) {
    struct Case {
        const char* name;
        std::uint32_t failing;
        bool audio;
    };
    const Case cases[] = {{"middle", 1, false}, {"last", 3, false}, {"before a block", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<fake_host::SequenceAudio> audio;
        if (c.audio) audio.emplace();
        VideoExport video;
        video.frames = 4;
        video.audio = c.audio;
        // One frame per second, so every frame starts a group and has an audio block written
        // before it.
        video.ticksPerFrame = c.audio ? kTicks : kTicks / 25;  // a block every frame
        host_.setExportFileWriteLimit(-1);
        // A full export first gives the chunk offsets, which the second export with the same
        // parameters is expected to repeat.
        ASSERT_EQ(session_.exportVideo(video), 0) << exportLog();
        const ExportedFile written(host_.exportFile().bytes);
        ASSERT_TRUE(written.parsed) << written.reader.errorText();
        // The same export again, the file ending inside the chunk's header.
        host_.setExportFileWriteLimit(written.chunks().at(c.failing).offset - 4);
        ASSERT_EQ(session_.exportVideo(video), premiere::exportReturn_ErrIo) << exportLog();

        const std::vector<std::string> lines = exportLines();
        for (std::uint32_t frame = 0; frame < 4; ++frame) {
            const std::vector<std::string> frameLines =
                linesStartingWith(lines, "v: " + std::to_string(frame) + " : ");
            // No line of any frame after the failing one may appear, neither its render nor its
            // write.
            if (frame > c.failing) {
                EXPECT_TRUE(frameLines.empty()) << exportLog();
                EXPECT_TRUE(linesStartingWith(lines, "f: " + std::to_string(frame)).empty());
                continue;
            }
            ASSERT_EQ(frameLines.size(), 1u) << exportLog();
            const std::string ending = " : write OK";
            // True when the line ends in " : write OK" and has text before it.
            const bool writeOk = frameLines[0].size() > ending.size() &&
                                 frameLines[0].compare(frameLines[0].size() - ending.size(),
                                                       ending.size(), ending) == 0;
            EXPECT_EQ(writeOk, frame < c.failing) << frameLines[0];
        }
        // One block per frame up to the failing one, e.g. failing frame 0 leaves one "a: " line.
        EXPECT_EQ(linesStartingWith(lines, "a: ").size(), c.audio ? c.failing + 1 : 0u);
    }
}

}  // namespace

namespace {

using fake_host::SequenceAudio;

// The bytes of 16-bit stereo sample frames of the fake's sequence.
std::vector<std::uint8_t> stereo16(std::int64_t position, std::int64_t frames) {
    std::vector<std::uint8_t> bytes;
    for (std::int64_t frame = position; frame < position + frames; ++frame) {
        for (std::int32_t channel = 0; channel < 2; ++channel) {
            // Each sample scaled by 2^15 and truncated toward zero, then stored low byte first
            // with the two channels interleaved: 0.5 becomes 16384, bytes 0x00 0x40.
            const auto value =
                static_cast<std::int32_t>(std::ldexp(SequenceAudio::sample(channel, frame), 15));
            bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
        }
    }
    return bytes;
}

// Audio beside the video at 25 fps: a block at the first frame of every
// group of 25 (the last one the rest), written before that frame's video,
// also when the group begins inside a repeated frame.
TEST_F(ExportJob, AudioBlocksFollowTheFrameGroups) {
    SequenceAudio audio;
    fake_host::ExportLoopScript script;
    // Frame 0, then frame 1 held 30 times over frames 1 to 30, so frame 25 starts a group inside a
    // repeat.
    script.repeatCounts = {1, 30};
    fake_host::setExportLoopScript(script);
    VideoExport video;
    video.frames = 60;
    video.audio = true;
    ASSERT_EQ(session_.exportVideo(video), 0) << exportLog();
    // The audio renderer is released once per export.
    EXPECT_EQ(audio.renderersReleased(), 1);

    ExportedFile file(host_.exportFile().bytes);
    ASSERT_TRUE(file.parsed) << file.reader.errorText();
    ASSERT_EQ(file.reader.streams().size(), 2u);
    const std::vector<AviChunkEntry>& frames = file.chunks(0);
    const std::vector<AviChunkEntry>& blocks = file.chunks(1);
    ASSERT_EQ(frames.size(), 60u);
    ASSERT_EQ(blocks.size(), 3u);
    const std::uint32_t groupFrames[] = {0, 25, 50};
    const std::int64_t blockStarts[] = {0, 48000, 96000};
    // 48000 sample frames are one second at the default rate; 60 frames at 25 fps are 2.4 s,
    // leaving 0.4 s = 19200 for the last block.
    const std::int64_t blockFrames[] = {48000, 48000, 19200};  // 2.4 s in all
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t frame = groupFrames[i];
        // Each block lies after the previous frame's chunk and before its group's first frame.
        EXPECT_LT(blocks[i].offset, frames[frame].offset);
        if (frame > 0) {
            EXPECT_GT(blocks[i].offset, frames[frame - 1].offset);
        }
        EXPECT_FALSE(blocks[i].keyframe);
        EXPECT_TRUE(file.chunk(i, 1) == stereo16(blockStarts[i], blockFrames[i]));
    }
    EXPECT_EQ(linesStartingWith(exportLines(), "a: ").size(), 3u);
}

TEST_F(ExportJob, AudioFailures) {
    VideoExport video;
    video.frames = 60;
    video.audio = true;
    {
        // A failed render ends the export with the host's result.
        SequenceAudio audio;
        audio.failGetAudio(2, 17);
        // The export returns 17, the result given to failGetAudio.
        EXPECT_EQ(session_.exportVideo(video), 17);
        EXPECT_EQ(audio.renderersReleased(), 1);
    }
    // A sample type outside the table fails an export with audio at once
    // (the entry point's guard), and is never read for one without.
    video.sampleType = 2;
    EXPECT_EQ(session_.exportVideo(video), 99);
    video.audio = false;
    EXPECT_EQ(session_.exportVideo(video), 0);
}

std::vector<std::string> textLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(ExportJob, PerExportLog) {
    plugin_test::TempFolder folder;
    const std::string output = folder.file("movie.avi");
    const std::string logPath = output + ".log";
    fake_host::FakeHost::PlatformPath path;
    path.text = premiere::toUtf16(output);
    host_.setExportFilePath(path);
    VideoExport video;
    // Off: no file, and the source is not read.
    ASSERT_EQ(session_.exportVideo(video), 0);
    // With the log off no file is created next to the output.
    EXPECT_FALSE(std::ifstream(logPath).good());
    EXPECT_EQ(host_.sourcePropertyReads(), 0);

    // On: the header, then the export's lines; every export starts anew.
    video.exportLog = true;
    // Two rounds, each expected to hold exactly one "Exporting...", show that each export restarts
    // the log instead of appending to it.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(session_.exportVideo(video), 0);
        const std::vector<std::string> lines = textLines(logPath);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "General");
        EXPECT_EQ(linesStartingWith(lines, "Exporting...").size(), 1u);
        EXPECT_EQ(
            linesStartingWith(lines, "v: 2 : [PrPixelFormat_BGRX_4444_8u] : Compressed: ").size(),
            1u);
        EXPECT_EQ(linesStartingWith(lines, "Export finished in: ").size(), 1u);
        EXPECT_NE(lines.back().find("result: 0 [exportReturn_ErrNone]"), std::string::npos);
    }
    EXPECT_GT(host_.sourcePropertyReads(), 0);
    // No host memory blocks are left held after the exports.
    EXPECT_EQ(host_.liveBlocks(), 0u);

    // A failed export ends its log with the failure between dashes.
    host_.setExportFileWriteLimit(3000);
    ASSERT_EQ(session_.exportVideo(video), premiere::exportReturn_ErrIo);
    const std::vector<std::string> lines = textLines(logPath);
    ASSERT_GE(lines.size(), 5u);
    // The last five lines: dashes, the failure line, a non-empty line, dashes, and the finish line
    // with the result.
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail[0], std::string(20, '-'));
    EXPECT_EQ(tail[1], "ERROR or ABORT during export: 14 [exportReturn_ErrIo]");
    EXPECT_FALSE(tail[2].empty());
    EXPECT_EQ(tail[3], std::string(20, '-'));
    EXPECT_EQ(tail[4].rfind("Export finished in: ", 0), 0u);
    EXPECT_NE(tail[4].find("result: 14 [exportReturn_ErrIo]"), std::string::npos);
}

}  // namespace
