/*
 * Runs one export from the host's parameters to a finished AVI. The constructor reads timing,
 * size, sub type and candidate render pixel formats and makes the audio part. run() checks those
 * values, opens the output and the optional log, begins the compressor, writes the headers and
 * hands control to the host's export loop, which calls back once per group of frames. Each
 * delivered frame is compressed on the task queue into one of two buffers while the previous
 * frame's chunk is written on the host's thread. settleWrite releases the lines held meanwhile,
 * and every failure ends in run() as a host result followed by cleanup().
 */
#include "exporter/export_job.h"

#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

#include "codec/frame_types.h"
#include "exporter/export_error.h"
#include "exporter/export_params.h"
#include "exporter/param_access.h"
#include "fileio/file_errors.h"
#include "platform/clock.h"
#include "support/name_tables.h"
#include "support/premiere_log.h"
#include "support/texts.h"

namespace premiere {

// Static hook pointers start null, so a job built without a test or benchmark calls none of them.
void (*ExportJobTestSeam::onCodecOpened)(TervolinCodec&) = nullptr;
void (*ExportJobTestSeam::onWriterMade)(AviWriter&) = nullptr;
void (*ExportJobTestSeam::onStreamHeader)(std::vector<std::uint8_t>&) = nullptr;

namespace {

const std::string kDashes(20, '-');
constexpr const char* kResolutionTitle = "TervolinExporter: Invalid video resolution";

// The alpha pixel formats and the forms without alpha the host should have
// rendered for a sub type that keeps no alpha.
struct AlphaReplacement {
    // The pixel format the host may deliver for a sub type without alpha.
    PrPixelFormat alpha;
    // The format the compressor is begun with in its place.
    PrPixelFormat opaque;
};
// initCompressor scans this table only when the sub type lacks kSubTypeKeepsAlpha, and it stops at
// the first entry whose alpha member matches.
const AlphaReplacement kAlphaReplacements[] = {
    {pixelFormatCode("VUYA"), pixelFormatCode("vux7")},
    {pixelFormatCode("Bgra"), pixelFormatCode("Bgrx")},
    {pixelFormatCode("bgra"), pixelFormatCode("bgrx")},
    {pixelFormatCode("vuya"), pixelFormatCode("vuyx")},
    {pixelFormatCode("Argb"), pixelFormatCode("Xrgb")},
    {pixelFormatCode("argb"), pixelFormatCode("xrgb")},
};

// A sub type ('T8RG', most significant byte first) as the FourCC an AVI
// stores: its four letters in reading order.
std::uint32_t fourccOf(std::int32_t subType) {
    // Reverses the byte order, so the most significant byte of the sub type becomes the lowest
    // byte of the result; a little-endian AVI then stores the four letters in the order they are
    // read.
    const auto code = static_cast<std::uint32_t>(subType);
    return (code >> 24) | ((code >> 8) & 0xFF00u) | ((code << 8) & 0xFF0000u) | (code << 24);
}

// Ticks per second and per frame reduced by their greatest common divisor:
// the AVI's rate and scale.
struct Rate {
    std::int64_t rate;
    std::int64_t scale;
};
Rate reducedRate(std::int64_t ticksPerSecond, std::int64_t ticksPerFrame) {
    // For 600 ticks per second and 20 per frame, the divisor is 20, giving rate 30 and scale 1;
    // 30000 and 1001 share no factor and stay as they are.
    std::int64_t divisor = std::gcd(ticksPerSecond, ticksPerFrame);
    // std::gcd returns 0 only when both values are 0; a divisor of 1 then avoids dividing by zero
    // and returns {0, 0}, which checkTiming refuses.
    if (divisor == 0) divisor = 1;
    return {ticksPerSecond / divisor, ticksPerFrame / divisor};
}

std::string pixelFormatName(PrPixelFormat format) {
    return GetPixelFormatName(format);
}

// The export's length in ticks; -1 (refused with the backwards range)
// when the host's times are so far apart that the difference overflows.
std::int64_t exportDuration(std::int64_t startTime, std::int64_t endTime) {
    // With a negative start, end - start overflows when end exceeds max + start: for a start of
    // -10, any end above max - 10. With a start of zero or more, it underflows when end is below
    // min + start. Neither bound computation can overflow itself.
    if (startTime < 0 ? endTime > std::numeric_limits<std::int64_t>::max() + startTime
                      : endTime < std::numeric_limits<std::int64_t>::min() + startTime) {
        // The same -1 also covers a start after the end, so checkTiming needs only one test
        // (duration_ < 0).
        return -1;
    }
    return endTime - startTime;
}

}  // namespace

ExportJob::ExportJob(ExporterInstance& instance, const ExportRecord& record)
    : instance_(instance),
      record_(record),
      pluginID_(record.head.exporterPluginID),
      currentFormat_(pixelFormatCode("badf")),
      duration_(exportDuration(record.startTime, record.endTime)) {
    // The hook sees codec_ before any compression begins, so settings it applies take effect with
    // the first compressBegin.
    if (ExportJobTestSeam::onCodecOpened != nullptr) ExportJobTestSeam::onCodecOpened(codec_);
    ticksPerSecond_ = ticksPerSecond(instance_);

    // Every parameter is read from group 0 of the export record's head.
    const ParamAccess params(instance_, record_.head, 0);
    ticksPerFrame_ = params.value("ADBEVideoFPS").timeValue;
    width_ = params.value("ADBEVideoWidth").intValue;
    height_ = params.value("ADBEVideoHeight").intValue;
    subType_ = params.value("ADBEVideoCodec").intValue;
    fieldType_ = params.value("ADBEVideoFieldType").intValue;
    const ParamRatio aspect = params.value("ADBEVideoAspect").ratioValue;
    aspectNumerator_ = aspect.numerator;
    aspectDenominator_ = aspect.denominator;
    colorSpace_ = params.value("ColorSpace").intValue;
    exportLog_ = params.value("ExportLog").intValue != 0;
    // The host's values are checked when the export runs (checkTiming):
    // nothing is divided by them before.
    numFrames_ = ticksPerFrame_ > 0 ? duration_ / ticksPerFrame_ : 0;

    // The sub type's entry decides the YUV range below, whether alpha is kept, the subsampling
    // checkResolution enforces and the compressed type.
    subTypeInfo_ = *GetSubTypeInfo_by_subType(subType_);
    range_ =
        (subTypeInfo_.kind & kSubTypeIsYuv) != 0 ? TERVOLIN_RANGE_LIMITED : TERVOLIN_RANGE_FULL;

    // A nonzero RenderPixelFormat parameter is the only candidate; zero means asking the format
    // tables which inputs can be compressed to this sub type's output type.
    const PrPixelFormat chosen = params.value("RenderPixelFormat").intValue;
    if (chosen != 0) {
        renderPixelFormats_.push_back(chosen);
    } else {
        // Has the same shape as the output type initCompressor later builds, so the listed inputs
        // are the ones that compressor accepts.
        const TervolinFrameTypeEx out{
            0, 0, TERVOLIN_EXTENDED, 1, subTypeInfo_.trvTypeComp, 0, colorSpace_, range_, 0};
        for (const FormatInfo& format : GetCompressibleFormatInfos(out))
            renderPixelFormats_.push_back(format.pixelFormat);
    }

    // Audio is made only when the host exports audio; audio_ stays null otherwise, and every audio
    // step in the job tests it.
    if (record_.exportAudio != 0) {
        audio_ = std::make_unique<ExportAudio>(
            instance_, pluginID_,
            ExportTiming{duration_, ticksPerSecond_, ticksPerFrame_, numFrames_},
            [this](const std::string& text) { logLine(text); });
    }
}

ExportJob::~ExportJob() {
    // The destructor finishes whatever run() did not, or everything when run() was never called;
    // cleanup also runs at the end of run(), so it must work a second time.
    cleanup();
}

std::int32_t ExportJob::run() noexcept {
    const std::int64_t start = platform::monotonicNanoseconds();
    std::int32_t result = exportReturn_ErrNone;
    std::string failure;
    try {
        body();
    } catch (const Exporter::ExportError_ErrLastErrorSet& error) {
        result = error.code();
        failure = error.what();
        reportToUser(error.title(), failure);
    } catch (const Exporter::ExportError& error) {
        result = error.code();
        failure = error.what();
    } catch (const fileio::Error& error) {
        result = exportReturn_ErrIo;
        failure = error.what();
    } catch (const TervolinError& error) {
        // Codec failures map to the codec result, except a stream header mismatch, which
        // initCompressor raises as an ExportError carrying that result itself.
        result = exportReturn_ErrCodecBadInput;
        failure = error.what();
    } catch (const std::exception& error) {
        result = exportReturn_ErrOther;
        failure = error.what();
    } catch (...) {
        result = exportReturn_ErrOther;
        failure = "unknown exception";
    }
    try {
        // Completes a line a failure cut short.
        logLine("");
        logLine(kDashes);
        if (result != exportReturn_ErrNone) {
            logLine(formatString("ERROR or ABORT during export: %d [%s]", result,
                                 GetExportReturnName(result)));
            logLine(failure);
            logLine(kDashes);
        }
        // Converts nanoseconds to seconds in two steps: 2,500,000,000 ns gives 2500 ms, then 2.50
        // s.
        const double seconds =
            static_cast<double>(platform::monotonicNanoseconds() - start) / 1e6 / 1e3;
        logLine(formatString("Export finished in: %.2f s, result: %d [%s]", seconds, result,
                             GetExportReturnName(result)));
    } catch (const std::exception&) {
        // The result stands without its closing lines.
    }
    // Runs after the closing lines so they can still reach the export log file, which cleanup
    // closes.
    cleanup();
    return result;
}

void ExportJob::reportToUser(const std::string& title, const std::string& message) noexcept {
    try {
        const std::u16string title16 = toUtf16(title);
        const std::u16string message16 = toUtf16(message);
        // The same UTF-16 title and message go both to the error suite's display and to the
        // exporter utility's event report.
        suite<ErrorSuite>(ExporterInstance::kError)
            .reportEvent(3, title16.c_str(), message16.c_str());
        suite<ExporterUtilitySuite>(ExporterInstance::kExporterUtility)
            .reportEvent(pluginID_, 3, title16.c_str(), message16.c_str());
    } catch (const std::exception& error) {
        // Errors are caught here so that run(), which is noexcept, keeps its result even when
        // reporting fails.
        PremiereLog::print("Could not report the error: %s", error.what());
    }
}

void ExportJob::body() {
    // Both checks come before openOutput, so refused timing or size leaves no output opened and
    // writes no log file.
    checkTiming();
    checkResolution();
    openOutput();
    openExportLog();
    // Audio begins at the export's start time before any video is compressed.
    if (audio_) audio_->begin(record_.startTime);
    if (renderPixelFormats_.empty()) {
        throw Exporter::ExportError(exportReturn_ErrOther, "No render pixel format qualifies for " +
                                                               multiCharText(subType_));
    }
    // The first candidate begins the compressor, giving writeHeaders the stream header and maximum
    // frame size it needs before the host delivers any frame.
    initCompressor(renderPixelFormats_.front());
    writeHeaders();
    runExportLoop();
    // Reached only after the loop has written the last pending chunk (settleWrite in
    // runExportLoop).
    writer_->finalize();
}

void ExportJob::checkTiming() const {
    const auto refuse = [](const std::string& message) {
        throw Exporter::ExportError(exportReturn_ErrOther, message);
    };
    // Checked first, because the frame duration check below compares against it and the reduction
    // needs positive values.
    if (ticksPerSecond_ <= 0) {
        refuse(formatString("Invalid ticks per second: %lld",
                            static_cast<long long>(ticksPerSecond_)));
    }
    // A frame may last from 1 tick up to one full second: at 30000 ticks per second, 1001 passes
    // and 30001 is refused.
    if (ticksPerFrame_ <= 0 || ticksPerFrame_ > ticksPerSecond_) {
        refuse(formatString("Invalid frame duration: %lld ticks (ticks per second: %lld)",
                            static_cast<long long>(ticksPerFrame_),
                            static_cast<long long>(ticksPerSecond_)));
    }
    // The scale is at most the rate (a frame lasts at most a second), so the
    // rate alone decides whether both fit the stream header's 32 bits.
    const Rate rate = reducedRate(ticksPerSecond_, ticksPerFrame_);
    if (rate.rate > std::numeric_limits<std::uint32_t>::max()) {
        refuse(formatString("Frame rate %lld/%lld does not fit the AVI's rate and scale",
                            static_cast<long long>(rate.rate), static_cast<long long>(rate.scale)));
    }
    // Negative for a start after the end and for the overflow that exportDuration reports as -1.
    if (duration_ < 0) {
        refuse(formatString("Invalid export range: %lld ... %lld",
                            static_cast<long long>(record_.startTime),
                            static_cast<long long>(record_.endTime)));
    }
}

void ExportJob::checkResolution() const {
    std::string message;
    // With horizontal subsampling 2, a width of 1921 is refused; the message is built first so
    // both problems can be reported together.
    if (width_ % subTypeInfo_.xSubsampling != 0) {
        message = formatString("Width must be divisible by %d", subTypeInfo_.xSubsampling);
    }
    // A nonzero field type doubles the vertical requirement: with subsampling 2, an interlaced
    // height must be divisible by 4, so 1080 passes and 1082 does not.
    const std::int32_t ySubsampling =
        fieldType_ != 0 ? 2 * subTypeInfo_.ySubsampling : subTypeInfo_.ySubsampling;
    if (height_ % ySubsampling != 0) {
        if (!message.empty()) message += "\n";
        message += formatString("Height must be divisible by %d", ySubsampling);
    }
    // This exception type makes run() show the message to the user under the resolution title.
    if (!message.empty()) throw Exporter::ExportError_ErrLastErrorSet(message, kResolutionTitle);
}

void ExportJob::openOutput() {
    const ExportFileSuite& files = suite<ExportFileSuite>(ExporterInstance::kExportFile);
    // The host's file object must be open before the log is opened next to it and before the
    // writer is made on top of it.
    const HostResult opened = files.open(record_.fileObject);
    if (opened != kHostOk) {
        throw Exporter::ExportError(exportReturn_ErrOpenErr,
                                    formatString("Failed to open output file object: %d", opened));
    }
    output_ = std::make_unique<fileio::MediaCoreFile>(&files, record_.fileObject, true);
}

void ExportJob::openExportLog() {
    // A log the user did not ask for, or one that cannot be opened, leaves the export going with
    // lines only in the plug-in log.
    if (!exportLog_) return;
    log_.open(suite<ExportFileSuite>(ExporterInstance::kExportFile), record_.fileObject);
    if (!log_.isOpen()) return;
    ExportLogHeader header;
    header.startTime = record_.startTime;
    header.endTime = record_.endTime;
    header.maximumRenderQuality = record_.maximumRenderQuality;
    header.exportDuration = duration_;
    header.ticksPerSecond = ticksPerSecond_;
    header.exportVideo = record_.exportVideo != 0;
    header.ticksPerFrame = ticksPerFrame_;
    header.numFrames = numFrames_;
    // Lists every candidate, including ones later replaced, because the log is written before the
    // compressor begins.
    header.renderPixelFormats = renderPixelFormats_;
    header.colorSpace = colorSpace_;
    header.subType = subType_;
    header.width = width_;
    header.height = height_;
    header.fieldType = fieldType_;
    header.aspectNumerator = aspectNumerator_;
    header.aspectDenominator = aspectDenominator_;
    header.exportAudio = audio_ != nullptr;
    if (audio_) {
        header.ticksPerSample = audio_->ticksPerSample();
        header.numSampleFrames = audio_->totalSampleFrames();
        header.sampleRate = audio_->sampleRate();
        header.channelType = audio_->channelType();
        header.channelCount = audio_->channelCount();
        header.sampleType = audio_->sampleType();
    }
    log_.writeHeader(header, suite<ExportInfoSuite>(ExporterInstance::kExportInfo),
                     suite<MemoryManagerSuite>(ExporterInstance::kMemoryManager), pluginID_);
}

void ExportJob::writeHeaders() {
    // The writer keeps a reference to *output_, which is why cleanup resets the writer before the
    // output.
    writer_ = std::make_unique<AviWriter>(*output_);
    // The task queue is made here, after the compressor began in body, and before the export loop
    // that pushes compressions to it.
    compressor_ = std::make_unique<threads::TaskQueue>();
    if (ExportJobTestSeam::onWriterMade != nullptr) ExportJobTestSeam::onWriterMade(*writer_);
    const Rate rate = reducedRate(ticksPerSecond_, ticksPerFrame_);
    // After the reduction both fit in 32 bits, so the product cannot
    // overflow; the quotient is the same as from the unreduced ticks.
    const auto microSecPerFrame = static_cast<std::uint32_t>(rate.scale * 1000000 / rate.rate);
    writer_->setMainHeader(static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_),
                           microSecPerFrame);

