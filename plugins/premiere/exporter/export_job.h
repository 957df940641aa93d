#pragma once
// One export (exSelExport): reads the export parameters, opens the output
// through the host's file suite, writes an OpenDML AVI with one video
// stream of the chosen sub type and, when the host exports audio, one audio
// stream (export_audio.h), lets the host drive the rendering through
// its export loop, compresses every frame it delivers and maps every failure
// to a host export result; its lines go to the plug-in log and, when the
// user asked for it, to a log beside the output (export_log.h). Every call
// to the host runs on the host's calling thread (the host calls the frame
// callback one call at a time, within its loop). Only the frames'
// compression runs on a kept thread of the job's own: a frame's chunk is
// written into the file during the next frame's callback, on the host's
// thread, while that next frame compresses; the last one after the loop.
// The job's lines read as if every chunk were written within its own
// frame: lines logged while a chunk waits are held back until it is
// written, and dropped when its write fails (the export then ends with the
// write's failure, as it would have at that frame).
//
// Results: 0 done; 20 resolution not divisible by the sub type's
// subsampling (reported to the user); 11 output cannot be opened; 14 file
// errors; 19 codec errors, among them a compressor begun again mid-export
// whose stream header differs from the one in the file; 6 host values the
// export cannot work with (frame duration outside 1 tick ... 1 second, a
// frame rate that does not fit the AVI's 32-bit rate and scale, a negative
// duration, no render pixel format) and any other failure; the host's own
// result when its loop fails or the user aborts (1).

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tervolin.h>

#include "avi/avi_writer.h"
#include "codec/tervolin_codec.h"
#include "exporter/export_audio.h"
#include "exporter/export_log.h"
#include "exporter/exporter_instance.h"
#include "exporter/media_core_file.h"
#include "host/exporter_records.h"
#include "support/format_tables.h"
#include "threads/task_queue.h"

namespace premiere {

// Hooks for tests and benchmarks that link the exporter statically; the
// module never sets them.
struct ExportJobTestSeam {
    // Called with the job's codec once it is open (a benchmark sets the
    // thread count).
    static void (*onCodecOpened)(TervolinCodec& codec);
    // Called with the job's writer as it is made (a test sets its segment
    // limits).
    static void (*onWriterMade)(AviWriter& writer);
    // Called with every stream header a compression begin returns, before
    // the job keeps or compares it (a test changes one).
    static void (*onStreamHeader)(std::vector<std::uint8_t>& header);
};

class ExportJob {
public:
    // Opens the codec and reads the parameters. Throws (TervolinError, or
    // std::runtime_error for a sub type the tables do not know) before
    // anything is written; the entry point's guard reports that.
    ExportJob(ExporterInstance& instance, const ExportRecord& record);
    ~ExportJob();
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    // Runs the export once; returns the host export result. Never throws.
    std::int32_t run() noexcept;

private:
    static HostResult exportLoopCallback(std::uint32_t, std::uint32_t frameNumber,
                                         std::int32_t repeatCount, PPixHandle frame,
                                         void* callbackData);

    void body();
    void checkTiming() const;
    void checkResolution() const;
    void openOutput();
    void writeHeaders();
    void runExportLoop();
    void renderFrameGroup(std::uint32_t frameNumber, std::int32_t repeatCount, PPixHandle frame);
    void writeVideoFrame(PPixHandle frame);
    // Writes the chunk waiting, if any: on success ends its frame's line and
    // logs the lines held back meanwhile; on failure drops them and throws
    // the write's exception.
    void settleWrite();
    // Forgets the chunk waiting and the lines held (cleanup: the export has
    // failed, or wrote everything already).
    void discardWrite() noexcept;
    void initCompressor(PrPixelFormat format);
    // The host's error display and event report, under `title`.
    void reportToUser(const std::string& title, const std::string& message) noexcept;
    void openExportLog();
    void cleanup() noexcept;

    // The job's lines: pieces of the line being composed, and whole lines;
    // held back while a write is in flight.
    void logPiece(const std::string& text) { logText(text, false); }
    void logLine(const std::string& text) { logText(text, true); }
    void logText(const std::string& text, bool endsLine);

    template <class Suite>
    const Suite& suite(ExporterInstance::Suite which) {
        return *static_cast<const Suite*>(instance_.holder(which).get());
    }

    ExporterInstance& instance_;
    const ExportRecord record_;
    std::uint32_t pluginID_;
    ExportLog log_;
    std::exception_ptr exportLoopException_;

    TervolinCodec codec_;
    std::unique_ptr<fileio::MediaCoreFile> output_;
    std::unique_ptr<AviWriter> writer_;
    std::size_t videoStream_ = 0;

    // Compressor state.
    bool compressing_ = false;
    PrPixelFormat currentFormat_;
    TervolinFrameTypeEx inputType_{};
    TervolinFrameTypeEx outputType_{};
    std::vector<std::uint8_t> streamHeader_;   // of the last begin
    std::vector<std::uint8_t> writtenHeader_;  // the one in the file
    // Two frame buffers of the last begin's maximum frame size: one being
    // written while the next frame is compressed into the other.
    std::unique_ptr<std::uint8_t[]> compressed_[2];
    std::int32_t maxFrameSize_ = 0;
    int lastCompressed_ = 0;  // the buffer holding the last frame
    bool alphaWarning_ = true;

    // Timing, in host ticks.
    std::int64_t duration_;
    std::int64_t ticksPerSecond_ = 0;
    std::int64_t ticksPerFrame_ = 0;
    std::int64_t numFrames_ = 0;

    // Video parameters.
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t subType_ = 0;
    std::int32_t fieldType_ = 0;
    std::int32_t aspectNumerator_ = 0;
    std::int32_t aspectDenominator_ = 0;
    std::int32_t colorSpace_ = 0;
    std::int32_t range_ = 0;
    SubTypeInfo subTypeInfo_;
    bool exportLog_ = false;
    std::vector<PrPixelFormat> renderPixelFormats_;
    std::uint32_t frameCounter_ = 0;

    // Only when the export has audio: a video-only export reads no audio
    // parameter, so none can fail it.
    std::unique_ptr<ExportAudio> audio_;

    // A compressed frame not yet in the file: its buffer, size, and
    // whether it is a key frame (a repeat is an empty chunk that is not).
    struct PendingChunk {
        int buffer;
        std::int32_t size;
        bool keyframe;
    };
    std::optional<PendingChunk> pending_;
    // Lines logged while a chunk waits, in order: text and whether it ends
    // its line.
    std::vector<std::pair<std::string, bool>> heldLines_;
    // Runs the frames' compressions. Made with the writer; each compression
    // is taken before its frame's callback returns.
    std::unique_ptr<threads::TaskQueue> compressor_;
};

}  // namespace premiere
