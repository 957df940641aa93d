/*
 * Builds host records byte by byte. `audioFormatBytes` lays out the 32-byte audio format.
 * `audioStreamRecordBytes` embeds that format at 88 of a stream record, and
 * `putTemplateAudioFormats` copies it twice into a template record. `fileChannelMask` and
 * `fileFormIsExtensible` predict how a render describes the audio in its file, and
 * `everyTemplateAudioFormat` lists the formats that tests loop over.
 */
#include "harness/host_records.h"

namespace vegas_harness {

std::uint32_t fileChannelMask(const HostAudio& audio) {
    // Stereo with mask 0 reads as 3. Any other channel count keeps its mask, so mono without a
    // mask stays 0.
    return audio.channels == 2 && audio.channelMask == 0 ? 3 : audio.channelMask;
}

bool fileFormIsExtensible(const HostAudio& audio) {
    const std::uint32_t mask = fileChannelMask(audio);
    // For example, 24-bit PCM stereo with mask 0: the mask becomes 3, so the stereo clause is
    // false, and 24 is a multiple of 8. Tag 1 above 16 bits still makes it extensible. 16-bit
    // stereo with no mask gives false.
    return audio.channels > 2 || (audio.channels == 1 && mask != 0) ||
           (audio.channels == 2 && mask != 3) || audio.bits % 8 != 0 ||
           (audio.tag == 1 && audio.bits > 16);
}

std::vector<HostAudio> everyTemplateAudioFormat() {
    const struct {
        std::int32_t sampleType;
        std::uint16_t tag, bits;
    } types[] = {{1, 1, 8}, {2, 1, 16}, {3, 1, 24}, {4, 1, 32}, {5, 3, 32}};
    const struct {
        std::uint16_t channels;
        std::uint32_t mask;
    } layouts[] = {{1, 0}, {2, 0}, {6, 0x3F}};
    std::vector<HostAudio> formats;
    for (const auto& type : types) {
        // 5 types by 3 layouts give 15 formats in type-major order. Each keeps the default rate of
        // 48000 and a block align of -1.
        for (const auto& layout : layouts) {
            formats.push_back(
                HostAudio{type.sampleType, type.tag, type.bits, layout.channels, layout.mask});
        }
    }
    return formats;
}

Bytes audioFormatBytes(const HostAudio& audio) {
    Bytes bytes(32, 0);
    // Derived from channels and bits unless blockAlign is set. For example, 6 channels of 24 bits
    // give 18.
    const std::uint16_t blockAlign = audio.frameBytes();
    putAt(bytes.data(), 0, std::int32_t{32});
    putAt(bytes.data(), 4, audio.sampleType);
    putAt(bytes.data(), 8, audio.rate);
    putAt(bytes.data(), 12, audio.channels);
    putAt(bytes.data(), 14, blockAlign);
    putAt(bytes.data(), 16, audio.channelMask);
    // Only sample type 0 writes flag 8 with the tag and bits; for every other type, bytes 20 to 27
    // stay zero.
    if (audio.sampleType == 0) {
        putAt(bytes.data(), 20, std::int32_t{8});
        putAt(bytes.data(), 24, audio.tag);
        putAt(bytes.data(), 26, audio.bits);
    }
    // Bytes per second. For example, 18 × 48000 = 864000.
    putAt(bytes.data(), 28, static_cast<std::uint32_t>(blockAlign * audio.rate));
    return bytes;
}

Bytes audioStreamRecordBytes(const HostAudio& audio, std::int64_t length) {
    Bytes bytes(184, 0);
    putAt(bytes.data(), 0, std::int32_t{184});
    putAt(bytes.data(), 4, std::int32_t{1});
    putAt(bytes.data(), 8, length);
    putAt(bytes.data(), 24, std::int32_t{32});
    const Bytes format = audioFormatBytes(audio);
    // The 32-byte format fills bytes 88 to 119 of the 184-byte record.
    std::memcpy(bytes.data() + 88, format.data(), format.size());
    return bytes;
}

void putTemplateAudioFormats(void* templateRecord, const HostAudio& audio) {
    const Bytes format = audioFormatBytes(audio);
    // Both copies are the same format, so the caller's record must reach at least byte 176.
    std::memcpy(static_cast<std::uint8_t*>(templateRecord) + 72, format.data(), format.size());
    std::memcpy(static_cast<std::uint8_t*>(templateRecord) + 144, format.data(), format.size());
}

void putBitmapHeader(void* record, std::size_t offset, std::int32_t width, std::int32_t height,
                     std::uint16_t bitCount, std::uint32_t compression, std::uint32_t imageSize) {
    putAt(record, offset, std::uint32_t{40});
    putAt(record, offset + 4, width);
    putAt(record, offset + 8, height);
    putAt(record, offset + 12, std::uint16_t{1});
    putAt(record, offset + 14, bitCount);
    putAt(record, offset + 16, compression);
    putAt(record, offset + 20, imageSize);
}

}  // namespace vegas_harness