    videoStream_ = writer_->addStream(avi::kVideo);
    const bool keepsAlpha = (subTypeInfo_.kind & kSubTypeKeepsAlpha) != 0;
    // Keeps the header that goes into the file; a later compressBegin with another pixel format
    // must return exactly these bytes.
    writtenHeader_ = streamHeader_;
    // 32 bits per pixel when the sub type keeps alpha, 24 otherwise; the buffer size comes from
    // the last compressBegin.
    writer_->stream(videoStream_)
        .setVideoFormat(width_, height_, keepsAlpha ? 32 : 24, fourccOf(subType_),
                        static_cast<std::uint32_t>(rate.rate),
                        static_cast<std::uint32_t>(rate.scale),
                        static_cast<std::uint32_t>(maxFrameSize_),
                        static_cast<std::uint32_t>(writtenHeader_.size()), writtenHeader_.data());
    // The audio stream is added after the video stream, and both are added before writeHeader.
    if (audio_) audio_->addStream(*writer_);
    writer_->writeHeader();
    logLine("Exporting...");
}

void ExportJob::runExportLoop() {
    ExportLoopRenderParams renderParams{};
    renderParams.size = sizeof renderParams;
    renderParams.one = 1;
    renderParams.finalPixelFormat = renderPixelFormats_.front();
    renderParams.startTime = record_.startTime;
    renderParams.endTime = record_.endTime;
    logLine("exportLoopRenderParams.inFinalPixelFormat: " +
            pixelFormatName(renderParams.finalPixelFormat));

    // Cleared so that only a failure from this loop's callbacks is rethrown below.
    exportLoopException_ = nullptr;
    const HostResult result =
        suite<ExporterUtilitySuite>(ExporterInstance::kExporterUtility)
            .doMultiPassExportLoop(pluginID_, &renderParams, 1, exportLoopCallback, this);
    // The callback's own failure is rethrown before the host's result, because it explains why the
    // host loop stopped.
    if (exportLoopException_) std::rethrow_exception(exportLoopException_);
    // Writes the last frame's chunk, which no later callback will write; a write failure here
    // takes precedence over the host's result.
    settleWrite();
    if (result != kHostOk) {
        throw Exporter::ExportError(result,
                                    formatString("DoMultiPassExportLoop() failed: %d", result));
    }
}

