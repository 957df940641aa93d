/*
 * Builds the shared stream record used by the writer and the reader: chunk ids from the stream
 * number and type, the 'strh' and 'strf' bytes of a video or audio stream, and each standard index
 * together with its super-index entry. The format setters replace `strh` whole, and `chunkId`
 * reads `strh.fccType`, so a stream's type must be set before its ids are taken. `buildStdIndex`
 * grows `stdIndexes` and `superIndexEntries` in step and counts each new index in `nEntriesInUse`.
 */
#include "avi/avi_stream.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// The tens digit goes in the low byte and the units digit in the next byte, so 42 gives '4' then
// '2'; from 100 on, the tens character is no longer a digit (123 gives 12 + '0').
std::uint32_t numberCharacters(std::uint64_t number) {
    const auto tens = static_cast<std::uint8_t>(number / 10 + '0');
    const auto units = static_cast<std::uint8_t>(number % 10 + '0');
    return std::uint32_t{tens} | std::uint32_t{units} << 8;
}

// Replaces any earlier contents, so `strf` holds exactly the packed record before extra bytes are
// appended.
template <class Record>
void assignBytes(std::vector<std::uint8_t>& bytes, const Record& record) {
    bytes.resize(sizeof(Record));
    std::memcpy(bytes.data(), &record, sizeof(Record));
}

}  // namespace

// `fccType` is set before `chunkId()` runs because the id's suffix depends on it.
AviStream::AviStream(std::uint64_t number, std::uint32_t type) : number(number) {
    strh.fccType = type;
    superIndex.wLongsPerEntry = 4;
    superIndex.dwChunkId = chunkId();
}

// Packed as a little-endian FourCC, first character in the low byte: stream 7 video is '0', '7',
// 'd', 'c'.
std::uint32_t AviStream::chunkId() const {
    const char* suffix = "??";
    if (strh.fccType == avi::kVideo) suffix = "dc";
    if (strh.fccType == avi::kAudio) suffix = "wb";
    return numberCharacters(number) | std::uint32_t(std::uint8_t(suffix[0])) << 16 |
           std::uint32_t(std::uint8_t(suffix[1])) << 24;
}

// Stream 7 gives 'ix07', with the number characters in the high two bytes.
std::uint32_t AviStream::indexChunkId() const {
    return std::uint32_t{'i'} | std::uint32_t{'x'} << 8 | numberCharacters(number) << 16;
}

void AviStream::setVideoFormat(std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                               std::uint32_t fourcc, std::uint32_t rate, std::uint32_t scale,
                               std::uint32_t imageSize, std::uint32_t extraCount,
                               const void* extra) {
    // Every earlier `strh` field, dwLength included, drops to zero, so this must run before those
    // fields are filled.
    strh = AviStreamHeader{};
    strh.fccType = avi::kVideo;
    strh.fccHandler = fourcc;
    strh.dwScale = scale;
    strh.dwRate = rate;
    strh.dwQuality = 10000;
    // Absolute values are used because a top-down bitmap stores a negative height.
    strh.rcFrame.right = static_cast<std::int16_t>(std::abs(width));
    strh.rcFrame.bottom = static_cast<std::int16_t>(std::abs(height));

    AviBitmapInfoHeader format{};
    format.biSize = 40 + extraCount;
    format.biWidth = width;
    format.biHeight = height;
    format.biPlanes = 1;
    format.biBitCount = bitCount;
    format.biCompression = fourcc;
    format.biSizeImage = imageSize;
    assignBytes(strf, format);
    const auto* extraBytes = static_cast<const std::uint8_t*>(extra);
    if (extraCount) strf.insert(strf.end(), extraBytes, extraBytes + extraCount);
}

