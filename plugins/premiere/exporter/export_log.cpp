/*
 * Keeps the job's log lines and, on request, a text file beside the output. piece() and line()
 * build up a line in pending_: the plug-in log gets each finished line whole, while the file gets
 * every piece as soon as it arrives, flushed each time. open() asks the host for the output's
 * platform path in two calls and adds ".log" to it. writeHeader() writes one block describing the
 * export settings, the host's source properties, video and audio, and returns straight away when
 * no file is open. Host memory blocks read for the source are given back through HostBlock when
 * the header is done.
 */
#include "exporter/export_log.h"

#include <tervolin.h>

#include <cstring>
#include <locale>
#include <numeric>
#include <sstream>

#include "platform/log_calls.h"
#include "riff/fourcc.h"
#include "support/name_tables.h"
#include "support/premiere_log.h"
#include "support/texts.h"

namespace premiere {

namespace {

// The longest path Windows opens (an extended-length path); a longer
// length from the host is not a path.
constexpr std::int32_t kMaxPathUnits = 32767;

// "PrPixelFormat_BGRA_4444_8u [bgra]": the SDK name and the code's bytes
// in memory order.
std::string pixelFormatEntry(PrPixelFormat format) {
    // For example, the SDK name followed by the four code bytes in brackets, read in memory order,
    // as in the sample above.
    return std::string(GetPixelFormatName(format)) + " [" +
           fourccToString(static_cast<std::uint32_t>(format)) + "]";
}

// A block the host handed out, given back through the Memory Manager Suite
// when the guard goes; a null block is nothing to give back.
class HostBlock {
public:
    // Takes ownership of the block: it is freed through the suite exactly once, when the guard
    // goes, and copying is deleted so it cannot be freed twice.
    HostBlock(const MemoryManagerSuite& memory, void* block) : memory_(memory), block_(block) {}
    ~HostBlock() {
        if (block_ != nullptr) memory_.freePointer(block_);
    }
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;

    // The block may be null; callers check before copying from it.
    const void* get() const { return block_; }

private:
    const MemoryManagerSuite& memory_;
    void* block_;
};

// The source's properties, read in the order the host expects them. A
// property the host does not give reads as zero (a null block).
struct SourceProperties {
    SourceProperties(const ExportInfoSuite& info, std::uint32_t exporterPluginID) {
        // A failed read returns a value-initialized property, so every field below falls back to
        // zero, false or null.
        const auto read = [&](std::int32_t key) {
            SourcePropertyValue value{};
            if (info.getSourceProperty(exporterPluginID, key, &value) != kHostOk) value = {};
            return value;
        };
        hasVideo = read(kSourceHasVideo).intValue != 0;
        hasAudio = read(kSourceHasAudio).intValue != 0;
        videoWidth = read(kSourceVideoWidth).intValue;
        videoHeight = read(kSourceVideoHeight).intValue;
        videoFrameRate = read(kSourceVideoFrameRate).timeValue;
        aspectNumerator = read(kSourcePixelAspectNumerator).intValue;
        aspectDenominator = read(kSourcePixelAspectDenominator).intValue;
        videoFieldType = read(kSourceVideoFieldType).intValue;
        audioChannelsType = read(kSourceAudioChannelsType).intValue;
        audioSampleRate = read(kSourceAudioSampleRate).floatValue;
        videoDuration = read(kSourceVideoDuration).timeValue;
        audioDuration = read(kSourceAudioDuration).timeValue;
        renderAsPreview = read(kSourceRenderAsPreview).intValue != 0;
        // Unlike the three blocks marked below, this pointer is not handed to a HostBlock.
        sequenceGUID = static_cast<const char*>(read(kSourceSequenceGUID).pointerValue);
        sessionFilePath = read(kSourceSessionFilePath).pointerValue;
        posterFrameTime = read(kSourceVideoPosterFrameTickTime).timeValue;
        timecode = read(kSourceTimecode).pointerValue;
        usePreviewFiles = read(kSourceUsePreviewFiles).intValue != 0;
        numAudioChannels = read(kSourceNumAudioChannels).intValue;
        pixelFormat = read(kSourcePixelFormat).pointerValue;
    }

