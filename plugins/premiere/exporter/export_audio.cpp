/*
 * Renders an export's audio from the host in blocks and writes it as one AVI audio stream. The
 * constructor reads the audio settings and the rate's ticks per sample. begin checks the host
 * values, creates the renderer and sizes the per-channel float buffers, and addStream declares the
 * stream. At each group's first frame, renderForFrame fetches a block into those buffers, converts
 * it into one interleaved buffer and writes it as a chunk. samplesRemaining_ counts down from the
 * total, so the last block takes whatever is left.
 */
#include "exporter/export_audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "exporter/export_error.h"
#include "exporter/param_access.h"
#include "support/premiere_log.h"
#include "support/texts.h"

namespace premiere {
namespace {

struct ChannelLayout {
    std::int32_t channelType;
    std::int32_t channels;
    std::uint32_t mask;
};
const ChannelLayout kChannelLayouts[] = {
    {1, 1, 0},
    {2, 2, 3},
    {3, 6, 63},
    {4, 32, 0},
};

const ChannelLayout* channelLayout(std::int32_t channelType) {
    for (const ChannelLayout& layout : kChannelLayouts) {
        if (layout.channelType == channelType) return &layout;
    }
    return nullptr;
}

// WAVE format tags.
constexpr std::uint16_t kWavePcm = 1;
constexpr std::uint16_t kWaveIeeeFloat = 3;
// Marks the sample type that convert interleaves itself instead of calling an Audio Suite
// converter.
constexpr std::int32_t kFloatInterleave = -1;

// The largest audio chunk the writer takes: 2^31 - 1 bytes.
constexpr std::uint64_t kLargestChunkBytes = 0x7FFFFFFF;

// The sample type the host renders in, whatever the output's.
constexpr std::int32_t kRenderSampleType = kAudioSample32BitFloat;

}  // namespace

std::int32_t GetNumberOfAudioChannels(std::int32_t channelType) {
    const ChannelLayout* layout = channelLayout(channelType);
    if (layout == nullptr) {
        throw std::runtime_error("GetNumberOfAudioChannels(): invalid channel type: " +
                                 std::to_string(channelType));
    }
    return layout->channels;
}

std::uint32_t GetAudioChannelMask(std::int32_t channelType) {
    const ChannelLayout* layout = channelLayout(channelType);
    if (layout == nullptr) {
        PremiereLog::print("WARNING: GetAudioChannelMask(): invalid channel type: %u",
                           static_cast<unsigned>(channelType));
        return 0;
    }
    return layout->mask;
}

namespace {

// Every refusal carries exportReturn_ErrOther as its host result.
[[noreturn]] void refuse(const std::string& message) {
    throw Exporter::ExportError(exportReturn_ErrOther, message);
}

}  // namespace

// 8-bit WAVE samples are unsigned: the host's signed bytes are moved up by
// 128 after the conversion.
const ExportAudio::SampleFormat* ExportAudio::sampleFormatOf(std::int32_t sampleType) {
    // The last field indexes the Audio Suite's fromFloat converters; the float type uses
    // kFloatInterleave instead.
    static const SampleFormat kFormats[] = {
        {kAudioSample8BitInt, kWavePcm, 8, 0},
        {kAudioSample16BitInt, kWavePcm, 16, 1},
        {kAudioSample24BitInt, kWavePcm, 24, 2},
        {kAudioSample32BitInt, kWavePcm, 32, 3},
        {kAudioSample32BitFloat, kWaveIeeeFloat, 32, kFloatInterleave},
    };
    for (const SampleFormat& format : kFormats) {
        if (format.sampleType == sampleType) return &format;
    }
    return nullptr;
}

ExportAudio::ExportAudio(ExporterInstance& instance, std::uint32_t exporterPluginID,
                         const ExportTiming& timing, LineSink logLine)
    : instance_(instance),
      pluginID_(exporterPluginID),
      timing_(timing),
      logLine_(std::move(logLine)) {
    ExporterInstanceHead head{};
    head.exporterPluginID = exporterPluginID;
    const ParamAccess params(instance, head, 0);
    sampleRate_ = params.value("ADBEAudioRatePerSecond").floatValue;
    channelType_ = params.value("ADBEAudioNumChannels").intValue;
    sampleType_ = params.value("ADBEAudioSampleType").intValue;

    // A rate the host's float cannot hold is not passed on (the conversion
    // would be undefined); its ticks stay 0 and begin refuses them.
    if (std::isfinite(sampleRate_) &&
        std::fabs(sampleRate_) <= double(std::numeric_limits<float>::max())) {
        const auto* time =
            static_cast<const TimeSuite*>(instance.holder(ExporterInstance::kTime).get());
        time->ticksPerAudioSample(static_cast<float>(sampleRate_), &ticksPerSample_);
    }
    // Integer division drops a partial last sample: a duration of 1000 ticks at 21 ticks per
    // sample gives 47 sample frames.
    if (ticksPerSample_ > 0) totalSampleFrames_ = timing_.duration / ticksPerSample_;

    channelCount_ = GetNumberOfAudioChannels(channelType_);
    channelMask_ = GetAudioChannelMask(channelType_);
    // The buffers stay empty and the pointers null until ensureChannelCapacity sizes them in
    // begin.
    channels_.resize(static_cast<std::size_t>(channelCount_));
    channelPointers_.assign(static_cast<std::size_t>(channelCount_), nullptr);

    const SampleFormat* format = sampleFormatOf(sampleType_);
    if (format == nullptr) {
        throw std::runtime_error("ExportAudio: invalid audio sample type: " +
                                 std::to_string(sampleType_));
    }
    format_ = *format;
}

ExportAudio::~ExportAudio() {
    release();
}

const SequenceAudioSuite& ExportAudio::sequenceAudio() {
    return *static_cast<const SequenceAudioSuite*>(
        instance_.holder(ExporterInstance::kSequenceAudio).get());
}

// Bits are rounded up to whole bytes per sample, so stereo 24-bit gives 2 * 3 = 6. A constructed
// object has at least one channel and 8 bits, so dividing by this value never divides by 0.
std::uint32_t ExportAudio::bytesPerFrame() const {
    return static_cast<std::uint32_t>(channelCount_) * ((format_.bitsPerSample + 7u) / 8u);
}

void ExportAudio::checkHostValues() const {
    // Ticks per sample are checked first because the later checks divide by them.
    if (ticksPerSample_ <= 0) {
        refuse(formatString("Invalid audio ticks per sample: %lld (sample rate: %g)",
                            static_cast<long long>(ticksPerSample_), sampleRate_));
    }
    if (timing_.ticksPerSecond <= 0 || timing_.ticksPerFrame <= 0 ||
        timing_.ticksPerFrame > timing_.ticksPerSecond) {
        refuse(formatString("Invalid ticks per frame: %lld (ticks per second: %lld)",
                            static_cast<long long>(timing_.ticksPerFrame),
                            static_cast<long long>(timing_.ticksPerSecond)));
    }
    if (timing_.duration < 0) {
        refuse(formatString("Invalid export duration: %lld",
                            static_cast<long long>(timing_.duration)));
    }
    // The stream's header says the rate and its bytes per second in 32 bits.
    const double largestRate = double(std::numeric_limits<std::uint32_t>::max() / bytesPerFrame());
    // The negated test also refuses NaN. Stereo 16-bit has 4 bytes per frame, giving a largest
    // rate of 4294967295 / 4 = 1073741823.
    if (!(sampleRate_ >= 1 && sampleRate_ <= largestRate)) {
        refuse(formatString("Invalid audio sample rate: %g", sampleRate_));
    }
    // The largest block of a regular group: a group and one frame (the
    // ticks of a group never exceed those of a second, so the sum cannot
    // overflow unless a second nearly fills 63 bits).
    const std::int64_t groupTicks =
        timing_.ticksPerSecond / timing_.ticksPerFrame * timing_.ticksPerFrame;
    // With 1000 ticks per second and 40 per frame, a group is 25 frames or 1000 ticks, and its
    // largest block spans 1040 ticks. At 21 ticks per sample that is 1040 / 21 = 49 sample frames,
    // which must fit in 2^31 - 1 bytes.
    if (groupTicks > std::numeric_limits<std::int64_t>::max() - timing_.ticksPerFrame ||
        std::uint64_t((groupTicks + timing_.ticksPerFrame) / ticksPerSample_) >
            kLargestChunkBytes / bytesPerFrame()) {
        refuse(formatString("Audio block too large: %g Hz, %lld ticks per frame", sampleRate_,
                            static_cast<long long>(timing_.ticksPerFrame)));
    }
}

void ExportAudio::begin(std::int64_t startTime) {
    // Checking before makeAudioRenderer means a refusal leaves no renderer to release.
    checkHostValues();
    sequenceAudio().makeAudioRenderer(pluginID_, startTime, channelType_, kRenderSampleType,
                                      static_cast<float>(sampleRate_), &rendererID_);
    rendererMade_ = true;
    samplesRemaining_ = totalSampleFrames_;
    // At least 1 (1000 / 40 = 25 in the example above), since ticks per frame above ticks per
    // second were refused. This keeps the modulo in writesBlockAt defined.
    frameGroupSize_ = timing_.ticksPerSecond / timing_.ticksPerFrame;
    ensureChannelCapacity(timing_.ticksPerFrame * (frameGroupSize_ + 1) / ticksPerSample_);
    // Set last, so after a begin that threw, writesBlockAt stays false and addStream and
    // renderForFrame do nothing.
    begun_ = true;
}

void ExportAudio::addStream(AviWriter& writer) {
    if (!begun_) return;
    streamIndex_ = writer.addStream(avi::kAudio);
    // The rate is passed in whole hertz, dropping any fraction; checkHostValues kept it between 1
    // and the 32-bit limit.
    writer.stream(streamIndex_)
        .setAudioFormat(format_.formatTag, static_cast<std::uint16_t>(channelCount_),
                        static_cast<std::uint32_t>(sampleRate_), format_.bitsPerSample,
                        channelMask_);
    writer_ = &writer;
}

std::int64_t ExportAudio::groupSampleFrames() const {
    // Truncates like totalSampleFrames_: 25 * 40 / 21 = 47 rather than 47.6. The fraction each
    // regular block drops stays in samplesRemaining_ for the last block.
    return frameGroupSize_ * timing_.ticksPerFrame / ticksPerSample_;
}

void ExportAudio::renderForFrame(std::uint32_t frameNumber) {
    if (!writesBlockAt(frameNumber)) return;
    if (writer_ == nullptr) throw std::logic_error("ExportAudio: no audio stream added");
    std::int64_t samples = samplesRemaining_;
    // Only a group that ends before the last frame is regular. With 60 frames and groups of 25,
    // frames 0 and 25 render a group's sample frames, and frame 50, whose group would reach 75,
    // renders everything left.
    if (frameNumber + frameGroupSize_ < timing_.numFrames) {
        samples = groupSampleFrames();
        // Clipping to what is left keeps samplesRemaining_ from going negative.
        if (samplesRemaining_ < samples) {
            logLine_(formatString(
                "INTERNAL ERROR: samplesToRender > m_samplesRemaining: %lld > "
                "%lld, frameNumber: %u, frameGroupSize: %u",
                static_cast<long long>(samples), static_cast<long long>(samplesRemaining_),
                frameNumber, static_cast<unsigned>(frameGroupSize_)));
            samples = samplesRemaining_;
        }
    }
    fetchAudioBlock(samples);
    samplesRemaining_ -= samples;
}

void ExportAudio::fetchAudioBlock(std::int64_t sampleFrames) {
    // The last block may exceed the regular ones that begin checked.
    if (std::uint64_t(sampleFrames) > kLargestChunkBytes / bytesPerFrame()) {
        refuse(formatString("Audio block too large: %lld sample frames",
                            static_cast<long long>(sampleFrames)));
    }
    // Grows the buffers and refreshes their pointers before the copy below is taken, so the copy
    // points into the current buffers.
    ensureChannelCapacity(sampleFrames);
    const SequenceAudioSuite& suite = sequenceAudio();
    std::int32_t maxBlip = 0;
    // The most sample frames one getAudio call may deliver; it stays 0 if the host writes nothing.
    suite.getMaxBlip(rendererID_, timing_.ticksPerFrame, &maxBlip);
    logLine_(formatString("a: %u, s: %lld, maxBlip: %d", blocksFetched_++,
                          static_cast<long long>(sampleFrames), maxBlip));

    // A host that names no positive largest block renders the rest of the
    // block in one call, so that the loop always makes progress.
    std::vector<float*> pointers = channelPointers_;
    // The copy advances after each call, so the next call fills the following part of each
    // channel, while channelPointers_ stays at the buffer starts for convert. A 1000-frame block
    // with a largest block of 400 takes calls of 400, 400 and 200.
    for (std::int64_t left = sampleFrames; left > 0;) {
        const std::int64_t frames = maxBlip > 0 ? std::min<std::int64_t>(left, maxBlip) : left;
        const HostResult result =
            suite.getAudio(rendererID_, static_cast<std::uint32_t>(frames), pointers.data(), 0);
        if (result != kHostOk) {
            throw Exporter::ExportError(result, formatString("GetAudio() failed: %d", result));
        }
        for (float*& pointer : pointers)
            pointer += frames;
        left -= frames;
    }

    const std::uint64_t bytes = std::uint64_t(sampleFrames) * bytesPerFrame();
    // The interleave buffer is reused and only grows, so after a smaller block it holds unused
    // bytes past `bytes`.
    if (interleaved_.size() < bytes) interleaved_.resize(bytes);
    // A block of no sample frames skips conversion but still writes a chunk of 0 bytes.
    if (sampleFrames > 0) convert(sampleFrames, bytes);
    writer_->writeChunk(streamIndex_, interleaved_.data(), bytes,
                        static_cast<std::uint32_t>(sampleFrames), false);
}

void ExportAudio::convert(std::int64_t sampleFrames, std::uint64_t bytes) {
    unsigned char* out = interleaved_.data();
    if (format_.audioSuiteSlot == kFloatInterleave) {
        // Frame-major order puts each frame's channels side by side (L R L R for stereo), each
        // float copied as its in-memory bytes.
        for (std::int64_t frame = 0; frame < sampleFrames; ++frame) {
            for (const float* channel : channelPointers_) {
                std::memcpy(out, channel + frame, sizeof(float));
                out += sizeof(float);
            }
        }
        return;
    }
    const auto* audio =
        static_cast<const AudioSuite*>(instance_.holder(ExporterInstance::kAudio).get());
    audio->fromFloat[format_.audioSuiteSlot](channelPointers_.data(), out, channelCount_,
                                             static_cast<std::int32_t>(sampleFrames));
    // Adding 128 in byte arithmetic wraps: signed -128 (0x80) becomes 0x00, 0 becomes 0x80 and 127
    // (0x7F) becomes 0xFF.
    if (format_.bitsPerSample == 8) {
        for (std::uint64_t i = 0; i < bytes; ++i)
            out[i] = static_cast<unsigned char>(out[i] + 128);
    }
}

void ExportAudio::ensureChannelCapacity(std::int64_t sampleFrames) {
    // Capacity only grows: buffers that are already large enough are kept, along with their
    // pointers.
    if (capacity_ >= sampleFrames) return;
    for (std::size_t channel = 0; channel < channels_.size(); ++channel) {
        channels_[channel] = std::vector<float>();  // frees before the larger one is made
        channels_[channel].resize(static_cast<std::size_t>(sampleFrames));
        // resize moved the data, so the pointer is taken again.
        channelPointers_[channel] = channels_[channel].data();
    }
    capacity_ = sampleFrames;
}

void ExportAudio::release() noexcept {
    if (!rendererMade_) return;
    // Cleared before the call, so a second release, or the destructor after an explicit release,
    // does nothing.
    rendererMade_ = false;
    try {
        sequenceAudio().releaseAudioRenderer(pluginID_, rendererID_);
    } catch (...) {
        // The suite was acquired when the renderer was made: nothing throws.
    }
}

}  // namespace premiere