void AviStream::setAudioFormat(std::uint16_t formatTag, std::uint16_t channels,
                               std::uint32_t sampleRate, std::uint16_t bitsPerSample,
                               std::uint32_t channelMask) {
    // Rounds up to whole bytes: 20 bits take 3 bytes, so stereo gives blockAlign 6, and at 48000
    // Hz dwRate is 288000 over dwScale 6.
    const std::uint32_t bytesPerSample = (bitsPerSample + 7u) / 8u;
    const std::uint32_t blockAlign = channels * bytesPerSample;
    strh = AviStreamHeader{};
    strh.fccType = avi::kAudio;
    strh.dwQuality = 10000;
    strh.dwScale = blockAlign;
    strh.dwSampleSize = blockAlign;
    strh.dwRate = blockAlign * sampleRate;

    AviPcmFormat pcm{};
    pcm.wFormatTag = formatTag;
    pcm.nChannels = channels;
    pcm.nSamplesPerSec = sampleRate;
    pcm.nAvgBytesPerSec = blockAlign * sampleRate;
    pcm.nBlockAlign = static_cast<std::uint16_t>(blockAlign);
    pcm.wBitsPerSample = static_cast<std::uint16_t>(8 * bytesPerSample);
    // For example, 16-bit stereo PCM with mask 3 keeps the short form, while mono with mask 4 or
    // 24-bit PCM (tag 1) switches to the extensible form.
    const bool extensible = channels > 2 || (channels == 1 && channelMask != 0) ||
                            (channels == 2 && channelMask != 3) || bitsPerSample % 8 != 0 ||
                            (formatTag == 1 && bitsPerSample > 16);
    if (!extensible) {
        assignBytes(strf, pcm);
        return;
    }
    AviWaveFormatExtensible format{};
    format.format = pcm;
    format.format.wFormatTag = kWaveFormatExtensible;
    // cbSize counts the 22 bytes after it: valid bits (2), channel mask (4) and GUID (16).
    format.cbSize = 22;
    format.wValidBitsPerSample = bitsPerSample;
    format.dwChannelMask = channelMask;
    // The sub-format GUID of a wave format tag: the tag, then the fixed
    // remainder {xxxxxxxx-0000-0010-8000-00AA00389B71}.
    format.subFormat =
        AviGuid{formatTag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    assignBytes(strf, format);
}

const AviStdIndex& AviStream::buildStdIndex(const std::vector<AviChunkEntry>& chunks,
                                            std::int64_t baseOffset, std::int64_t indexPosition) {
    AviStdIndex index;
    index.header.wLongsPerEntry = 2;
    index.header.bIndexType = 1;
    index.header.dwChunkId = chunkId();
    index.header.qwBaseOffset = static_cast<std::uint64_t>(baseOffset);
    index.header.nEntriesInUse = static_cast<std::uint32_t>(chunks.size());
    index.entries.reserve(chunks.size());
    std::uint32_t duration = 0;
    for (const AviChunkEntry& chunk : chunks) {
        // Offsets are stored relative to `baseOffset` in 32 bits, and bit 31 of the size marks a
        // chunk that is not a key frame.
        const auto offset = static_cast<std::uint32_t>(chunk.offset - baseOffset);
        index.entries.push_back({offset, chunk.size | (chunk.keyframe ? 0u : kStdIndexDeltaFrame)});
        duration += chunk.duration;
    }
    // The whole 'ix##' chunk: an 8-byte header, the 24-byte index header and 8 bytes per entry, so
    // 3 chunks give 56.
    const auto indexBytes =
        static_cast<std::uint32_t>(8 + sizeof(AviStdIndexHeader) + 8 * chunks.size());
    superIndexEntries.push_back({static_cast<std::uint64_t>(indexPosition), indexBytes, duration});
    ++superIndex.nEntriesInUse;
    stdIndexes.push_back(std::move(index));
    // The reference stays valid only until the next `buildStdIndex`, whose push_back may move the
    // vector.
    return stdIndexes.back();
}

std::vector<std::uint8_t> AviStream::formatExtraData() const {
    std::size_t fixed = 0;
    if (strh.fccType == avi::kVideo) fixed = sizeof(AviBitmapInfoHeader);
    // 16 PCM bytes plus cbSize; a short 16-byte PCM 'strf' therefore yields no extra data.
    if (strh.fccType == avi::kAudio) fixed = 18;  // WAVEFORMATEX up to and with cbSize
    if (strf.size() <= fixed) return {};
    return std::vector<std::uint8_t>(strf.begin() + static_cast<std::ptrdiff_t>(fixed), strf.end());
}
