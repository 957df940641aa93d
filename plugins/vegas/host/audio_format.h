#pragma once
// The host's audio format (`_sfwaveformat`), 32 bytes, packed, little-endian.
// The same record stands in a render template (twice) and at offset 88 of
// an audio stream's format record:
//
//   0   int32   record size, 32
//   4   int32   host sample type (0 when the host has none for the samples)
//   8   int32   sample rate
//   12  uint16  channels
//   14  uint16  block align: bytes of one sample frame
//   16  uint32  channel mask of the extensible form; 0 where there is none
//   20  int32   flags: kAudioFormatNoSampleType
//   24  uint16  format tag  } only with kAudioFormatNoSampleType; the
//   26  uint16  bits        } sample type names them otherwise
//   28  int32   bytes per second

#include <cstddef>
#include <cstdint>

#include "avi/avi_records.h"

namespace vegas {

// The host has no sample type for the format tag and bits, which the
// record then carries itself.
constexpr std::int32_t kAudioFormatNoSampleType = 8;

#pragma pack(push, 1)

struct _sfwaveformat {
    std::int32_t recordSize;
    std::int32_t sampleType;
    std::int32_t sampleRate;
    std::uint16_t channels;
    std::uint16_t blockAlign;
    std::uint32_t channelMask;
    std::int32_t flags;
    std::uint16_t formatTag;
    std::uint16_t bits;
    std::int32_t bytesPerSecond;

    // The record of a 40-byte WAVEFORMATEX (the short form zero-filled to
    // 40 bytes, or the extensible form, whose sub-format gives the tag),
    // with `size` as its record size. Block align and bytes per second are
    // the stream's own.
    void Init(std::int32_t size, const AviWaveFormatExtensible& format);
    // The host's sample type of (tag, bits), or flag kAudioFormatNoSampleType
    // with tag and bits when the host has none.
    void setSampleKind(std::uint16_t tag, std::uint16_t sampleBits);
    // The format tag and bits of the samples, by the sample type or, with
    // kAudioFormatNoSampleType, as carried; 0 when neither names them.
    std::uint16_t sampleFormatTag() const;
    std::uint16_t sampleBits() const;
    // The same samples (kind, bits, channels, rate and block align) as the
    // stream of `format`. Channel mask and bytes per second are not
    // compared: they do not change the bytes a read delivers.
    bool operator==(const AviWaveFormatExtensible& format) const;
};

#pragma pack(pop)

static_assert(sizeof(_sfwaveformat) == 32, "host audio format");
static_assert(offsetof(_sfwaveformat, sampleType) == 4 &&
                  offsetof(_sfwaveformat, sampleRate) == 8 &&
                  offsetof(_sfwaveformat, channels) == 12 &&
                  offsetof(_sfwaveformat, blockAlign) == 14 &&
                  offsetof(_sfwaveformat, channelMask) == 16 &&
                  offsetof(_sfwaveformat, flags) == 20 &&
                  offsetof(_sfwaveformat, formatTag) == 24 && offsetof(_sfwaveformat, bits) == 26 &&
                  offsetof(_sfwaveformat, bytesPerSecond) == 28,
              "host audio format layout");

}  // namespace vegas
