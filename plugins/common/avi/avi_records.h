#pragma once
// The records of an OpenDML AVI file, field for field as stored: packed,
// fixed-width, little-endian (the only byte order the plug-ins run on), so a
// record is read and written with one memcpy.
//
// The file as the writer lays it out (sizes are payload sizes; an odd
// payload is followed by a zero pad byte the size does not count):
//
//   'RIFF' 'AVI '                      first segment
//     'LIST' 'hdrl'
//       'avih' (56)                    AviMainHeader
//       'LIST' 'strl'                  one per stream, in stream order
//         'strh' (56)                  AviStreamHeader
//         'strf'                       video: AviBitmapInfoHeader + codec
//                                      stream header; audio: AviPcmFormat or
//                                      AviWaveFormatExtensible
//         'indx' (reserve)             AviSuperIndexHeader + entries, zero
//                                      until the file is finalised
//       'LIST' 'odml'
//         'dmlh' (248)                 AviOdmlHeader
//     'LIST' 'movi'                    data chunks '##dc' / '##wb', then one
//                                      'ix##' per stream with chunks here
//     'idx1'                           AviIndexEntry per data chunk of this
//                                      first segment
//   'RIFF' 'AVIX'                      each further segment: 'LIST' 'movi'
//                                      with its data and 'ix##' chunks

#include <cstddef>
#include <cstdint>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "AVI records are stored in the host's byte order, which must be little-endian"
#endif

#pragma pack(push, 1)

// 'avih'
struct AviMainHeader {
    std::uint32_t dwMicroSecPerFrame;
    std::uint32_t dwMaxBytesPerSec;
    std::uint32_t dwPaddingGranularity;
    std::uint32_t dwFlags;
    // Frames of the first segment.
    std::uint32_t dwTotalFrames;
    std::uint32_t dwInitialFrames;
    std::uint32_t dwStreams;
    // Largest data chunk with header and pad.
    std::uint32_t dwSuggestedBufferSize;
    std::uint32_t dwWidth;
    std::uint32_t dwHeight;
    std::uint32_t dwReserved[4];
};
static_assert(sizeof(AviMainHeader) == 56, "avih payload");

constexpr std::uint32_t kAviHasIndex = 0x10;  // AviMainHeader::dwFlags
constexpr std::uint32_t kAviKeyFrame = 0x10;  // AviIndexEntry::dwFlags

struct AviRect16 {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
};

// 'strh'
struct AviStreamHeader {
    std::uint32_t fccType;
    std::uint32_t fccHandler;
    std::uint32_t dwFlags;
    std::uint16_t wPriority;
    std::uint16_t wLanguage;
    std::uint32_t dwInitialFrames;
    std::uint32_t dwScale;
    std::uint32_t dwRate;
    std::uint32_t dwStart;
    // Sum of the durations of every chunk of the stream.
    std::uint32_t dwLength;
    // Largest chunk payload of the stream.
    std::uint32_t dwSuggestedBufferSize;
    std::uint32_t dwQuality;
    std::uint32_t dwSampleSize;
    AviRect16 rcFrame;
};
static_assert(sizeof(AviStreamHeader) == 56, "strh payload");
static_assert(offsetof(AviStreamHeader, dwScale) == 20 && offsetof(AviStreamHeader, rcFrame) == 48,
              "strh layout");

// Video 'strf', followed by the codec's extra bytes.
struct AviBitmapInfoHeader {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
static_assert(sizeof(AviBitmapInfoHeader) == 40, "video strf");

// Audio 'strf', short form.
struct AviPcmFormat {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
};
static_assert(sizeof(AviPcmFormat) == 16, "audio strf, PCM form");

struct AviGuid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};
static_assert(sizeof(AviGuid) == 16, "GUID");

// Audio 'strf', extensible form.
struct AviWaveFormatExtensible {
    AviPcmFormat format;  // wFormatTag 0xFFFE
    std::uint16_t cbSize;
    std::uint16_t wValidBitsPerSample;
    std::uint32_t dwChannelMask;
    AviGuid subFormat;
};
static_assert(sizeof(AviWaveFormatExtensible) == 40, "audio strf, extensible form");

constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;

// 'dmlh'
struct AviOdmlHeader {
    // Frames of the whole file, every segment.
    std::uint32_t dwTotalFrames;
    std::uint32_t dwFuture[61];
};
static_assert(sizeof(AviOdmlHeader) == 248, "dmlh payload");

// 'indx' begins with this, followed by AviSuperIndexEntry records.
struct AviSuperIndexHeader {
    std::uint16_t wLongsPerEntry;  // 4
    std::uint8_t bIndexSubType;    // 0
    std::uint8_t bIndexType;       // 0: an index of indexes
    std::uint32_t nEntriesInUse;
    std::uint32_t dwChunkId;
    std::uint32_t dwReserved[3];
};
static_assert(sizeof(AviSuperIndexHeader) == 24, "indx header");

struct AviSuperIndexEntry {
    // File offset of the 'ix##' chunk header.
    std::uint64_t qwOffset;
    // The whole 'ix##' chunk, header included.
    std::uint32_t dwSize;
    std::uint32_t dwDuration;
};
static_assert(sizeof(AviSuperIndexEntry) == 16, "indx entry");

// 'ix##' begins with this, followed by AviStdIndexEntry records.
struct AviStdIndexHeader {
    std::uint16_t wLongsPerEntry;  // 2
    std::uint8_t bIndexSubType;    // 0
    std::uint8_t bIndexType;       // 1: an index of chunks
    std::uint32_t nEntriesInUse;
    std::uint32_t dwChunkId;
    // File offset of the segment's 'LIST' 'movi' header.
    std::uint64_t qwBaseOffset;
    std::uint32_t dwReserved3;
};
static_assert(sizeof(AviStdIndexHeader) == 24, "ix header");

constexpr std::uint32_t kStdIndexDeltaFrame = 0x80000000;  // AviStdIndexEntry::dwSize

struct AviStdIndexEntry {
    // Chunk payload offset minus qwBaseOffset.
    std::uint32_t dwOffset;
    // Payload size; bit 31 set for a chunk that is not a key frame.
    std::uint32_t dwSize;
};
static_assert(sizeof(AviStdIndexEntry) == 8, "ix entry");

// 'idx1' entry.
struct AviIndexEntry {
    std::uint32_t ckid;
    std::uint32_t dwFlags;
    // Chunk header offset minus the offset of the 'movi' list type.
    std::uint32_t dwChunkOffset;
    std::uint32_t dwChunkLength;
};
static_assert(sizeof(AviIndexEntry) == 16, "idx1 entry");

#pragma pack(pop)
