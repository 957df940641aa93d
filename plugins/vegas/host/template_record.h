#pragma once
// The host's render template record. Packed, little-endian; every byte not
// named is 0.
//
//   0    fixed part (below), 536 bytes
//   536  extra data, extraSize bytes, padded to a multiple of 4
//   ...  string area: charCount UTF-16 units, the name and then the
//        description, each zero-terminated

#include <cstddef>
#include <cstdint>

#include "avi/avi_records.h"
#include "host/audio_format.h"
#include "platform/com.h"

namespace vegas {

#pragma pack(push, 1)

struct SfTemplateRecord {
    std::uint32_t totalSize;
    std::uint32_t version;  // kTemplateVersion
    std::uint8_t zero8[4];
    std::int32_t index;
    std::uint8_t zero16[8];
    GUID classId;
    GUID templateId;
    std::int32_t value56;  // 200
    std::int32_t hasAudio;
    std::uint8_t zero64[8];
    _sfwaveformat audio;
    std::uint8_t zero104[40];
    _sfwaveformat audio2;
    std::uint8_t zero176[80];
    std::int32_t value256;  // 200
    std::int32_t value260;  // 1
    // The frames the host delivers.
    AviBitmapInfoHeader frames;
    std::int32_t value304;  // 64
    std::int32_t value308;  // -1
    std::int64_t value312;
    std::int64_t value320;
    double pixelAspect;  // 1.0
    std::int64_t value336;
    std::int32_t hasAlpha;
    std::uint8_t zero348[20];
    // The compressed stream.
    AviBitmapInfoHeader stream;
    std::uint8_t zero408[24];
    std::int32_t value432;  // 1
    std::uint8_t zero436[92];
    std::int32_t charCount;
    std::int32_t extraSize;
};

#pragma pack(pop)

constexpr std::uint32_t kTemplateVersion = 0x2030000;
// The fixed part, and the least a record with no extra data and no text
// may hold.
constexpr std::size_t kTemplateFixedBytes = 536;
constexpr std::size_t kTemplateMinimumBytes = 540;

static_assert(sizeof(SfTemplateRecord) == kTemplateFixedBytes, "template record");
static_assert(
    offsetof(SfTemplateRecord, index) == 12 && offsetof(SfTemplateRecord, classId) == 24 &&
        offsetof(SfTemplateRecord, templateId) == 40 && offsetof(SfTemplateRecord, value56) == 56 &&
        offsetof(SfTemplateRecord, hasAudio) == 60 && offsetof(SfTemplateRecord, audio) == 72 &&
        offsetof(SfTemplateRecord, audio2) == 144 && offsetof(SfTemplateRecord, value256) == 256 &&
        offsetof(SfTemplateRecord, frames) == 264 && offsetof(SfTemplateRecord, value304) == 304 &&
        offsetof(SfTemplateRecord, pixelAspect) == 328 &&
        offsetof(SfTemplateRecord, hasAlpha) == 344 && offsetof(SfTemplateRecord, stream) == 368 &&
        offsetof(SfTemplateRecord, value432) == 432 &&
        offsetof(SfTemplateRecord, charCount) == 528 &&
        offsetof(SfTemplateRecord, extraSize) == 532,
    "template record layout");

}  // namespace vegas
