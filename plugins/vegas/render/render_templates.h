#pragma once
// The render templates the plug-in offers (one per compressed format the
// codec library can produce, and "Project default"), and the host template
// records made from them. Records are allocated with malloc: the host owns
// them once handed out.

#include <cstdint>
#include <string>
#include <vector>

#include "format_tables.h"
#include "host/template_record.h"

namespace vegas {

struct TemplateInfo {
    GUID guid;
    std::u16string name;
    std::int32_t formatId;  // a CodecInfos trvType
    bool hasAudio;
    std::int32_t sampleRate;
    std::uint16_t bitsPerSample;
    std::uint16_t channels;
    std::uint8_t extra[16];
};

constexpr std::int32_t kTemplateExtraBytes = 16;

// The rows of the template table whose format the codec tables offer, in
// table order.
std::vector<TemplateInfo> buildTemplateList(const CodecInfos& codecInfos);

// The host audio format of (tag, rate, bits, channels); 20-bit PCM is held
// in 24-bit samples.
_sfwaveformat initAudioFormat(std::uint16_t formatTag, std::int32_t sampleRate, std::uint16_t bits,
                              std::uint16_t channels);

// A zeroed record of 540 + extraSize bytes plus room for the name and the
// description (each counted with its terminator when given; an empty text
// counts as one unit), with its sizes and version set. Null when memory
// runs out or extraSize is negative.
SfTemplateRecord* allocTemplate(std::int32_t extraSize, const char16_t* name,
                                const char16_t* description);

// Writes name and description into the record's string area, each cut to
// what the area holds and zero-terminated. False when the record's sizes do
// not describe a string area inside it.
bool writeTemplateStrings(SfTemplateRecord* record, const std::u16string& name,
                          const std::u16string& description);

// True when the record's size fields describe a record of its size.
bool templateSizesValid(const SfTemplateRecord* record);

// The host record of list entry `index`; null when memory runs out.
// Throws std::runtime_error when a table has no row for the template.
SfTemplateRecord* fillTemplate(const TemplateInfo& info, std::int32_t index,
                               const FormatTables& tables);

}  // namespace vegas

namespace vegas {

// A record from the project's settings in `host`: name "Project
// Settings", description "Render Audio and Video". Null when memory runs
// out.
SfTemplateRecord* projectTemplate(const SfTemplateRecord& host);

// A copy of `templ` sized for the frames of `source`, handed out through
// `result` whenever it was made: S_OK, kErrorTemplateSize when the size is
// not a multiple of the format's subsampling, E_OUTOFMEMORY.
HRESULT validateTemplate(const SfTemplateRecord& templ, const SfTemplateRecord& source,
                         const CodecInfos& codecInfos, SfTemplateRecord** result);

}  // namespace vegas
