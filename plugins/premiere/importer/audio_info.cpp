/*
 * Checks one AVI audio stream's format in init, then turns the host's requests for blocks of
 * sample frames into reads across the stream's chunks and a conversion to one float array per
 * channel. init must run first: it sets the chunk list, the format and the valid flag that every
 * other method reads. A failed init leaves a state that reports, and serves, a silent substitute.
 * importAudio keeps the position after each block, so a request with a negative position continues
 * where the last one ended. Its reads go through the importer's file handle and move that handle's
 * position.
 */
#include "importer/audio_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

#include "importer/importer_names.h"
#include "importer/tervolin_importer.h"
#include "support/premiere_log.h"
#include "support/texts.h"

namespace premiere {
namespace {

// The two accepted wave tags are matched through the sub format GUID that waveGuid builds from
// them, and kMaxBlockFrames caps a block at the largest signed 32-bit count.
constexpr std::uint32_t kFormatPcm = 1;
constexpr std::uint32_t kFormatFloat = 3;
constexpr std::uint16_t kMaxChannels = 32;
constexpr std::uint32_t kMaxBlockFrames = std::numeric_limits<std::int32_t>::max();

// {tag-0000-0010-8000-00AA00389B71}: the sub format of a plain wave tag.
AviGuid waveGuid(std::uint32_t tag) {
    return {tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// Compares field by field, the last eight bytes with memcmp.
bool sameGuid(const AviGuid& a, const AviGuid& b) {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

struct SpeakerLabel {
    std::uint32_t bit;
    std::int32_t label;
};
// Maps each single speaker bit of a channel mask to the host's label value; the labels do not
// follow the bit order in every entry, so the table, not the bit position, decides the label, and
// a bit not listed gets 0.
constexpr SpeakerLabel kSpeakerLabels[] = {
    {0x1, 100},    {0x2, 101},    {0x4, 102},    {0x8, 103},    {0x10, 104},    {0x20, 105},
    {0x40, 107},   {0x80, 108},   {0x100, 106},  {0x200, 109},  {0x400, 110},   {0x800, 111},
    {0x1000, 112}, {0x2000, 114}, {0x4000, 113}, {0x8000, 115}, {0x10000, 117}, {0x20000, 116},
};

}  // namespace

AudioInfo::AudioInfo(TervolinImporter& importer) : importer_(importer) {
    PremiereLog::print("AudioInfo::AudioInfo()");
}

AudioInfo::~AudioInfo() {
    try {
        PremiereLog::print("AudioInfo::~AudioInfo()");
    } catch (...) {
        // Nothing escapes a destructor.
    }
}

const std::vector<AviChunkEntry>& AudioInfo::chunks() const {
    // The odml list when its index is marked valid, else the idx1 list; chunkAt's binary search
    // needs whichever is used to be sorted by bytesBefore.
    return stream_->indexValid ? stream_->odmlChunks : stream_->idx1Chunks;
}

std::int32_t AudioInfo::sampleTypeFor(std::uint32_t formatCode, std::uint32_t bits) {
    // Float samples take the float type whatever their bit count; any other tag, and PCM of widths
    // other than 8, 16, 24 or 32, map to the substitute's type.
    if (formatCode == kFormatFloat) return kAudioSample32BitFloat;
    if (formatCode != kFormatPcm) return kAudioSampleOther;
    switch (bits) {
        case 8:
            return kAudioSample8BitInt;
        case 16:
            return kAudioSample16BitInt;
        case 24:
            return kAudioSample24BitInt;
        case 32:
            return kAudioSample32BitInt;
        default:
            return kAudioSampleOther;
    }
}

std::int32_t AudioInfo::channelLabelFor(std::uint32_t speakerBit) {
    for (const SpeakerLabel& entry : kSpeakerLabels) {
        if (entry.bit == speakerBit) return entry.label;
    }
    return 0;
}

std::string AudioInfo::guidText(const AviGuid& guid) {
    // The 36 characters plus the terminator fit in the 40.
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", guid.data1,
                  guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2],
                  guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    return text;
}

AviGuid AudioInfo::subFormat() const {
    const std::uint16_t tag = format_.format.wFormatTag;
    // Only the extensible format carries a sub format; for any other tag one is built from the
    // tag, so PCM and float compare equal however they are stored.
    return tag == kWaveFormatExtensible ? format_.subFormat : waveGuid(tag);
}

std::int32_t AudioInfo::init(const AviStream& stream) {
    // Cleared first and set only at the end, so every early return leaves the substitute state;
    // the length is taken before the checks so the substitute still logs it.
    valid_ = false;
    stream_ = &stream;
    numSampleFrames_ = stream.strh.dwLength;
    if (stream.strf.size() < sizeof(AviPcmFormat)) {
        PremiereLog::print("Avi audio stream format size is too small: %d",
                           static_cast<int>(stream.strf.size()));
        return imBadFile;
    }
    // Zeroed before the copy: a plain format shorter than the extensible one leaves the mask and
    // sub format zero, and a longer strf is cut to the struct's size.
    format_ = AviWaveFormatExtensible{};
    std::memcpy(&format_, stream.strf.data(), std::min(stream.strf.size(), sizeof format_));
    const AviPcmFormat& f = format_.format;
    const AviGuid sub = subFormat();
    const bool pcm = sameGuid(sub, waveGuid(kFormatPcm));
    const bool isFloat = sameGuid(sub, waveGuid(kFormatFloat));
    if (!pcm && !isFloat) {
        PremiereLog::print("Avi unsupported audio stream format: %s", guidText(sub).c_str());
        return imBadFile;
    }
    // A stream without channels or samples per second has nothing to play.
    if (f.nChannels == 0 || f.nSamplesPerSec == 0) {
        PremiereLog::print("Avi audio stream without channels or rate: %d, %u", f.nChannels,
                           f.nSamplesPerSec);
        return imBadFile;
    }
    if (f.nChannels > kMaxChannels) {
        PremiereLog::print("Avi too many audio channels: %d", f.nChannels);
        return imBadFile;
    }
    const std::uint32_t bits = f.wBitsPerSample;
    // Float blocks are converted as 32-bit samples: narrower ones would be
    // read past the block.
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || (isFloat && bits != 32)) {
        PremiereLog::print("Avi unsupported audio bits per sample: %d", f.wBitsPerSample);
        return imBadFile;
    }
    // One block must hold exactly one sample per channel, e.g. stereo 24-bit gives 2 × 3 = 6
    // bytes; importAudio derives byte positions and the float layout from it.
    if (f.nBlockAlign != f.nChannels * (bits / 8)) {
        PremiereLog::print(
            "Avi audio stream format error: nBlockAlign != nChannels * (wBitsPerSample / 8)");
        return imBadFile;
    }
    sampleType_ = sampleTypeFor(pcm ? kFormatPcm : kFormatFloat, bits);
    audioPosition_ = 0;
    valid_ = true;
    return imNoErr;
}

std::uint16_t AudioInfo::substituteChannels() const {
    // Gives the host 1 to 32 channels even when the rejected format declares 0 or too many.
    return std::clamp<std::uint16_t>(format_.format.nChannels, 1, kMaxChannels);
}

void AudioInfo::fillAudioInfo(FileInfoRecord& info) const {
    const AviPcmFormat& f = format_.format;
    if (!valid_) PremiereLog::print("Audio is INVALID! Dummy:");
    PremiereLog::print("Audio info:");
    PremiereLog::print("    wFormatTag:      %d", f.wFormatTag);
    PremiereLog::print("    format guid:     %s", guidText(subFormat()).c_str());
    PremiereLog::print("    nChannels:       %d", f.nChannels);
    PremiereLog::print("    nSamplesPerSec:  %u", f.nSamplesPerSec);
    PremiereLog::print("    wBitsPerSample:  %d", f.wBitsPerSample);
    PremiereLog::print("    dwChannelMask:   0x%x", format_.dwChannelMask);
    PremiereLog::print("    numSampleFrames: %llu",
                       static_cast<unsigned long long>(numSampleFrames_));
    if (valid_) {
        info.audioChannels = f.nChannels;
        info.audioSampleRate = static_cast<float>(f.nSamplesPerSec);
        info.audioSampleType = sampleType_;
        info.audioDuration = static_cast<std::int64_t>(numSampleFrames_);
    } else {
        info.audioChannels = substituteChannels();
        // A rejected stream's rate is clamped to 1000–192000 Hz and its duration is 0.
        info.audioSampleRate =
            static_cast<float>(std::clamp<std::uint32_t>(f.nSamplesPerSec, 1000, 192000));
        info.audioSampleType = kAudioSampleOther;
        info.audioDuration = 0;
    }
}

std::size_t AudioInfo::chunkAt(std::uint64_t position) const {
    const std::vector<AviChunkEntry>& list = chunks();
    // upper_bound finds the first chunk starting after position, and the one before it is the only
    // candidate. Example: chunks at bytesBefore 0 (size 100) and 100 (size 50): position 120 gives
    // index 1, position 150 gives 2, the list size.
    const auto after = std::upper_bound(
        list.begin(), list.end(), position, [](std::uint64_t value, const AviChunkEntry& chunk) {
            return value < static_cast<std::uint64_t>(chunk.bytesBefore);
        });
    // Before the first chunk, or in a gap past the candidate's end: no chunk holds the byte.
    if (after == list.begin()) return list.size();
    const AviChunkEntry& chunk = *(after - 1);
    if (position >= static_cast<std::uint64_t>(chunk.bytesBefore) + chunk.size) return list.size();
    return static_cast<std::size_t>(after - 1 - list.begin());
}

std::int32_t AudioInfo::importAudio(const ImportAudioRecord& record) {
    const std::uint32_t frames = record.size;
    float** const channels = record.buffer;
    if (!valid_) {
        // The substitute is silence in as many channels as it announced.
        if (channels != nullptr) {
            for (std::uint16_t c = 0; c < substituteChannels(); ++c) {
                if (channels[c] != nullptr) std::fill(channels[c], channels[c] + frames, 0.0f);
            }
        }
        return imNoErr;
    }
    const std::int64_t position = record.position;
    // A negative position continues from the end of the last block, kept in audioPosition_.
    const std::int64_t start = position < 0 ? audioPosition_ : position;
    // A block reaching past the last 64-bit position ends there: it lies
    // beyond every stream, and reads as silence.
    constexpr std::int64_t kLastPosition = std::numeric_limits<std::int64_t>::max();
    const std::int64_t end = start > kLastPosition - frames ? kLastPosition : start + frames;
    PremiereLog::print("importAudioRec7P->position: %lld", static_cast<long long>(position));
    PremiereLog::print("m_audioPosition           : %lld", static_cast<long long>(audioPosition_));
    PremiereLog::print("startPos                  : %lld", static_cast<long long>(start));
    PremiereLog::print("importAudioRec7P->size    : %u", frames);
    PremiereLog::print("endPos                    : %lld", static_cast<long long>(end));
    PremiereLog::print("m_numAudioSampleFrames    : %lld",
                       static_cast<long long>(numSampleFrames_));
    // Nonzero in a valid state, since init required it to equal channels times bytes per sample;
    // e.g. blockAlign 4 and start 1000 give startBytes 4000.
    const std::uint64_t blockAlign = format_.format.nBlockAlign;
    // A start whose byte position leaves 64 bits is past every chunk.
    const std::uint64_t startBytes =
        static_cast<std::uint64_t>(start) <= std::numeric_limits<std::uint64_t>::max() / blockAlign
            ? blockAlign * static_cast<std::uint64_t>(start)
            : std::numeric_limits<std::uint64_t>::max();
    // At most 128 × (2^32 − 1), so the product stays within 64 bits before the 32-bit check below.
    const std::uint64_t sizeBytes = blockAlign * frames;
    PremiereLog::print("startPosBytes             : %lld", static_cast<long long>(startBytes));
    PremiereLog::print("sizeBytes                 : %lld", static_cast<long long>(sizeBytes));
    // The host's conversions count sample frames in 32 signed bits.
    if (sizeBytes > 0xFFFFFFFFu || frames > kMaxBlockFrames) return imDecompressionError;
    // The buffer only grows and is reused by later calls.
    if (readBuffer_.size() < sizeBytes) readBuffer_.resize(sizeBytes);

    const std::vector<AviChunkEntry>& list = chunks();
    fileio::File& file = importer_.m_file;
    std::uint64_t read = 0;
    // Starts in the chunk that holds startBytes and walks on through the list until the block is
    // full or the chunks run out; a failed seek or short read ends the loop, keeping what was
    // read.
    for (std::size_t c = chunkAt(startBytes); read < sizeBytes && c < list.size(); ++c) {
        const AviChunkEntry& chunk = list[c];
        const std::uint64_t inChunk =
            startBytes + read - static_cast<std::uint64_t>(chunk.bytesBefore);
        // The rest of the chunk or the rest of the block, whichever is smaller.
        const std::uint64_t n = std::min<std::uint64_t>(chunk.size - inChunk, sizeBytes - read);
        const std::int64_t filePos = chunk.offset + static_cast<std::int64_t>(inChunk);
        PremiereLog::print("reading : %lld, %lld, %lld", static_cast<long long>(startBytes + read),
                           static_cast<long long>(filePos), static_cast<long long>(n));
        if (!file.seek(filePos)) {
            PremiereLog::print("importAudio: seek error: %lld, pos: %lld",
                               static_cast<long long>(filePos),
                               static_cast<long long>(file.tell()));
            break;
        }
        const std::uint64_t got = file.read(readBuffer_.data() + read, n);
        read += got;
        if (got != n) {
            PremiereLog::print("importAudio: read error: %lld, read: %lld",
                               static_cast<long long>(n), static_cast<long long>(got));
            break;
        }
    }
    PremiereLog::print("fill    : %lld", static_cast<long long>(sizeBytes - read));
    // What the file does not hold is silence: 0x80 in unsigned 8-bit
    // samples, zero bytes in every other type.
    const std::uint8_t silence = sampleType_ == kAudioSample8BitInt ? 0x80 : 0;
    std::fill(readBuffer_.begin() + static_cast<std::ptrdiff_t>(read),
              readBuffer_.begin() + static_cast<std::ptrdiff_t>(sizeBytes), silence);
    // The next block with a negative position starts here, even when part of this one was silence.
    audioPosition_ = end;

    const std::int32_t channelCount = format_.format.nChannels;
    const auto frameCount = static_cast<std::int32_t>(frames);
    void* block = readBuffer_.data();
    switch (sampleType_) {
        case kAudioSample8BitInt:
            // Unsigned wave samples become signed ones: 0x80 is silence.
            for (std::uint64_t i = 0; i < sizeBytes; ++i)
                readBuffer_[i] = static_cast<std::uint8_t>(readBuffer_[i] + 128);
            importer_.getSuites().audio.get()->toFloat[0](block, channels, channelCount,
                                                          frameCount);
            return imNoErr;
        case kAudioSample16BitInt:
        case kAudioSample24BitInt:
        case kAudioSample32BitInt: {
            // The slot is the type's distance from the 16-bit type plus one, so 16-bit takes slot
            // 1 and slot 0 stays the 8-bit one.
            const int slot = sampleType_ - kAudioSample16BitInt + 1;
            importer_.getSuites().audio.get()->toFloat[slot](block, channels, channelCount,
                                                             frameCount);
            return imNoErr;
        }
        case kAudioSample32BitFloat:
            // Interleaved floats are copied out directly: frame f, channel c sits at byte (f ×
            // channels + c) × 4, e.g. stereo frame 3, channel 1 at byte 28; memcpy avoids
            // unaligned float reads.
            for (std::uint32_t f = 0; f < frames; ++f) {
                for (std::int32_t c = 0; c < channelCount; ++c) {
                    std::memcpy(&channels[c][f],
                                readBuffer_.data() + (std::uint64_t(f) * channelCount + c) * 4, 4);
                }
            }
            return imNoErr;
        default:
            return imDecompressionError;
    }
}

void AudioInfo::writeChannelLayout(ChannelLayoutRecord& record) const {
    const std::uint16_t channels = format_.format.nChannels;
    const std::uint32_t count = std::min<std::uint32_t>(channels, kMaxChannels);
    std::uint32_t mask = 0;
    // Only the extensible format carries a mask; a plain stream of 2 or 6 channels takes all bits,
    // so its first count bits label the channels in order (stereo gets the labels of 0x1 and 0x2),
    // and other plain counts get no labels written.
    if (format_.format.wFormatTag == kWaveFormatExtensible) {
        mask = format_.dwChannelMask;
    } else if (count == 2 || count == 6) {
        mask = 0xFFFFFFFFu;
    }
    std::uint32_t written = 0;
    // One label per set bit, lowest bit first, stopping at count; with fewer set bits than
    // channels the remaining labels stay as the record held them.
    for (std::uint32_t bit = 0; bit < 32 && written < count; ++bit) {
        if ((mask >> bit & 1) != 0) record.channelLabels[written++] = channelLabelFor(1u << bit);
    }
    PremiereLog::print("Audio channel layout (%d channels):", channels);
    for (std::uint32_t k = 0; k < count; ++k) {
        PremiereLog::print("    %d: %s", static_cast<int>(k),
                           GetAudioChannelLabelName(record.channelLabels[k]));
    }
}

std::string AudioInfo::describe() const {
    if (!valid_) return "Invalid audio stream\n";
    std::uint64_t bytes = 0;
    // Sums the sizes of the chunks in whichever list chunks() picks.
    for (const AviChunkEntry& chunk : chunks())
        bytes += chunk.size;
    std::ostringstream text;
    text << "Size: " << mebibyteText(bytes) << "\n"
         << "Channels: " << format_.format.nChannels << "\n"
         << "Rate: " << format_.format.nSamplesPerSec << " Hz\n"
         << "Type: " << sampleTypeText(sampleType_) << "\n";
    return text.str();
}

}  // namespace premiere
