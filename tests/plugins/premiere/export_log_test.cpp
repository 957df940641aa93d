// The per-export log over the fake host: its file beside the output, the
// header read from the host's source, and the lines it shares with the
// plug-in log.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "exporter/export_log.h"
#include "fake_host/export_info.h"
#include "fake_host/fake_host.h"
#include "log_fixture.h"
#include "plugins/common/support/temp_folder.h"
#include "support/suite_holder.h"

namespace {

using fake_host::ExportSource;
using fake_host::FakeHost;
using premiere::pixelFormatCode;

// One second in host ticks; every time in the expected texts is a multiple or fraction of it, e.g.
// startTime 1 s prints as 254016000000.
constexpr std::int64_t kTicksPerSecond = FakeHost::kTicksPerSecond;
constexpr std::uint32_t kPluginID = 42;

// Read in text mode: the log is a text file, with the platform's line ends.
std::string fileText(const std::filesystem::path& file) {
    // In text mode the platform's line ends come back as "\n", so the expected strings below can
    // use "\n" on every platform; a file that was never created yields an empty string.
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ExportLogTest : public premiere_test::LogTest {
protected:
    // By default the host reports the output path with no length override and with neither the
    // length query nor the text query failing, so open succeeds unless a test sets another path.
    ExportLogTest() { host_.setExportFilePath({output_.u16string(), {}, false, false}); }

    // The header reads the source through the info suite (counted by sourcePropertyReads) and must
    // give every block it gets back through the memory suite (checked by liveBlocks).
    void writeHeader(premiere::ExportLog& log, const premiere::ExportLogHeader& header) {
        log.writeHeader(header, *info_.get(), *memory_.get(), kPluginID);
    }

    // The log beside the output, opened, given `header` and closed.
    std::string headerText(const premiere::ExportLogHeader& header) {
        premiere::ExportLog log;
        log.open(*files_.get(), FakeHost::kExportFileObject);
        EXPECT_TRUE(log.isOpen());
        writeHeader(log, header);
        // Closing before reading makes the file hold everything the header wrote.
        log.close();
        return fileText(logPath());
    }

    // The suffix is appended to the whole name, so "Schnitt Ä.avi" gives "Schnitt Ä.avi.log" and
    // the ".avi" is kept.
    std::filesystem::path logPath() const {
        std::filesystem::path path = output_;
        return path += ".log";
    }

    // Members are built in declaration order: output_ needs folder_, and the suites need host_, so
    // these lines must keep this order.
    plugin_test::TempFolder folder_;
    // The non-ASCII letter checks that the UTF-16 path the host reports reaches the file system
    // unchanged.
    std::filesystem::path output_ =
        folder_.path() / std::filesystem::u8path(u8"Schnitt \u00c4.avi");
    ExportSource source_;
    FakeHost host_;
    premiere::HostSuite<premiere::ExportFileSuite> files_{host_.basicSuite()};
    premiere::HostSuite<premiere::ExportInfoSuite> info_{host_.basicSuite()};
    premiere::HostSuite<premiere::MemoryManagerSuite> memory_{host_.basicSuite()};
};

// Block 1 for a 2 s export, then blocks 2 to 4 for describedSource().
const char* const kGeneral =
    "General\n"
    "=======\n"
    "startTime:            254016000000\n"
    "endTime:              762048000000\n"
    "maximumRenderQuality: 1\n"
    "exportDuration:       508032000000\n"
    "ticksPerSecond:       254016000000\n"
    "\n";
const char* const kDescribedSource =
    "Source\n"
    "======\n"
    "RenderAsPreview          : 1\n"
    "SequenceGUID             : 5f1c2f9e-3b7a-4c1d-9e8f-0a1b2c3d4e5f\n"
    "SessionFilePath          : C:\\Projekte\\Schnitt \xc3\x84.prproj\n"
    "\n"
    "SourceHasVideo           : 1\n"
    "VideoDuration            : 2540160000000\n"
    "VideoWidth               : 1920\n"
    "VideoHeight              : 1080\n"
    "VideoFrameRate           : 8475667200\n"
    "PixelAspectNumerator     : 10\n"
    "PixelAspectDenominator   : 11\n"
    "VideoFieldType           : 1\n"
    "VideoPosterFrameTickTime : 254016000000\n"
    "UsePreviewFiles          : 1\n"
    "SourceTimecode.mTimecodeTicks                  : 914457600000000\n"
    "SourceTimecode.mTicksPerFrame                  : 8475667200\n"
    "SourceTimecode.mTimecodeStartPrefersDropFrame  : 1\n"
    "SourcePixelFormat.mPixelFormatArrayCount       : 2\n"
    "SourcePixelFormat.mPixelFormatArray[0]         : PrPixelFormat_BGRA_4444_8u [bgra]\n"
    "SourcePixelFormat.mPixelFormatArray[1]         : PrPixelFormat_VUYA_4444_8u_709 [VUYA]\n"
    "SourcePixelFormat.mPixelCustomFormatArrayCount : 1\n"
    "SourcePixelFormat.mPixelCustomFormatArray[0]   : ???? [Tv01]\n"
    "\n"
    "SourceHasAudio           : 0\n"
    "AudioDuration            : 2540160000000\n"
    "AudioSampleRate          : 44100\n"
    "AudioChannelsType        : 3\n"
    "NumAudioChannels         : 6\n"
    "\n";

// Fields not set here keep ExportSource's defaults, which the expected text shows as 10 s of
// 1920×1080 video with SourceHasVideo 1.
ExportSource describedSource() {
    ExportSource source;
    source.hasAudio = false;
    source.videoFrameRate = kTicksPerSecond * 1001 / 30000;
    source.aspectNumerator = 10;
    source.aspectDenominator = 11;
    source.videoFieldType = 1;
    source.audioChannelsType = 3;
    source.audioSampleRate = 44100;
    source.renderAsPreview = true;
    source.sessionFilePath = u"C:\\Projekte\\Schnitt \u00c4.prproj";
    source.posterFrameTime = kTicksPerSecond;
    source.timecode = {kTicksPerSecond * 3600, kTicksPerSecond * 1001 / 30000, 1};
    source.usePreviewFiles = true;
    source.numAudioChannels = 6;
    // Each code is built from four characters; the log prints the format's name with these
    // characters in brackets.
    source.pixelFormats = {pixelFormatCode("bgra"), pixelFormatCode("VUYA")};
    source.customFormats = {pixelFormatCode("Tv01")};
    return source;
}

// Exports from 1 s to 3 s, so exportDuration is 2 s, 508032000000 ticks; the Video and Audio flags
// stay off unless a test sets them.
premiere::ExportLogHeader generalHeader() {
    premiere::ExportLogHeader header;
    header.startTime = kTicksPerSecond;
    header.endTime = 3 * kTicksPerSecond;
    header.maximumRenderQuality = 1;
    header.exportDuration = 2 * kTicksPerSecond;
    header.ticksPerSecond = kTicksPerSecond;
    return header;
}

TEST_F(ExportLogTest, HeaderDescribesTheExportAndFreesTheHostBlocks) {
    source_ = describedSource();
    setExportSource(host_, source_);
    // The Video and Audio blocks are derived from these values: videoExportDuration 500064364800
    // is numFrames 59 × ticksPerFrame 8475667200 rather than exportDuration, ticksPerSample is
    // 254016000000 / 48000 = 5292000, colorSpace 2 prints as BT709 and sampleType 3 as the 16-bit
    // integer type.
    premiere::ExportLogHeader header = generalHeader();
    header.exportVideo = true;
    header.ticksPerFrame = kTicksPerSecond * 1001 / 30000;
    header.numFrames = 59;
    header.renderPixelFormats = {pixelFormatCode("bgra"), pixelFormatCode("bgrx")};
    header.colorSpace = 2;
    header.subType = premiere::multiCharConstant("T8RG");
    header.width = 1920;
    header.height = 1080;
    header.fieldType = 1;
    header.aspectNumerator = 10;
    header.aspectDenominator = 11;
    header.exportAudio = true;
    header.ticksPerSample = kTicksPerSecond / 48000;
    header.numSampleFrames = 96000;
    header.sampleRate = 48000;
    header.channelType = 2;
    header.channelCount = 2;
    header.sampleType = 3;

    EXPECT_EQ(headerText(header),
              std::string(kGeneral) + kDescribedSource +
                  "Video\n"
                  "=====\n"
                  "exportInfoP->exportVideo: 1\n"
                  "ticksPerFrame:         8475667200\n"
                  "numFrames:             59\n"
                  "videoExportDuration:   500064364800\n"
                  "RenderPixelFormats:    2\n"
                  "RenderPixelFormats[0]: PrPixelFormat_BGRA_4444_8u [bgra]\n"
                  "RenderPixelFormats[1]: PrPixelFormat_BGRX_4444_8u [bgrx]\n"
                  "ColorSpace:            BT709\n"
                  "ADBEVideoCodec:        T8RG\n"
                  "ADBEVideoWidth:        1920\n"
                  "ADBEVideoHeight:       1080\n"
                  "ADBEVideoFPS:          8475667200 ticks/frame, 29.97 (30000/1001) fps\n"
                  "ADBEVideoFieldType:    1\n"
                  "ADBEVideoAspect:       10:11\n"
                  "\n"
                  "Audio\n"
                  "=====\n"
                  "exportInfoP->exportAudio: 1\n"
                  "ticksPerSample:         5292000\n"
                  "numSampleFrames:        96000\n"
                  "ADBEAudioRatePerSecond: 48000\n"
                  "ADBEAudioNumChannels:   2 (1: mono, 2: stereo, 3: 5.1)\n"
                  "numAudioChannels:       2\n"
                  "ADBEAudioSampleType:    kPrAudioSampleType_16BitInt\n"
                  "\n");
    // One read per property: 15 in the video part, with timecode and pixel format as one record
    // each, plus 5 audio properties make 20.
    EXPECT_EQ(host_.sourcePropertyReads(), 20);
    // Every block handed out for the GUID, path, timecode and pixel-format record was given back.
    EXPECT_EQ(host_.liveBlocks(), 0u);
}

// A host that gives no GUID, session path or timecode (null pointers), a
// pixel-format record without its arrays, or no property at all: empty
// texts and zeros, and nothing handed back that the host did not hand out.
TEST_F(ExportLogTest, MissingAndNullPropertiesReadAsEmpty) {
    // A zeroed value stands for a property whose pointer is null.
    premiere::SourcePropertyValue null{};
    for (const std::int32_t key : {premiere::kSourceSequenceGUID, premiere::kSourceSessionFilePath,
                                   premiere::kSourceTimecode, premiere::kSourcePixelFormat})
        host_.setSourceProperty(key, null);
    // No export source is set in this test, so every other property is absent and reads as 0.
    const std::string empty =
        "Source\n"
        "======\n"
        "RenderAsPreview          : 0\n"
        "SequenceGUID             : \n"
        "SessionFilePath          : \n"
        "\n"
        "SourceHasVideo           : 0\n"
        "VideoDuration            : 0\n"
        "VideoWidth               : 0\n"
        "VideoHeight              : 0\n"
        "VideoFrameRate           : 0\n"
        "PixelAspectNumerator     : 0\n"
        "PixelAspectDenominator   : 0\n"
        "VideoFieldType           : 0\n"
        "VideoPosterFrameTickTime : 0\n"
        "UsePreviewFiles          : 0\n"
        "SourceTimecode.mTimecodeTicks                  : 0\n"
        "SourceTimecode.mTicksPerFrame                  : 0\n"
        "SourceTimecode.mTimecodeStartPrefersDropFrame  : 0\n";
    // With exportVideo and exportAudio off, each of those sections shows only its flag line.
    const std::string tail =
        "\n"
        "SourceHasAudio           : 0\n"
        "AudioDuration            : 0\n"
        "AudioSampleRate          : 0\n"
        "AudioChannelsType        : 0\n"
        "NumAudioChannels         : 0\n"
        "\n"
        "Video\n"
        "=====\n"
        "exportInfoP->exportVideo: 0\n"
        "\n"
        "Audio\n"
        "=====\n"
        "exportInfoP->exportAudio: 0\n"
        "\n";
    // A null pixel-format record reads as two zero counts and no entries.
    EXPECT_EQ(headerText(generalHeader()),
              kGeneral + empty +
                  "SourcePixelFormat.mPixelFormatArrayCount       : 0\n"
                  "SourcePixelFormat.mPixelCustomFormatArrayCount : 0\n" +
                  tail);

    // Counts without arrays: the counts, no entries.
    host_.setSourceBlock(premiere::kSourcePixelFormat, sizeof(premiere::SourcePixelFormatRecord),
                         [](char* block) {
                             const premiere::SourcePixelFormatRecord record{nullptr, 3, nullptr, 2};
                             std::memcpy(block, &record, sizeof record);
                         });
    EXPECT_EQ(headerText(generalHeader()),
              kGeneral + empty +
                  "SourcePixelFormat.mPixelFormatArrayCount       : 3\n"
                  "SourcePixelFormat.mPixelCustomFormatArrayCount : 2\n" +
                  tail);
    // Covers both halves: the host's own block was freed, and no null value was handed back to be
    // freed.
    EXPECT_EQ(host_.liveBlocks(), 0u);
}

// Without a file nothing is read from the host and nothing is created: a
// log never opened (the user left it off) and every way opening can fail.
TEST_F(ExportLogTest, WithoutAFileTheHeaderReadsNothing) {
    source_ = describedSource();
    setExportSource(host_, source_);
    const std::u16string path = output_.u16string();
    // Its parent folder does not exist, so the log file cannot be created there.
    const std::u16string missingFolder = (folder_.path() / "missing" / "out.avi").u16string();
    // A reported length of this size must be refused rather than used to size the path.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        bool open;
        FakeHost::PlatformPath path;
    };
    // Each PlatformPath holds the path, an optional reported length and whether the length query
    // or the text query fails.
    const Case cases[] = {
        {"never opened", false, {path, {}, false, false}},
        {"length query fails", true, {path, {}, true, false}},
        {"text query fails", true, {path, {}, false, true}},
        {"negative length", true, {path, -1, false, false}},
        {"zero length", true, {path, 0, false, false}},
        {"absurd length", true, {path, kMax, false, false}},
        {"folder missing", true, {missingFolder, {}, false, false}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        host_.setExportFilePath(test.path);
        premiere::ExportLog log;
        // "never opened" skips open entirely; every other case opens and must still end up closed.
        if (test.open) log.open(*files_.get(), FakeHost::kExportFileObject);
        EXPECT_FALSE(log.isOpen());
        // Writing the header and a line to a closed log must read no property and create no file.
        writeHeader(log, generalHeader());
        log.line("Exporting...");
        // The read count adds up over the cases, so zero here means no case has read anything so
        // far.
        EXPECT_EQ(host_.sourcePropertyReads(), 0);
        // Holds only if no log file was created and the missing folder was not made either.
        EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
    }
}

// The host writes the path without a terminator, and may report more units
// than it writes; each export starts the file anew.
TEST_F(ExportLogTest, FileIsTheOutputPathWithLogAppendedAndStartsAnew) {
    {
        // A stale log longer than the new one: if opening appended or only overwrote from the
        // start, its tail would survive.
        std::ofstream stale(logPath());
        stale << "an earlier export's lines, longer than this one's\n";
    }
    // Two passes, once with no reported length and once with 4096 units, more than the path has;
    // each pass opens the same file again.
    for (const std::optional<std::int32_t> reported :
         {std::optional<std::int32_t>(), std::optional<std::int32_t>(4096)}) {
        host_.setExportFilePath({output_.u16string(), reported, false, false});
        // The log is never closed explicitly; leaving scope must still put the line in the file,
        // as the final check reads it.
        premiere::ExportLog log;
        log.open(*files_.get(), FakeHost::kExportFileObject);
        EXPECT_TRUE(log.isOpen());
        log.line("Exporting...");
    }
    // Only the second pass's line remains, so each open truncated the file.
    EXPECT_EQ(fileText(logPath()), "Exporting...\n");
}

// The file gets the same lines whether the plug-in log is on or off; the
// plug-in log gets pieces and their line as one line, and lines after the
// file is closed.
class ExportLogLinesTest : public ExportLogTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExportLogLinesTest, PiecesAndLinesReachBothLogs) {
    const bool pluginLogOn = GetParam();
    const premiere::ExportFileSuite& files = *files_.get();  // its log line comes first
    // The file's contents are checked below with the same text for both settings.
    premiere::PremiereLog::settings().enabled = pluginLogOn;
    premiere::ExportLog log;
    log.open(files, FakeHost::kExportFileObject);
    log.line("Exporting...");
    // Pieces are held as pending text until a line completes them.
    log.piece("v: 0 : ");
    log.piece("[PrPixelFormat_BGRA_4444_8u] : ");
    EXPECT_TRUE(log.hasPending());
    // The line joins the pending pieces into one line and clears the pending text.
    log.line("Initializing compressor");
    EXPECT_FALSE(log.hasPending());
    // A piece left pending at close is written to the file without a line end.
    log.piece("v: 1 : ");
    log.close();
    // After close this reaches only the plug-in log, joined to the piece still pending there: "v:
    // 1 : NULL (repeat)".
    log.line("NULL (repeat)");
    // Closing the plug-in log writes its "Log closed" line.
    premiere::PremiereLog::close();

