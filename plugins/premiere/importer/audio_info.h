#pragma once
// The importer's state for one audio stream of an open file: PCM or IEEE
// float of 8, 16, 24 or 32 bits, 1 to 32 channels, blocks consistent with
// the sample size. Serves the host's blocks of samples as one float array
// per channel, reading across chunk boundaries and filling with silence
// what the file does not hold. A stream that fails the checks can still
// stand in the host's list as a silent substitute.

#include <cstdint>
#include <string>
#include <vector>

#include "avi/avi_records.h"
#include "avi/avi_stream.h"
#include "host/importer_records.h"

namespace premiere {

class TervolinImporter;

// kPrAudioSampleType_Other: the substitute's sample type.
constexpr std::int32_t kAudioSampleOther = 14;

class AudioInfo {
public:
    explicit AudioInfo(TervolinImporter& importer);
    ~AudioInfo();
    AudioInfo(const AudioInfo&) = delete;
    AudioInfo& operator=(const AudioInfo&) = delete;

    // 0 when the stream is accepted (the state is then valid), else 2.
    std::int32_t init(const AviStream& stream);
    bool valid() const { return valid_; }

    // The audio fields of the host's file information; a state that is not
    // valid describes a silent substitute.
    void fillAudioInfo(FileInfoRecord& info) const;
    // 0; 36 for a block of more than 2^32 - 1 bytes or 2^31 - 1 sample
    // frames. A substitute writes silence into the host's arrays.
    std::int32_t importAudio(const ImportAudioRecord& record);
    // The labels of the stream's channel mask (valid states only).
    void writeChannelLayout(ChannelLayoutRecord& record) const;
    // The analysis text's lines for this stream.
    std::string describe() const;

    static std::int32_t channelLabelFor(std::uint32_t speakerBit);
    static std::int32_t sampleTypeFor(std::uint32_t formatCode, std::uint32_t bits);
    // "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x".
    static std::string guidText(const AviGuid& guid);

private:
    const std::vector<AviChunkEntry>& chunks() const;
    // The chunk holding stream byte `position`, or chunks().size().
    std::size_t chunkAt(std::uint64_t position) const;
    AviGuid subFormat() const;
    std::uint16_t substituteChannels() const;

    TervolinImporter& importer_;
    bool valid_ = false;
    const AviStream* stream_ = nullptr;
    std::uint64_t numSampleFrames_ = 0;
    std::int32_t sampleType_ = kAudioSampleOther;
    AviWaveFormatExtensible format_{};
    std::int64_t audioPosition_ = 0;
    std::vector<std::uint8_t> readBuffer_;
};

}  // namespace premiere