HostResult ExportJob::exportLoopCallback(std::uint32_t, std::uint32_t frameNumber,
                                         std::int32_t repeatCount, PPixHandle frame,
                                         void* callbackData) {
    // callbackData is the job passed to doMultiPassExportLoop.
    auto& job = *static_cast<ExportJob*>(callbackData);
    try {
        // A failure stored earlier is normally followed by the host ending its loop; a callback
        // after that renders nothing.
        if (job.exportLoopException_) {
            job.logLine("INTERNAL ERROR: ExportLoopCallback(): m_exportLoopException != null");
            return exportReturn_Fatal;
        }
        job.renderFrameGroup(frameNumber, repeatCount, frame);
        return kHostOk;
    } catch (...) {
        // A failed write of an earlier frame came first.
        std::exception_ptr failure = std::current_exception();
        try {
            // Writes the chunk of an earlier frame that is still waiting; if that write fails, its
            // failure replaces the current one.
            job.settleWrite();
        } catch (...) {
            failure = std::current_exception();
        }
        // Keeps only the first failure; runExportLoop rethrows it once the host's loop returns.
        if (!job.exportLoopException_) job.exportLoopException_ = failure;
        return exportReturn_Fatal;
    }
}

void ExportJob::renderFrameGroup(std::uint32_t frameNumber, std::int32_t repeatCount,
                                 PPixHandle frame) {
    logLine(formatString("f: %d, repeatCount: %d", static_cast<int>(frameNumber), repeatCount));
    // For frame 10 with repeatCount 3, numbers 10, 11 and 12 are handled: 10 is compressed and the
    // other two become empty repeat chunks. A count of zero or less writes nothing.
    for (std::int32_t i = 0; i < repeatCount; ++i) {
        const std::uint32_t number = frameNumber + static_cast<std::uint32_t>(i);
        if (audio_) {
            // The audio block goes into the file before this frame's chunk.
            if (audio_->writesBlockAt(number)) settleWrite();
            audio_->renderForFrame(number);
        }
        writeVideoFrame(i == 0 ? frame : nullptr);
        // Progress for the repeats is reported as the index within the group (1, 2, …); the first
        // frame of the group is not reported.
        if (i >= 1) {
            suite<ExporterUtilitySuite>(ExporterInstance::kExporterUtility)
                .reportIntermediateProgress(pluginID_, static_cast<std::uint32_t>(i));
        }
    }
}

