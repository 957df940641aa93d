/*
 * Builds the plug-in's template list from a fixed table, keeping only rows whose format the codec
 * tables know, and turns list entries, or the host's project settings, into zeroed malloc'd host
 * template records. Each record comes from allocTemplate with its sizes and version set. Its fixed
 * fields and 16 extra bytes are then filled, and writeTemplateStrings writes the name and
 * description into the string area, which follows the extra bytes rounded up to a multiple of
 * four. validateTemplate instead copies a given template and sizes its frame and stream headers to
 * a source's frames, turning non-square pixels into a wider or narrower width.
 */
#include "render/render_templates.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/file_io_ids.h"
#include "host/result_codes.h"
#include "kit/sf_audio.h"
#include "platform/guid_literal.h"

namespace vegas {
namespace {

using platform::guidFromRegistryForm;

// guid refers to a 39-char array: the 38-character braced registry form plus its terminator.
struct TemplateRow {
    const char (&guid)[39];
    const char16_t* name;
    std::int32_t formatId;
};

// Table order is list order, and formatId is a CodecInfos trvType. "Project default" and 8-bit RGB
// share id 101.
const TemplateRow kTemplateTable[] = {
    {"{89351C3D-439F-49C8-A6A0-1F4C86F46900}", u"Project default", 101},
    {"{30B3474E-1FA6-46B9-9915-DABC2964745F}", u"Tervolin 8-bit RGB", 101},
    {"{8443FD19-E46F-4486-920C-497968B3FE65}", u"Tervolin 8-bit RGBA", 102},
    {"{31360700-8A88-43BF-97BA-588C9A234986}", u"Tervolin 8-bit YUV 4:4:4", 103},
    {"{B4260937-60E9-43D6-8725-B3BCAADCF1A0}", u"Tervolin 8-bit YUV 4:2:2", 104},
    {"{A402CFFC-9C56-46D0-BA66-8E16FC6C4454}", u"Tervolin 8-bit YUV 4:2:0", 105},
    {"{8125974C-3A1B-4475-A77F-EE7082B92A48}", u"Tervolin 8-bit YUV 4:0:0 (greyscale)", 107},
    {"{0AD339CB-E6AD-45B8-8305-AA7CCFFDD445}", u"Tervolin 8-bit YUVA 4:4:4:4", 106},
    {"{9EF8F471-21C8-4396-A89E-5554E6E0DE57}", u"Tervolin 10-bit RGB", 109},
    {"{7A9DA0F5-A71F-477F-B6B7-A51C3A7A697A}", u"Tervolin 10-bit RGBA", 110},
    {"{C9CF5001-0C03-4867-9597-F39F20F69A4C}", u"Tervolin 10-bit YUV 4:4:4", 118},
    {"{A6750AF1-634C-470A-9A32-596BA02F66E2}", u"Tervolin 10-bit YUV 4:2:2", 108},
    {"{42D07D98-B8D5-4C80-B24A-75C906B8C937}", u"Tervolin 10-bit YUV 4:2:0", 123},
    {"{C70B53E0-0277-46F6-9073-6F6D11273112}", u"Tervolin 10-bit YUV 4:0:0 (greyscale)", 115},
    {"{19BB7599-99D0-487D-8569-79E8172F79B1}", u"Tervolin 12-bit RGB", 111},
    {"{A1181FFD-5F98-4ADB-A533-B0CD71D0FEBC}", u"Tervolin 12-bit RGBA", 112},
    {"{230902F6-9E16-45AD-944E-79AC4184B1EA}", u"Tervolin 14-bit RGB", 113},
    {"{D1C37BCE-A253-44F7-9DB0-EE354E584FB4}", u"Tervolin 14-bit RGBA", 114},
};

// Counts UTF-16 units up to the terminator; text must be non-null and terminated.
std::size_t textLength(const char16_t* text) {
    std::size_t length = 0;
    while (text[length] != u'\0')
        ++length;
    return length;
}

// Byte offset of the string area.
std::uint64_t stringAreaOffset(const SfTemplateRecord* record) {
    // The string area is rounded up to a multiple of four. With extraSize 16 it begins 16 bytes
    // past the fixed part; with extraSize 5 it begins 8 bytes past.
    return kTemplateFixedBytes + (static_cast<std::uint64_t>(record->extraSize) + 3) / 4 * 4;
}

std::uint8_t* extraData(SfTemplateRecord* record) {
    return reinterpret_cast<std::uint8_t*>(record) + kTemplateFixedBytes;
}

// The audio format a template record leaves unset.
bool audioFormatUnset(const _sfwaveformat& format) {
    // With the flag set the format tag decides, otherwise the sample type does; zero means unset.
    return (format.flags & kAudioFormatNoSampleType) != 0 ? format.formatTag == 0
                                                          : format.sampleType == 0;
}

}  // namespace

std::vector<TemplateInfo> buildTemplateList(const CodecInfos& codecInfos) {
    std::vector<TemplateInfo> list;
    for (const TemplateRow& row : kTemplateTable) {
        try {
            // The lookup is only an existence test: a throw drops the row, and the found codec is
            // not used.
            codecInfos.Lookup_by_trvType(row.formatId);
        } catch (const std::runtime_error&) {
            continue;
        }
        // Every kept entry starts with audio on, 48000 Hz, 16-bit, stereo and zeroed extra bytes.
        TemplateInfo info{
            guidFromRegistryForm(row.guid), row.name, row.formatId, true, 48000, 16, 2, {}};
        list.push_back(info);
    }
    return list;
}

_sfwaveformat initAudioFormat(std::uint16_t formatTag, std::int32_t sampleRate, std::uint16_t bits,
                              std::uint16_t channels) {
    // 20-bit PCM is stored in 24 bits. For 24-bit stereo at 48000, blockAlign is 24*2/8 = 6 and
    // bytesPerSecond is 288000.
    const std::uint16_t stored = formatTag == kWaveFormatPcm && bits == 20 ? 24 : bits;
    _sfwaveformat format{};
    format.recordSize = sizeof(_sfwaveformat);
    format.setSampleKind(formatTag, stored);
    format.sampleRate = sampleRate;
    format.channels = channels;
    format.blockAlign = static_cast<std::uint16_t>(stored * channels / 8);
    format.bytesPerSecond = format.blockAlign * sampleRate;
    return format;
}

SfTemplateRecord* allocTemplate(std::int32_t extraSize, const char16_t* name,
                                const char16_t* description) {
    // Negative sizes are rejected before the unsigned conversion below could turn them huge.
    if (extraSize < 0) return nullptr;
    std::uint64_t chars = 0;
    // Each given text counts its terminator, so "Project Settings" and "Render Audio and Video"
    // give 17 + 23 = 40 units, or 80 bytes.
    if (name != nullptr) chars += textLength(name) + 1;
    if (description != nullptr) chars += textLength(description) + 1;
    const std::uint64_t size =
        kTemplateMinimumBytes + static_cast<std::uint64_t>(extraSize) + 2 * chars;
    // This keeps totalSize, and every count derived from it, within the positive int32 range.
    if (size > 0x7FFFFFFF) return nullptr;
    // calloc leaves every field not set below zero, which the fill functions rely on for their
    // defaults.
    auto* record = static_cast<SfTemplateRecord*>(std::calloc(1, static_cast<std::size_t>(size)));
    if (record == nullptr) return nullptr;
    record->totalSize = static_cast<std::uint32_t>(size);
    record->version = kTemplateVersion;
    record->extraSize = extraSize;
    record->charCount = static_cast<std::int32_t>(chars);
    return record;
}

bool templateSizesValid(const SfTemplateRecord* record) {
    // Only lower bounds are checked here; writeTemplateStrings clamps charCount to the space that
    // actually remains.
    return record->extraSize >= 0 && record->charCount >= 0 &&
           record->totalSize >=
               kTemplateMinimumBytes + static_cast<std::uint64_t>(record->extraSize);
}

bool writeTemplateStrings(SfTemplateRecord* record, const std::u16string& name,
                          const std::u16string& description) {
    if (!templateSizesValid(record)) return false;
    const std::uint64_t area = stringAreaOffset(record);
    // An area past totalSize would make the subtraction below wrap around.
    if (area > record->totalSize) return false;
    // What the record has room for, whatever its count says.
    const std::uint64_t capacity = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(record->charCount), (record->totalSize - area) / 2);
    // With no room, nothing is written, yet the call still counts as success.
    if (capacity == 0) return true;
    // The name is cut to capacity-1 units so that its terminator fits. With capacity 10, "Project
    // Settings" becomes 9 units plus NUL and the description is dropped. With capacity 40, the
    // description gets up to 22 units plus NUL.
    std::u16string text = name.substr(0, static_cast<std::size_t>(capacity - 1));
    text.push_back(u'\0');
    if (text.size() < capacity) {
        text += description.substr(0, static_cast<std::size_t>(capacity - text.size() - 1));
        text.push_back(u'\0');
    }
    // Only text.size() units are written; any units after them keep calloc's zeros.
    std::memcpy(reinterpret_cast<std::uint8_t*>(record) + area, text.data(), text.size() * 2);
    return true;
}