    bool hasVideo, hasAudio;
    std::int32_t videoWidth, videoHeight;
    std::int64_t videoFrameRate;
    std::int32_t aspectNumerator, aspectDenominator, videoFieldType, audioChannelsType;
    double audioSampleRate;
    std::int64_t videoDuration, audioDuration;
    bool renderAsPreview;
    const char* sequenceGUID;
    void* sessionFilePath;  // host block
    std::int64_t posterFrameTime;
    void* timecode;  // host block
    bool usePreviewFiles;
    std::int32_t numAudioChannels;
    void* pixelFormat;  // host block
};

// Appends "<label>[i]<padding>: <entry>" lines for a host array; a null
// array with a count lists nothing.
void appendFormatList(std::ostringstream& out, const char* label, const char* padding,
                      const PrPixelFormat* formats, std::int32_t count) {
    // A null array or a count of zero or less lists nothing, regardless of what the count says.
    for (std::int32_t i = 0; formats != nullptr && i < count; ++i) {
        PrPixelFormat format;
        // Each element is copied out before it is formatted.
        std::memcpy(&format, formats + i, sizeof format);
        out << label << '[' << i << ']' << padding << ": " << pixelFormatEntry(format) << '\n';
    }
}

// The three source blocks; the host blocks are given back at their end.
void appendSource(std::ostringstream& out, const ExportInfoSuite& info,
                  const MemoryManagerSuite& memory, std::uint32_t exporterPluginID) {
    const SourceProperties source(info, exporterPluginID);
    // The guards are made right after the properties are read, so every host block is given back
    // even if formatting below throws.
    const HostBlock sessionFilePath(memory, source.sessionFilePath);
    const HostBlock timecodeBlock(memory, source.timecode);
    const HostBlock pixelFormatBlock(memory, source.pixelFormat);

    // The session path is UTF-16 text; a missing path prints an empty value.
    const auto* path = static_cast<const char16_t*>(sessionFilePath.get());
    out << "Source\n"
           "======\n"
        << "RenderAsPreview          : " << source.renderAsPreview << '\n'
        << "SequenceGUID             : " << (source.sequenceGUID ? source.sequenceGUID : "") << '\n'
        << "SessionFilePath          : " << (path ? toUtf8(path) : std::string()) << '\n'
        << '\n';

    // A missing block leaves the zero-initialized record, so its fields print as zero.
    SourceTimecodeRecord timecode{};
    if (timecodeBlock.get() != nullptr)
        std::memcpy(&timecode, timecodeBlock.get(), sizeof timecode);
    SourcePixelFormatRecord formats{};
    if (pixelFormatBlock.get() != nullptr)
        std::memcpy(&formats, pixelFormatBlock.get(), sizeof formats);
    out << "SourceHasVideo           : " << source.hasVideo << '\n'
        << "VideoDuration            : " << source.videoDuration << '\n'
        << "VideoWidth               : " << source.videoWidth << '\n'
        << "VideoHeight              : " << source.videoHeight << '\n'
        << "VideoFrameRate           : " << source.videoFrameRate << '\n'
        << "PixelAspectNumerator     : " << source.aspectNumerator << '\n'
        << "PixelAspectDenominator   : " << source.aspectDenominator << '\n'
        << "VideoFieldType           : " << source.videoFieldType << '\n'
        << "VideoPosterFrameTickTime : " << source.posterFrameTime << '\n'
        << "UsePreviewFiles          : " << source.usePreviewFiles << '\n'
        << "SourceTimecode.mTimecodeTicks                  : " << timecode.timecodeTicks << '\n'
        << "SourceTimecode.mTicksPerFrame                  : " << timecode.ticksPerFrame << '\n'
        << "SourceTimecode.mTimecodeStartPrefersDropFrame  : "
        << (timecode.startPrefersDropFrame != 0) << '\n'
        << "SourcePixelFormat.mPixelFormatArrayCount       : " << formats.pixelFormatCount << '\n';
    // The array pointers and counts come from the copied record, so a missing block lists no
    // entries.
    appendFormatList(out, "SourcePixelFormat.mPixelFormatArray", "         ", formats.pixelFormats,
                     formats.pixelFormatCount);
    out << "SourcePixelFormat.mPixelCustomFormatArrayCount : " << formats.customFormatCount << '\n';
    appendFormatList(out, "SourcePixelFormat.mPixelCustomFormatArray", "   ", formats.customFormats,
                     formats.customFormatCount);
    out << '\n';

    out << "SourceHasAudio           : " << source.hasAudio << '\n'
        << "AudioDuration            : " << source.audioDuration << '\n'
        << "AudioSampleRate          : " << source.audioSampleRate << '\n'
        << "AudioChannelsType        : " << source.audioChannelsType << '\n'
        << "NumAudioChannels         : " << source.numAudioChannels << '\n'
        << '\n';
}

// "1001 ticks/frame, 29.97 (30000/1001) fps". Only positive ticks are
// reduced; nothing here divides by zero.
void appendFrameRate(std::ostringstream& out, std::int64_t ticksPerSecond,
                     std::int64_t ticksPerFrame) {
    // For 30000 ticks per second and 1001 per frame: 29.97 fps and a divisor of 1, giving
    // "(30000/1001)". For 600 and 20: 30 fps and a divisor of 20, giving "(30/1)".
    const double framesPerSecond =
        ticksPerFrame != 0 ? double(ticksPerSecond) / double(ticksPerFrame) : 0.0;
    // With zero or negative ticks the divisor stays 1, so the raw values are printed and nothing
    // divides by zero.
    const std::int64_t divisor =
        ticksPerSecond > 0 && ticksPerFrame > 0 ? std::gcd(ticksPerSecond, ticksPerFrame) : 1;
    out << ticksPerFrame << " ticks/frame, " << framesPerSecond << " (" << ticksPerSecond / divisor
        << '/' << ticksPerFrame / divisor << ") fps";
}

void appendVideo(std::ostringstream& out, const ExportLogHeader& header) {
    out << "Video\n"
           "=====\n"
        << "exportInfoP->exportVideo: " << header.exportVideo << '\n';
    // The video details are written only when the host exports video; otherwise just the flag
    // appears.
    if (header.exportVideo) {
        // Wraps rather than overflows on absurd host values.
        const auto duration =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(header.numFrames) *
                                      static_cast<std::uint64_t>(header.ticksPerFrame));
        out << "ticksPerFrame:         " << header.ticksPerFrame << '\n'
            << "numFrames:             " << header.numFrames << '\n'
            << "videoExportDuration:   " << duration << '\n'
            << "RenderPixelFormats:    " << header.renderPixelFormats.size() << '\n';
        for (std::size_t i = 0; i < header.renderPixelFormats.size(); ++i)
            out << "RenderPixelFormats[" << i
                << "]: " << pixelFormatEntry(header.renderPixelFormats[i]) << '\n';
        out << "ColorSpace:            " << tervolin_get_string(3, header.colorSpace) << '\n'
            << "ADBEVideoCodec:        " << multiCharText(header.subType) << '\n'
            << "ADBEVideoWidth:        " << header.width << '\n'
            << "ADBEVideoHeight:       " << header.height << '\n'
            << "ADBEVideoFPS:          ";
        appendFrameRate(out, header.ticksPerSecond, header.ticksPerFrame);
        out << '\n'
            << "ADBEVideoFieldType:    " << header.fieldType << '\n'
            << "ADBEVideoAspect:       " << header.aspectNumerator << ':'
            << header.aspectDenominator << '\n';
    }
    out << '\n';
}

void appendAudio(std::ostringstream& out, const ExportLogHeader& header) {
    out << "Audio\n"
           "=====\n"
        << "exportInfoP->exportAudio: " << header.exportAudio << '\n';
    // The audio details are written only when the job has audio.
    if (header.exportAudio) {
        out << "ticksPerSample:         " << header.ticksPerSample << '\n'
            << "numSampleFrames:        " << header.numSampleFrames << '\n'
            << "ADBEAudioRatePerSecond: " << header.sampleRate << '\n'
            << "ADBEAudioNumChannels:   " << header.channelType << " (1: mono, 2: stereo, 3: 5.1)\n"
            << "numAudioChannels:       " << header.channelCount << '\n'
            << "ADBEAudioSampleType:    " << GetAudioSampleTypeName(header.sampleType) << '\n';
    }
    out << '\n';
}

}  // namespace

