#pragma once
// The kit's audio helpers: sample types by format tag and bit count.

#include <cstdint>

namespace vegas {

constexpr std::uint16_t kWaveFormatPcm = 1;
constexpr std::uint16_t kWaveFormatFloat = 3;

// The sample type of integer PCM or float samples of `bits` bits; 0 for a
// pair the host has no type for.
std::int32_t SfAudio_GetSampleType2(std::uint16_t formatTag, std::uint16_t bits);
// The format tag and bits of a sample type; 0 for an unknown type.
std::uint16_t SfAudio_FormatTagFromSampleType(std::int32_t sampleType);
std::uint16_t SfAudio_BitsFromSampleType(std::int32_t sampleType);

}  // namespace vegas