void ExportJob::writeVideoFrame(PPixHandle frame) {
    // frameCounter_ counts chunks written, repeats included, independent of the host's frame
    // numbers.
    logPiece(formatString("v: %u : ", frameCounter_++));
    std::int32_t size = 0;
    // A repeat keeps lastCompressed_ and a size of 0, which makes it an empty chunk.
    int buffer = lastCompressed_;
    if (frame != nullptr) {
        const PPixSuite& ppix = suite<PPixSuite>(ExporterInstance::kPPix);
        PrPixelFormat format = 0;
        ppix.pixelFormat(frame, &format);
        logPiece("[" + pixelFormatName(format) + "] : ");
        // Does nothing when the frame's format matches the current compressor; otherwise it writes
        // the waiting chunk and begins again.
        initCompressor(format);
        char* pixels = nullptr;
        std::int32_t rowBytes = 0;
        ppix.pixels(frame, kPPixReadOnly, &pixels);
        ppix.rowBytes(frame, &rowBytes);
        // Computed in 64 bits: 7680 row bytes × 2160 rows = 16,588,800, which passes; a product
        // above INT32_MAX is refused, as is a non-positive row stride.
        const std::int64_t frameBytes = std::int64_t{rowBytes} * height_;
        if (pixels == nullptr || rowBytes <= 0 ||
            frameBytes > std::numeric_limits<std::int32_t>::max()) {
            throw Exporter::ExportError(
                exportReturn_ErrOther,
                formatString("Unusable frame from the host: %d row bytes, %d rows", rowBytes,
                             height_));
        }
        TervolinPlanes planes{};
        planes.plane[0] = {pixels, rowBytes, static_cast<std::int32_t>(frameBytes)};
        // Not the buffer of the chunk still to be written.
        buffer = 1 - lastCompressed_;
        std::uint8_t* const target = compressed_[buffer].get();
        // The task captures planes and size by reference; both paths below wait on the ticket
        // before this function returns, which keeps those references valid.
        const threads::TaskQueue::Ticket compression = compressor_->push(
            [this, &planes, target, &size] { codec_.compress(&planes, target, &size); });
        // The previous frame's chunk goes into the file on the host's
        // thread while this frame compresses; the host's frame and the
        // planes above stay valid until the compression has been taken.
        try {
            settleWrite();
        } catch (...) {
            try {
                // Waits for the running compression before the stack frame holding planes and size
                // goes away.
                compressor_->wait(compression);
            } catch (...) {
                // The write's failure comes first.
            }
            throw;
        }
        compressor_->wait(compression);
        // Set only after a completed compression, so a failed frame leaves the buffer of the last
        // good chunk in place.
        lastCompressed_ = buffer;
        logPiece(formatString("Compressed: %u -> %u", static_cast<unsigned>(frameBytes),
                              static_cast<unsigned>(size)));
    } else {
        logPiece("NULL (repeat)");
        // A repeat has no compression to overlap with, so the previous chunk is written right
        // away.
        settleWrite();
    }
    // The chunk waits until the next frame, a forced settleWrite, or the end of the loop; a repeat
    // is never a key frame.
    pending_ = PendingChunk{buffer, size, frame != nullptr};
}