    EXPECT_EQ(fileText(logPath()),
              "Exporting...\n"
              "v: 0 : [PrPixelFormat_BGRA_4444_8u] : Initializing compressor\n"
              "v: 1 : ");
    // With the plug-in log off, its folder must not even be created.
    if (!pluginLogOn) {
        EXPECT_FALSE(std::filesystem::exists(logFolder()));
        return;
    }
    // The plug-in log's texts behind "Log opened" and "Application: ...".
    std::vector<std::string> texts;
    for (const std::string& line : lines(logFile(0))) {
        // Each plug-in log line carries two bracketed prefixes; the text starts after the second
        // "] ".
        const std::size_t text = line.find("] ", line.find("] ") + 2);
        texts.push_back(line.substr(text + 2));
    }
    // Without this check the erase below would run past the end.
    ASSERT_GE(texts.size(), 2u);
    texts.erase(texts.begin(), texts.begin() + 2);
    const std::vector<std::string> expected = {
        "Exporting...", "v: 0 : [PrPixelFormat_BGRA_4444_8u] : Initializing compressor",
        "v: 1 : NULL (repeat)", "Log closed"};
    EXPECT_EQ(texts, expected);
}

// Names the two instances "On" and "Off" after the plug-in log setting.
INSTANTIATE_TEST_SUITE_P(PluginLog, ExportLogLinesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "On" : "Off";
                         });

}  // namespace