ExportLog::ExportLog() = default;

ExportLog::~ExportLog() = default;

void ExportLog::piece(const std::string& text) {
    // The piece reaches the file immediately; the plug-in log receives it only as part of the
    // completed line.
    pending_ += text;
    writeToFile(text);
}

void ExportLog::line(const std::string& text) {
    pending_ += text;
    // Passed as an argument to "%s", so any % characters in the text are printed as they are.
    PremiereLog::print("%s", pending_.c_str());
    pending_.clear();
    // The file receives only the last text and a newline here; earlier pieces of the line were
    // already written by piece().
    writeToFile(text + '\n');
}

bool ExportLog::hasPending() const {
    return !pending_.empty();
}

void ExportLog::open(const ExportFileSuite& files, ExportFileObject file) {
    // Reopening always drops the previous file first, and every early return below leaves the log
    // closed.
    close();
    std::int32_t length = 0;
    // The first call, with a null buffer, only asks for the path length.
    if (files.platformPath(file, &length, nullptr) != kHostOk) return;
    // A length of zero or less, or one above kMaxPathUnits, is not taken as a path.
    if (length <= 0 || length > kMaxPathUnits) return;
    // One unit more than the host fills, all zero: the host need not
    // terminate the text.
    std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
    std::int32_t capacity = length;
    if (files.platformPath(file, &capacity, buffer.data()) != kHostOk) return;
    // The string ends at the first zero, so a shorter path than announced is still read correctly.
    const std::u16string path(buffer.data());
    if (path.empty()) return;
    // Creates the file next to the output by adding ".log" to its path; if it cannot be opened,
    // file_ stays null and every write is skipped.
    file_.reset(platform::openFileStream(path + u".log", "w"));
}