void ExportJob::settleWrite() {
    if (!pending_) return;
    const PendingChunk chunk = *pending_;
    // Cleared before writing, so a failed write is not tried again by later settleWrite or cleanup
    // calls.
    pending_.reset();
    try {
        writer_->writeChunk(videoStream_, compressed_[chunk.buffer].get(),
                            static_cast<std::uint64_t>(chunk.size), 1, chunk.keyframe);
    } catch (...) {
        // Lines logged after the failed frame are dropped, so the log ends at the frame whose
        // write failed.
        heldLines_.clear();
        throw;
    }
    // Goes straight to the log, ending the "v: n : …" line the chunk's frame left open.
    log_.line(" : write OK");
    // The lines held meanwhile follow their frame's line.
    for (const auto& [text, endsLine] : heldLines_)
        logText(text, endsLine);
    heldLines_.clear();
}

void ExportJob::discardWrite() noexcept {
    // No write is attempted: the pending chunk's buffer is freed later by cleanup.
    pending_.reset();
    heldLines_.clear();
}

void ExportJob::logText(const std::string& text, bool endsLine) {
    // While a chunk waits, its frame's log line is still open; later text is queued so that " :
    // write OK" can close that line first.
    if (pending_) {
        heldLines_.emplace_back(text, endsLine);
    } else if (endsLine) {
        log_.line(text);
    } else {
        log_.piece(text);
    }
}