SfTemplateRecord* fillTemplate(const TemplateInfo& info, std::int32_t index,
                               const FormatTables& tables) {
    // Both lookups throw before anything is allocated, so a missing row leaks no record.
    const CodecInfo& codec = tables.codecInfos.Lookup_by_trvType(info.formatId);
    const FormatInfo& frames = tables.formatInfos.Lookup_by_trvType(codec.compressFromType);
    SfTemplateRecord* record = allocTemplate(kTemplateExtraBytes, info.name.c_str(), u"");
    if (record == nullptr) return nullptr;
    record->index = index;
    record->classId = kRenderFileClassReportedId;
    record->templateId = info.guid;
    record->value56 = 200;
    // Both audio formats are made identical.
    if (info.hasAudio) {
        record->hasAudio = 1;
        record->audio =
            initAudioFormat(kWaveFormatPcm, info.sampleRate, info.bitsPerSample, info.channels);
        record->audio2 = record->audio;
    }
    record->value256 = 200;
    record->value260 = 1;
    // The frames header describes the uncompressed input and the stream header the codec output.
    // Width and height stay zero here; validateTemplate is what sets them.
    record->frames.biSize = sizeof(AviBitmapInfoHeader);
    record->frames.biPlanes = 1;
    record->frames.biBitCount = frames.bitCount;
    record->frames.biCompression = frames.fcc;
    record->value304 = 64;
    record->value308 = -1;
    record->pixelAspect = 1.0;
    record->hasAlpha = (codec.flags & kFormatAlpha) != 0 ? 1 : 0;
    record->stream = record->frames;
    record->stream.biCompression = codec.fcc;
    record->stream.biBitCount = codec.bitCount;
    record->value432 = 1;
    std::memcpy(extraData(record), info.extra, sizeof info.extra);
    // The result is ignored because allocTemplate has just set consistent sizes.
    writeTemplateStrings(record, info.name, u"");
    return record;
}

