#pragma once
// The host's records built byte by byte from their offset tables, without
// the plug-in's declarations, so that a wrong declaration cannot agree with
// itself on both sides of a test.

#include <cstdint>
#include <cstring>
#include <vector>

namespace vegas_harness {

using Bytes = std::vector<std::uint8_t>;

// Writes `value` at byte `offset` of a host record.
template <class T>
void putAt(void* record, std::size_t offset, const T& value) {
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &value, sizeof value);
}

template <class T>
T getAt(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof value);
    return value;
}

// An audio format as the host states it; aggregate-initialised in field
// order.
struct HostAudio {
    // The host's sample type: 1 to 4 integer PCM of 8, 16, 24 and 32 bits,
    // 5 32-bit float; 0 when the host has none, and the record carries the
    // tag and bits (flag 8).
    std::int32_t sampleType = 2;
    std::uint16_t tag = 1;
    std::uint16_t bits = 16;
    std::uint16_t channels = 2;
    std::uint32_t channelMask = 0;  // 0 where there is none
    std::uint32_t rate = 48000;
    // -1: channels x bytes per sample, as the samples take.
    std::int32_t blockAlign = -1;

    std::uint16_t frameBytes() const {
        return static_cast<std::uint16_t>(blockAlign >= 0 ? blockAlign
                                                          : channels * ((bits + 7) / 8));
    }
};

// The channel mask a render states in the file for `audio`: the host's, or
// for stereo without one, front left and right (3).
std::uint32_t fileChannelMask(const HostAudio& audio);
// Whether the file's 'strf' takes the 40-byte extensible form: more than two
// channels, a mono mask other than 0, a stereo mask other than 3, bits not
// a multiple of 8, integer PCM above 16 bits.
bool fileFormIsExtensible(const HostAudio& audio);

// Every sample type a template offers (8-, 16-, 24- and 32-bit PCM,
// 32-bit float), each in mono and stereo (no channel mask) and 5.1 (mask
// 0x3F).
std::vector<HostAudio> everyTemplateAudioFormat();

// The 32-byte host audio format: size 32 at 0, sample type 4, rate 8,
// channels 12 and block align 14 (16-bit), channel mask 16, flags 20, tag 24
// and bits 26 (16-bit, with flag 8 only), bytes per second 28.
Bytes audioFormatBytes(const HostAudio& audio);

// The 184-byte stream format record of an audio stream of `length` sample
// frames: 184 at 0, 1 (audio) at 4, the length (64-bit) at 8, 32 at 24, the
// audio format at 88.
Bytes audioStreamRecordBytes(const HostAudio& audio, std::int64_t length);

// Both audio formats of a render template record, at 72 and 144.
void putTemplateAudioFormats(void* templateRecord, const HostAudio& audio);

// The 40-byte BITMAPINFOHEADER at `offset`: size 40, width, height, one
// plane (16-bit), bit count (16-bit), compression, image size.
void putBitmapHeader(void* record, std::size_t offset, std::int32_t width, std::int32_t height,
                     std::uint16_t bitCount, std::uint32_t compression, std::uint32_t imageSize);

}  // namespace vegas_harness