void ExportJob::initCompressor(PrPixelFormat format) {
    // Sub types that keep alpha accept every format as it comes.
    if ((subTypeInfo_.kind & kSubTypeKeepsAlpha) == 0) {
        for (const AlphaReplacement& replacement : kAlphaReplacements) {
            if (replacement.alpha != format) continue;
            // Only the first replacement in a job is logged.
            if (alphaWarning_) {
                alphaWarning_ = false;
                logLine("[Adobe bug] Unexpected alpha pixel format: " + pixelFormatName(format) +
                        ", replaced with: " + pixelFormatName(replacement.opaque) +
                        " (further warnings are silenced)");
            }
            format = replacement.opaque;
            break;
        }
    }
    // The lookup uses the replaced format, and so does the comparison with currentFormat_ below.
    const FormatInfo& formatInfo = *GetFormatInfo_by_pixelFormat(format);
    // Beginning again only on a format change keeps the common path, the same format frame after
    // frame, free of any work.
    if (compressing_ && format == currentFormat_) return;
    // The frame buffers are made anew.
    settleWrite();

    // Records whether this is a restart in the middle of an export, which is when the header
    // comparison at the end applies.
    const bool again = compressing_;
    if (compressing_) {
        try {
            codec_.compressEnd();
        } catch (const TervolinError&) {
            // A new begin follows; the end's result changes nothing.
        }
        compressing_ = false;
    }
    inputType_ = frameTypeOf(formatInfo, width_, height_, fieldType_);
    outputType_ = {0, 0, TERVOLIN_EXTENDED, 1, subTypeInfo_.trvTypeComp, 0, colorSpace_, range_, 0};
    logLine("Initializing compressor: [" + pixelFormatName(format) + "] " +
            describeFrameType(inputType_) + " -> " + describeFrameType(outputType_));

    const void* header = nullptr;
    std::int32_t headerSize = 0;
    std::int32_t maxFrameSize = 0;
    codec_.compressBegin(asFrameType(&inputType_), asFrameType(&outputType_), &header, &headerSize,
                         &maxFrameSize);
    const auto* headerBytes = static_cast<const std::uint8_t*>(header);
    // A null header gives an empty vector regardless of the reported size.
    streamHeader_.assign(headerBytes, headerBytes + (headerBytes != nullptr ? headerSize : 0));
    if (ExportJobTestSeam::onStreamHeader != nullptr)
        ExportJobTestSeam::onStreamHeader(streamHeader_);
    // Not zeroed: only the bytes a frame fills are touched.
    for (std::unique_ptr<std::uint8_t[]>& buffer : compressed_)
        buffer.reset(new std::uint8_t[static_cast<std::size_t>(maxFrameSize)]);
    maxFrameSize_ = maxFrameSize;
    compressing_ = true;
    currentFormat_ = format;
    logLine("Final compressed format: " + describeFrameType(outputType_));

    // The file's stream header describes every frame in it: frames of a
    // compression with another header could not be decoded.
    if (again && streamHeader_ != writtenHeader_) {
        logLine("INTERNAL ERROR: Compressed type mismatch");
        throw Exporter::ExportError(exportReturn_ErrCodecBadInput,
                                    "Compressed type mismatch: the stream header for " +
                                        pixelFormatName(format) + " differs from the one written");
    }
}

void ExportJob::cleanup() noexcept {
    // Forgets any chunk and held lines first, so nothing below tries to write them.
    discardWrite();
    if (audio_) audio_->release();
    // Closing first means the final line below reaches only the plug-in log, not the export log
    // file.
    log_.close();
    try {
        // A line still being composed reaches the plug-in log only.
        if (log_.hasPending()) log_.line("");
    } catch (const std::exception&) {
        // Only a log line is lost.
    }
    // The task queue goes before the buffers its compressions write into, and the writer before
    // the output it refers to.
    compressor_.reset();
    writer_.reset();
    output_.reset();
    for (std::unique_ptr<std::uint8_t[]>& buffer : compressed_)
        buffer.reset();
}

}  // namespace premiere
