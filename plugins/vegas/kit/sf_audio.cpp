/*
 * Converts between the host's numbered sample types and format-tag and bit-depth pairs through one
 * table, and fills and compares the host's stream wave format from a wave format header.
 * setSampleKind stores a known pair as its type number alone and an unknown pair raw behind a
 * flag; sampleFormatTag and sampleBits read back either form.
 */
#include "kit/sf_audio.h"

#include <cstring>

#include "host/audio_format.h"

namespace vegas {
namespace {

struct SampleType {
    std::int32_t type;
    std::uint16_t formatTag;
    std::uint16_t bits;
};

// The host's sample types, numbered by us.
constexpr SampleType kSampleTypes[] = {
    {1, kWaveFormatPcm, 8},  {2, kWaveFormatPcm, 16},   {3, kWaveFormatPcm, 24},
    {4, kWaveFormatPcm, 32}, {5, kWaveFormatFloat, 32}, {6, kWaveFormatFloat, 64},
};

// Linear scan; an unknown type gives null, which both accessors turn into 0.
const SampleType* findType(std::int32_t type) {
    for (const SampleType& row : kSampleTypes) {
        if (row.type == type) return &row;
    }
    return nullptr;
}

// The tag the samples are stored with: the extensible form names it in the
// first word of its sub-format.
std::uint16_t effectiveTag(const AviWaveFormatExtensible& format) {
    if (format.format.wFormatTag != kWaveFormatExtensible) return format.format.wFormatTag;
    // For the extensible tag, the low 16 bits of the sub-format's first word are taken as the tag.
    return static_cast<std::uint16_t>(format.subFormat.data1);
}

}  // namespace

// First row matching both fields: float with 32 bits gives 5, PCM with 12 bits gives 0.
std::int32_t SfAudio_GetSampleType2(std::uint16_t formatTag, std::uint16_t bits) {
    for (const SampleType& row : kSampleTypes) {
        if (row.formatTag == formatTag && row.bits == bits) return row.type;
    }
    return 0;
}

std::uint16_t SfAudio_FormatTagFromSampleType(std::int32_t sampleType) {
    const SampleType* row = findType(sampleType);
    return row != nullptr ? row->formatTag : 0;
}

std::uint16_t SfAudio_BitsFromSampleType(std::int32_t sampleType) {
    const SampleType* row = findType(sampleType);
    return row != nullptr ? row->bits : 0;
}

// A known pair keeps only its type number and clears the raw fields; an unknown one, such as PCM
// with 12 bits, sets the flag and keeps tag 1 and 12 bits raw.
void _sfwaveformat::setSampleKind(std::uint16_t tag, std::uint16_t sampleBits) {
    sampleType = SfAudio_GetSampleType2(tag, sampleBits);
    flags = 0;
    formatTag = 0;
    bits = 0;
    if (sampleType == 0) {
        flags = kAudioFormatNoSampleType;
        formatTag = tag;
        bits = sampleBits;
    }
}

std::uint16_t _sfwaveformat::sampleFormatTag() const {
    return (flags & kAudioFormatNoSampleType) != 0 ? formatTag
                                                   : SfAudio_FormatTagFromSampleType(sampleType);
}

std::uint16_t _sfwaveformat::sampleBits() const {
    return (flags & kAudioFormatNoSampleType) != 0 ? bits : SfAudio_BitsFromSampleType(sampleType);
}

void _sfwaveformat::Init(std::int32_t size, const AviWaveFormatExtensible& format) {
    // Zeroing the whole record first leaves every field Init does not set at zero, channelMask
    // included for a non-extensible header.
    std::memset(this, 0, sizeof *this);
    const AviPcmFormat& pcm = format.format;
    recordSize = size;
    setSampleKind(effectiveTag(format), pcm.wBitsPerSample);
    sampleRate = static_cast<std::int32_t>(pcm.nSamplesPerSec);
    channels = pcm.nChannels;
    blockAlign = pcm.nBlockAlign;
    if (pcm.wFormatTag == kWaveFormatExtensible) channelMask = format.dwChannelMask;
    bytesPerSecond = static_cast<std::int32_t>(pcm.nAvgBytesPerSec);
}

bool _sfwaveformat::operator==(const AviWaveFormatExtensible& format) const {
    _sfwaveformat stream;
    stream.Init(sizeof stream, format);
    // Goes through the read-back accessors, so a known and a raw encoding of the same pair compare
    // equal; bytesPerSecond and channelMask are not compared.
    return sampleFormatTag() == stream.sampleFormatTag() && sampleBits() == stream.sampleBits() &&
           channels == stream.channels && sampleRate == stream.sampleRate &&
           blockAlign == stream.blockAlign;
}

}  // namespace vegas