bool ExportLog::isOpen() const {
    return file_ != nullptr;
}

void ExportLog::writeHeader(const ExportLogHeader& header, const ExportInfoSuite& info,
                            const MemoryManagerSuite& memory, std::uint32_t exporterPluginID) {
    if (!file_) return;
    std::ostringstream out;
    // The classic locale prints numbers without digit grouping, so 1000000 appears as is, whatever
    // the user's locale.
    out.imbue(std::locale::classic());
    out << "General\n"
           "=======\n"
        << "startTime:            " << header.startTime << '\n'
        << "endTime:              " << header.endTime << '\n'
        << "maximumRenderQuality: " << header.maximumRenderQuality << '\n'
        << "exportDuration:       " << header.exportDuration << '\n'
        << "ticksPerSecond:       " << header.ticksPerSecond << '\n'
        << '\n';
    appendSource(out, info, memory, exporterPluginID);
    appendVideo(out, header);
    appendAudio(out, header);
    // The whole header is built in memory and written with a single call.
    writeToFile(out.str());
}

void ExportLog::close() {
    // After this, writeToFile and writeHeader do nothing; line() still prints to the plug-in log.
    file_.reset();
}

void ExportLog::writeToFile(const std::string& text) {
    if (!file_) return;
    std::fwrite(text.data(), 1, text.size(), file_.get());
    // Flushed on every write, so the file holds each line up to the moment the export stops, even
    // on failure.
    std::fflush(file_.get());
}

}  // namespace premiere
