#pragma once
// The records the host and the read streams exchange: the stream format
// record (184 bytes), with a video stream's BITMAPINFOHEADER or an audio
// stream's host audio format at 88, and the frame record (208 bytes).
// Packed, little-endian, every byte not named is 0.

#include <cstddef>
#include <cstdint>

#include "avi/avi_records.h"
#include "host/audio_format.h"
#include "host/plane_layout.h"

namespace vegas {

#pragma pack(push, 1)

constexpr std::int32_t kStreamKindAudio = 1;
constexpr std::int32_t kStreamKindVideo = 2;

// The host's stream format record.
struct HostStreamFormat {
    std::int32_t recordSize;  // 184
    std::int32_t kind;        // kStreamKindAudio or kStreamKindVideo
    std::int64_t length;      // frames, or sample frames
    std::uint8_t zero16[8];
    std::int32_t value24;  // 64 video, 32 audio
    std::int32_t value28;  // -1 video, 0 audio
    std::int32_t value32;
    std::int32_t fieldOrder;  // video: 1 upper first, 2 lower first, 0 progressive
    double frameRate;         // video
    double value48;           // video: 1.0
    std::uint8_t zero56[8];
    std::int32_t hasAlpha;  // video
    std::uint8_t zero68[20];
    union {
        AviBitmapInfoHeader video;
        _sfwaveformat audio;
    } format;
    std::uint8_t zero128[56];
};

// The host's record of one decoded frame.
struct HostFrameRecord {
    std::int64_t frame;
    std::int64_t value8;  // 0
    double value16;       // 1.0
    std::int32_t frameBytes;
    std::int32_t value28;                  // 1
    std::uint8_t outputFormatBytes24[64];  // bytes 24 to 87 of the output format
    AviBitmapInfoHeader bitmap;
    PlaneLayout planes;
    std::uint8_t zero156[52];
};

#pragma pack(pop)

static_assert(sizeof(HostStreamFormat) == 184, "host stream format record");
static_assert(offsetof(HostStreamFormat, length) == 8 &&
                  offsetof(HostStreamFormat, value24) == 24 &&
                  offsetof(HostStreamFormat, fieldOrder) == 36 &&
                  offsetof(HostStreamFormat, frameRate) == 40 &&
                  offsetof(HostStreamFormat, value48) == 48 &&
                  offsetof(HostStreamFormat, hasAlpha) == 64 &&
                  offsetof(HostStreamFormat, format) == 88,
              "host stream format layout");
static_assert(sizeof(HostFrameRecord) == 208, "host frame record");
static_assert(offsetof(HostFrameRecord, frameBytes) == 24 &&
                  offsetof(HostFrameRecord, outputFormatBytes24) == 32 &&
                  offsetof(HostFrameRecord, bitmap) == 96 &&
                  offsetof(HostFrameRecord, planes) == 136,
              "host frame record layout");

}  // namespace vegas