SfTemplateRecord* projectTemplate(const SfTemplateRecord& host) {
    SfTemplateRecord* record =
        allocTemplate(kTemplateExtraBytes, u"Project Settings", u"Render Audio and Video");
    if (record == nullptr) return nullptr;
    record->index = host.index;
    record->hasAudio = host.hasAudio;
    record->audio = host.audio;
    // An unset second audio format falls back to the first.
    record->audio2 = audioFormatUnset(host.audio2) ? host.audio : host.audio2;
    record->classId = kRenderFileClassReportedId;
    record->value56 = 200;
    record->value256 = 200;
    record->value260 = 1;
    record->frames = host.frames;
    // Everything from value304 to the end of the stream header as the host
    // has it.
    constexpr std::size_t kFirst = offsetof(SfTemplateRecord, value304);
    constexpr std::size_t kEnd = offsetof(SfTemplateRecord, zero408);
    std::memcpy(reinterpret_cast<std::uint8_t*>(record) + kFirst,
                reinterpret_cast<const std::uint8_t*>(&host) + kFirst, kEnd - kFirst);
    // A stream header with zero height is taken as unset and replaced by the frames header.
    if (record->stream.biHeight == 0) record->stream = record->frames;
    // The extra bytes are copied only when the host's extra size matches exactly; otherwise they
    // stay zero.
    if (host.extraSize == kTemplateExtraBytes) {
        std::memcpy(extraData(record),
                    reinterpret_cast<const std::uint8_t*>(&host) + kTemplateFixedBytes,
                    kTemplateExtraBytes);
    }
    writeTemplateStrings(record, u"Project Settings", u"Render Audio and Video");
    return record;
}

HRESULT validateTemplate(const SfTemplateRecord& templ, const SfTemplateRecord& source,
                         const CodecInfos& codecInfos, SfTemplateRecord** result) {
    // *result is set before any check, so the caller owns the copy even on the error returns
    // below.
    auto* copy = static_cast<SfTemplateRecord*>(std::malloc(templ.totalSize));
    if (copy == nullptr) return E_OUTOFMEMORY;
    std::memcpy(copy, &templ, templ.totalSize);
    *result = copy;
    std::int32_t width = source.frames.biWidth;
    const std::int32_t height = source.frames.biHeight;
    if (source.pixelAspect != 1.0) {
        // A width of 720 at aspect 0.9091 gives 655.05, truncated to 655. The negated range test
        // also turns away NaN.
        const double scaled = width * source.pixelAspect + 0.5;
        // The host's aspect is trusted no further than an int width.
        if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return E_INVALIDARG;
        width = static_cast<std::int32_t>(scaled);
        copy->pixelAspect = 1.0;
    }
    copy->frames.biWidth = width;
    copy->frames.biHeight = height;
    try {
        const CodecInfo& codec = codecInfos.Lookup_by_fcc(copy->stream.biCompression);
        // When xSub is 2, for example, an odd width yields kErrorTemplateSize. This return leaves
        // the copy with its new width and height but not its image sizes.
        if (width % codec.xSub != 0 || height % codec.ySub != 0) return kErrorTemplateSize;
    } catch (const std::runtime_error&) {
        // A format the plug-in does not know: nothing to check.
    }
    setImageSize(&copy->frames);
    std::memcpy(reinterpret_cast<std::uint8_t*>(copy) + 316,
                reinterpret_cast<const std::uint8_t*>(&source) + 316, 4);
    copy->value320 = source.value320;
    // The stream header takes the same dimensions as the frames header.
    copy->stream.biWidth = width;
    copy->stream.biHeight = height;
    setImageSize(&copy->stream);
    return S_OK;
}

}  // namespace vegas
