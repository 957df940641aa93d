#pragma once
// The audio of one export: one PCM or float stream in the AVI, written in
// blocks, one block per group of video frames.
//
// The host renders the sequence's audio as 32-bit floats, one buffer per
// channel, through its Sequence Audio Suite; the samples are converted to
// the sample type the user chose (through the host's Audio Suite for the
// integer types, by interleaving for float) and each block is written as
// one non-key audio chunk. A group is ticks per second / ticks per frame
// video frames (25 at 25 fps, 29 at 29.97 fps); the last group takes every
// sample frame left, so the stream holds duration / ticks per sample sample
// frames in all.
//
// Runs on the export's thread; not thread-safe.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "avi/avi_writer.h"
#include "exporter/exporter_instance.h"
#include "host/exporter_records.h"

namespace premiere {

// The channel-type table: 1 mono (1 channel, mask 0), 2 stereo (2, mask 3),
// 3 5.1 (6, mask 63), 4 (32 channels, mask 0).
// Throws std::runtime_error "GetNumberOfAudioChannels(): invalid channel
// type: <type>" for any other type.
std::int32_t GetNumberOfAudioChannels(std::int32_t channelType);
// 0 for any other type, after the plug-in log line "WARNING:
// GetAudioChannelMask(): invalid channel type: <type>".
std::uint32_t GetAudioChannelMask(std::int32_t channelType);

// What the job knows of the export's timing, in host ticks. numFrames is
// duration / ticksPerFrame.
struct ExportTiming {
    std::int64_t duration;
    std::int64_t ticksPerSecond;
    std::int64_t ticksPerFrame;
    std::int64_t numFrames;
};

class ExportAudio {
public:
    // The job's line sink (ExportLog::line).
    using LineSink = std::function<void(const std::string&)>;

    // Reads ADBEAudioRatePerSecond, ADBEAudioNumChannels and
    // ADBEAudioSampleType (group 0) and the ticks per sample of the rate
    // (Time Suite). Throws std::runtime_error for a channel type or a sample
    // type outside the tables (sample types 1, 3, 4, 5, 6). Divides by
    // nothing: host values are checked by begin. `instance` outlives this
    // object.
    ExportAudio(ExporterInstance& instance, std::uint32_t exporterPluginID,
                const ExportTiming& timing, LineSink logLine);
    // Releases the renderer when release() has not.
    ~ExportAudio();
    ExportAudio(const ExportAudio&) = delete;
    ExportAudio& operator=(const ExportAudio&) = delete;

    // Only when the export has audio, before the writer is made: checks the
    // host values every later step divides by or sizes with (ticks per
    // sample positive; ticks per frame in 1 ... ticks per second; duration
    // not negative; a sample rate of at least 1 whose bytes per second the
    // stream header's 32 bits can say; a group's block within a chunk's
    // 2^31 - 1 bytes), throwing Exporter::ExportError(6) before anything is
    // made; then creates the host's renderer at `startTime` and sizes the
    // channel buffers for a group plus one frame.
    void begin(std::int64_t startTime);
    // After the video stream, before the writer's header: adds the 'auds'
    // stream (the 40-byte extensible format where the layout needs it).
    // `writer` outlives every later renderForFrame. Nothing before begin.
    void addStream(AviWriter& writer);
    // For every frame the job writes, before the video frame: at the first
    // frame of a group, renders, converts and writes its block. Nothing
    // before begin. A failed render throws Exporter::ExportError with the
    // host's result; writer failures propagate.
    void renderForFrame(std::uint32_t frameNumber);
    // renderForFrame(frameNumber) writes a block.
    bool writesBlockAt(std::uint32_t frameNumber) const {
        return begun_ && frameNumber % frameGroupSize_ == 0;
    }
    // Releases the host's renderer when one was made; later calls do nothing.
    void release() noexcept;

    std::int64_t ticksPerSample() const { return ticksPerSample_; }
    // duration / ticks per sample; 0 while the ticks per sample are not
    // positive.
    std::int64_t totalSampleFrames() const { return totalSampleFrames_; }
    double sampleRate() const { return sampleRate_; }
    std::int32_t channelType() const { return channelType_; }
    std::int32_t channelCount() const { return channelCount_; }
    std::int32_t sampleType() const { return sampleType_; }

private:
    // How a sample type is stored: WAVE format tag, bits per sample and the
    // host's conversion (Audio Suite slot, or -1 for the float interleave).
    struct SampleFormat {
        std::int32_t sampleType;
        std::uint16_t formatTag;
        std::uint16_t bitsPerSample;
        std::int32_t audioSuiteSlot;
    };
    // Null for a sample type outside the table.
    static const SampleFormat* sampleFormatOf(std::int32_t sampleType);

    const SequenceAudioSuite& sequenceAudio();
    // Refuses (Exporter::ExportError 6) host values begin cannot work with.
    void checkHostValues() const;
    // Sample frames a block of a whole group renders.
    std::int64_t groupSampleFrames() const;
    void fetchAudioBlock(std::int64_t sampleFrames);
    void ensureChannelCapacity(std::int64_t sampleFrames);
    // Fills the interleave buffer with `sampleFrames` converted frames.
    void convert(std::int64_t sampleFrames, std::uint64_t bytes);
    std::uint32_t bytesPerFrame() const;

    ExporterInstance& instance_;
    std::uint32_t pluginID_;
    ExportTiming timing_;
    LineSink logLine_;

    double sampleRate_ = 0;
    std::int32_t channelType_ = 0;
    std::int32_t sampleType_ = 0;
    std::int64_t ticksPerSample_ = 0;
    std::int64_t totalSampleFrames_ = 0;
    std::int32_t channelCount_ = 0;
    std::uint32_t channelMask_ = 0;
    SampleFormat format_{};

    bool begun_ = false;
    bool rendererMade_ = false;
    std::uint32_t rendererID_ = 0;
    std::int64_t frameGroupSize_ = 0;
    std::int64_t samplesRemaining_ = 0;
    std::uint32_t blocksFetched_ = 0;

    // One buffer per channel, each of capacity_ sample frames.
    std::vector<std::vector<float>> channels_;
    std::vector<float*> channelPointers_;
    std::int64_t capacity_ = 0;
    // Grows only.
    std::vector<unsigned char> interleaved_;

    AviWriter* writer_ = nullptr;
    std::size_t streamIndex_ = 0;
};

}  // namespace premiere
