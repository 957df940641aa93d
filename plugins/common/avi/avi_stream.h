#pragma once
// The in-memory record of one AVI stream, shared by the writer and the
// reader, and the chunk ids derived from it.

#include <cstdint>
#include <vector>

#include "avi/avi_records.h"

// One data chunk: the writer's pending chunk, or a chunk the reader found.
struct AviChunkEntry {
    // File offset of the chunk payload.
    std::int64_t offset = 0;
    std::uint32_t size = 0;
    // Writer: the duration given for the chunk; 0 in reader lists.
    std::uint32_t duration = 0;
    // Reader: payload bytes of the same stream in the same list before this
    // chunk; 0 in the writer.
    std::int64_t bytesBefore = 0;
    bool keyframe = false;
};

// One 'ix##' standard index: its header as stored and its entries.
struct AviStdIndex {
    AviStdIndexHeader header{};
    std::vector<AviStdIndexEntry> entries;
};

namespace avi {
constexpr std::uint32_t kVideo = 0x73646976;  // 'vids'
constexpr std::uint32_t kAudio = 0x73647561;  // 'auds'
}  // namespace avi

class AviStream {
public:
    // A stream with `strh` fccType = type and an empty super index for its
    // chunk id; everything else zero, no positions.
    AviStream(std::uint64_t number, std::uint32_t type);

    // Two characters of the stream number (its tens, then its units, as
    // digits for numbers 0 to 99), then "dc" for video, "wb" for audio and
    // "??" for any other type: stream 7 video is '07dc'.
    std::uint32_t chunkId() const;
    // 'ix' and the same two number characters.
    std::uint32_t indexChunkId() const;

    // Makes this a video stream: 'vids', the FourCC as handler and
    // compression, a BITMAPINFOHEADER (biSize 40 + extraCount) followed by
    // the extra bytes as 'strf'.
    void setVideoFormat(std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                        std::uint32_t fourcc, std::uint32_t rate, std::uint32_t scale,
                        std::uint32_t imageSize, std::uint32_t extraCount, const void* extra);
    // Makes this an audio stream of whole bytes per sample; writes the
    // 16-byte PCM form, or the 40-byte extensible form when the layout needs
    // it (more than two channels, a mask other than the default, bits not a
    // multiple of 8, integer samples above 16 bits).
    void setAudioFormat(std::uint16_t formatTag, std::uint16_t channels, std::uint32_t sampleRate,
                        std::uint16_t bitsPerSample, std::uint32_t channelMask);

    // Indexes `chunks` against the 'movi' list at `baseOffset` into a new
    // standard index, and adds its super-index entry for an 'ix##' chunk to
    // be written at `indexPosition`.
    const AviStdIndex& buildStdIndex(const std::vector<AviChunkEntry>& chunks,
                                     std::int64_t baseOffset, std::int64_t indexPosition);

    // The 'strf' bytes after the fixed part (40 bytes for video, 18 for
    // audio, none for other types): the codec's stream header of a video
    // stream.
    std::vector<std::uint8_t> formatExtraData() const;

    std::uint64_t number;
    AviStreamHeader strh{};
    std::vector<std::uint8_t> strf;
    AviSuperIndexHeader superIndex{};
    std::vector<AviSuperIndexEntry> superIndexEntries;
    std::vector<AviStdIndex> stdIndexes;
    // Reader: the OpenDML index was read without error.
    bool indexValid = false;
    std::vector<AviChunkEntry> idx1Chunks;
    std::vector<AviChunkEntry> odmlChunks;
    // Writer: file offsets of the 'indx' and 'strh' payloads, -1 for none,
    // and the bytes reserved for 'indx'.
    std::int64_t indxPosition = -1;
    std::uint64_t indxReserve = 0;
    std::int64_t strhPosition = -1;
    // Writer: chunks of the current segment not yet indexed.
    std::vector<AviChunkEntry> pendingChunks;
};
