/*
 * Answers the host's parameter selectors by reading and rewriting the export parameters through
 * ParamAccess. Each update function rebuilds the value list of one parameter. The colour space,
 * render pixel format and format restriction lists depend on the current codec, colour space or
 * field type. validateParamChanged therefore reruns only the lists whose inputs changed, in an
 * order that lets a later list read what an earlier one settled. getParamSummary turns the current
 * values into two display texts, and queryOutputSettings copies them into the record the host
 * renders with.
 */
#include "exporter/export_params.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "exporter/param_access.h"
#include "support/format_tables.h"
#include "support/texts.h"

namespace premiere {
namespace {

// Covers the three field type values offered in updateFixedLists; any other value gets the
// fallback text, so the summary still has something to show.
const char* fieldTypeText(std::int32_t fieldType) {
    switch (fieldType) {
        case 0:
            return "Progressive";
        case 1:
            return "Upper First";
        case 2:
            return "Lower First";
        default:
            return "Unknown field type";
    }
}

// Covers the channel type values 1 to 3 offered in updateFixedLists; the same text serves the list
// entries and the audio summary.
const char* channelTypeText(std::int32_t channelType) {
    switch (channelType) {
        case 1:
            return "Mono";
        case 2:
            return "Stereo";
        case 3:
            return "5.1";
        default:
            return "Unknown channel type";
    }
}

// A whole ratio shows one decimal and any other ratio up to five significant digits: 1:1 gives
// "1.0", and 10:11 gives "0.90909".
std::string aspectText(const ParamRatio& aspect) {
    const double ratio = double(aspect.numerator) / double(aspect.denominator);
    return formatString(ratio == std::floor(ratio) ? "%.1f" : "%.5g", ratio);
}

// Every codec-dependent list and the summary look the codec up the same way, through the
// ADBEVideoCodec value in the sub type table, so they all see the same entry.
const SubTypeInfo& currentCodec(const ParamAccess& params) {
    return *GetSubTypeInfo_by_subType(params.value("ADBEVideoCodec").intValue);
}

// A ratio in lowest terms, in 64 bits so that no sign flip overflows; 0:0
// stays as it is.
std::pair<std::int64_t, std::int64_t> lowestTerms(const ParamRatio& ratio) {
    const std::int64_t numerator = ratio.numerator;
    const std::int64_t denominator = ratio.denominator;
    // std::gcd gives a non-negative divisor: 4:6 has divisor 2 and becomes 2:3, and -2:-4 becomes
    // -1:-2.
    const std::int64_t divisor = std::gcd(numerator, denominator);
    // The divisor is 0 only when both terms are 0, and the division below is skipped in that case.
    if (divisor == 0) return {numerator, denominator};
    return {numerator / divisor, denominator / divisor};
}

// Serves as the aspect list's comparison, so a held 2:2 reduces to 1:1, matches the listed entry
// and is kept.
bool sameRatio(const ParamValue& a, const ParamValue& b) {
    return lowestTerms(a.ratioValue) == lowestTerms(b.ratioValue);
}

// The listed rates are whole numbers made into floats, so a held 48000.0 compares equal to the
// 48000 entry.
bool sameFloat(const ParamValue& a, const ParamValue& b) {
    return a.floatValue == b.floatValue;
}

// |a - b| without overflow, whatever the host holds.
std::uint64_t distance(std::int64_t a, std::int64_t b) {
    // The subtraction is done in unsigned arithmetic, where wraparound is defined: for a =
    // INT64_MAX and b = -1 it gives 2^63 instead of overflowing a signed subtraction.
    return a > b ? std::uint64_t(a) - std::uint64_t(b) : std::uint64_t(b) - std::uint64_t(a);
}

// A rate given as frames per seconds, for example 30000 per 1001 for 29.97. Ticks per frame then
// come from seconds * ticksPerSecond / frames in integers.
struct FrameRate {
    std::int64_t frames;
    std::int64_t seconds;
    const char* text;
};
const FrameRate kFrameRates[] = {
    {10, 1, "10"}, {15, 1, "15"},       {24000, 1001, "23.976"},
    {24, 1, "24"}, {25, 1, "25 (PAL)"}, {30000, 1001, "29.97 (NTSC)"},
    {30, 1, "30"}, {50, 1, "50"},       {60000, 1001, "59.94"},
    {60, 1, "60"}, {120, 1, "120"},
};

const std::int32_t kSampleRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000};

}  // namespace

// Reads the tick rate from the Time Suite the instance holds; if the call leaves `ticks`
// untouched, the result is 0.
std::int64_t ticksPerSecond(ExporterInstance& instance) {
    std::int64_t ticks = 0;
    static_cast<const TimeSuite*>(instance.holder(ExporterInstance::kTime).get())
        ->ticksPerSecond(&ticks);
    return ticks;
}

// A sub type is offered only when the codec library reports at least one pixel format that it
// compresses into that type. The frame description asks about the compressed type alone and leaves
// the other fields at 0.
void updateCodecList(const ParamAccess& params) {
    std::vector<ParamListEntry> entries;
    for (const SubTypeInfo& subType : subTypeInfos()) {
        const TervolinFrameTypeEx out{0, 0, TERVOLIN_EXTENDED, 1, subType.trvTypeComp, 0, 0, 0, 0};
        if (!GetCompressibleFormatInfos(out).empty())
            entries.push_back({{subType.subType}, toUtf8(subType.subTypeName)});
    }
    params.setValueList("ADBEVideoCodec", entries, {multiCharConstant("T8RG")}, 0);
}

void updateFrameRateList(const ParamAccess& params, std::int64_t ticksPerSecond) {
    ExportParamValues current = params.values("ADBEVideoFPS");
    const std::int64_t wanted = current.value.timeValue;
    // The starting candidate is one thirtieth of a second, the same as the 30 fps entry, so the
    // search below only replaces it with a strictly nearer entry.
    std::int64_t nearest = ticksPerSecond / 30;
    std::vector<ParamListEntry> entries;
    for (const FrameRate& rate : kFrameRates) {
        // Multiplying before dividing keeps precision. With 600 ticks per second, 25 fps gives 24
        // ticks, and 30000/1001 gives 1001*600/30000 = 20 after integer division.
        const std::int64_t ticks = rate.seconds * ticksPerSecond / rate.frames;
        entries.push_back({ticksParam(ticks), rate.text});
        // The strict comparison keeps the earliest of equally near entries.
        if (distance(ticks, wanted) < distance(nearest, wanted)) nearest = ticks;
    }
    params.setList("ADBEVideoFPS", entries);
    // Only an unlisted value is written back. With 600 ticks per second, a held 21 is 1 away from
    // 20 and 3 away from 24, so it becomes 20.
    if (nearest != wanted) {
        current.value.timeValue = nearest;
        params.change("ADBEVideoFPS", current);
    }
}

// The defaults are progressive, square pixels, 48000 Hz, stereo and 16-bit samples.
void updateFixedLists(const ParamAccess& params) {
    std::vector<ParamListEntry> fieldTypes;
    for (std::int32_t type : {0, 1, 2})
        fieldTypes.push_back({{type}, fieldTypeText(type)});
    params.setValueList("ADBEVideoFieldType", fieldTypes, {0}, 0);
    params.setValueList("ADBEVideoAspect", {{ratioParam(1, 1), "Square pixels (1.0)"}},
                        ratioParam(1, 1), 0, sameRatio);
    std::vector<ParamListEntry> rates;
    for (std::int32_t rate : kSampleRates)
        rates.push_back({floatParam(rate), formatString("%d Hz", rate)});
    params.setValueList("ADBEAudioRatePerSecond", rates, floatParam(48000), 0, sameFloat);
    std::vector<ParamListEntry> channels;
    for (std::int32_t type : {1, 2, 3})
        channels.push_back({{type}, channelTypeText(type)});
    params.setValueList("ADBEAudioNumChannels", channels, {2}, 0);
    std::vector<ParamListEntry> sampleTypes;
    for (std::int32_t type : {kAudioSample8BitInt, kAudioSample16BitInt, kAudioSample24BitInt,
                              kAudioSample32BitInt, kAudioSample32BitFloat})
        sampleTypes.push_back({{type}, sampleTypeText(type)});
    params.setValueList("ADBEAudioSampleType", sampleTypes, {kAudioSample16BitInt}, 0);
}

// The choice rests on the YUV kind bit of the current codec. Value 2 is the default either way,
// and the call's last argument is 1 only when the list comes out empty.
void updateColorSpaceList(const ParamAccess& params) {
    std::vector<ParamListEntry> entries;
    if ((currentCodec(params).kind & kSubTypeIsYuv) != 0) {
        entries = {{{1}, colorSpaceText(1)}, {{2}, colorSpaceText(2)}};
    }
    params.setValueList("ColorSpace", entries, {2}, entries.empty() ? 1 : 0);
}

void updateRenderPixelFormatList(const ParamAccess& params) {
    const SubTypeInfo& codec = currentCodec(params);
    const bool yuv = (codec.kind & kSubTypeIsYuv) != 0;
    // The query uses the current ColorSpace value, with limited range for a YUV codec and full
    // range otherwise. The offered formats therefore change with both the codec and the colour
    // space.
    const TervolinFrameTypeEx out{0,
                                  0,
                                  TERVOLIN_EXTENDED,
                                  1,
                                  codec.trvTypeComp,
                                  0,
                                  params.value("ColorSpace").intValue,
                                  yuv ? TERVOLIN_RANGE_LIMITED : TERVOLIN_RANGE_FULL,
                                  0};
    const std::vector<FormatInfo> formats = GetCompressibleFormatInfos(out);
    std::vector<ParamListEntry> entries;
    // "Auto" appears only when there is a choice. One qualifying format yields a one-entry list,
    // and none yields an empty list.
    if (formats.size() >= 2) entries.push_back({{0}, "Auto"});
    for (const FormatInfo& format : formats)
        entries.push_back({{format.pixelFormat}, format.description});
    params.setValueList("RenderPixelFormat", entries, {0}, 0);
}

void updateFormatRestrictions(const ParamAccess& params) {
    const SubTypeInfo& codec = currentCodec(params);
    // With x and y subsampling of 2 and an interlaced field type, the text becomes "Width mod 2 ,
    // Height mod 4"; with both at 1 and progressive fields, it becomes "None".
    const std::int32_t xMultiple = codec.xSubsampling;
    std::int32_t yMultiple = codec.ySubsampling;
    // Each field holds every second row.
    if (params.value("ADBEVideoFieldType").intValue != 0) yMultiple *= 2;
    std::string text;
    if (xMultiple != 1) text = formatString("Width mod %u", unsigned(xMultiple));
    if (yMultiple != 1) {
        if (!text.empty()) text += " , ";
        text += formatString("Height mod %u", unsigned(yMultiple));
    }
    params.setList("FormatRestrictions", {{{0}, text.empty() ? "None" : text}});
}

std::int32_t validateParamChanged(ExporterInstance& instance, ParamChangedRecord* record) {
    const ParamAccess params(instance, record->head, record->multiGroupIndex);
    // The identifier is copied into a zeroed buffer one byte longer than the field, so a name that
    // fills the whole field still ends before it becomes a string.
    char changed[sizeof record->changedIdentifier + 1] = {};
    std::memcpy(changed, record->changedIdentifier, sizeof record->changedIdentifier);
    const std::string identifier = changed;
    // After a codec change, the colour space list is rebuilt first because the pixel format query
    // reads ColorSpace. Any other changed parameter updates no list, and the result is always 0.
    if (identifier == "ADBEVideoCodec") {
        updateColorSpaceList(params);
        updateRenderPixelFormatList(params);
        updateFormatRestrictions(params);
    } else if (identifier == "ColorSpace") {
        updateRenderPixelFormatList(params);
    } else if (identifier == "ADBEVideoFieldType") {
        updateFormatRestrictions(params);
    }
    return 0;
}

std::int32_t getParamSummary(ExporterInstance& instance, ParamSummaryRecord* record) {
    const ParamAccess params(instance, record->head, record->multiGroupIndex);
    const SubTypeInfo* codec = &currentCodec(params);
    const std::int32_t colorSpace = params.value("ColorSpace").intValue;
    const std::string colorText =
        (codec->kind & kSubTypeIsYuv) != 0 ? std::string(", ") + colorSpaceText(colorSpace) : "";
    // With 600 ticks per second and 24 ticks per frame, this gives 25, printed as "25" by "%.5g".
    // The colour space text is added only for a YUV codec.
    const double framesPerSecond =
        double(ticksPerSecond(instance)) / double(params.value("ADBEVideoFPS").timeValue);
    const std::string video = formatString(
        "%ix%i (%s), %.5g fps, %s%s", params.value("ADBEVideoWidth").intValue,
        params.value("ADBEVideoHeight").intValue,
        aspectText(params.value("ADBEVideoAspect").ratioValue).c_str(), framesPerSecond,
        fieldTypeText(params.value("ADBEVideoFieldType").intValue), colorText.c_str());
    const std::string audio =
        formatString("%.0f Hz, %s, %s", params.value("ADBEAudioRatePerSecond").floatValue,
                     channelTypeText(params.value("ADBEAudioNumChannels").intValue),
                     sampleTypeText(params.value("ADBEAudioSampleType").intValue));
    copyUtf16(toUtf16(video).c_str(), record->videoSummary);
    copyUtf16(toUtf16(audio).c_str(), record->audioSummary);
    return 0;
}

std::int32_t queryOutputSettings(ExporterInstance& instance, OutputSettingsRecord* record) {
    const ParamAccess params(instance, record->head, record->multiGroupIndex);
    // Video and audio fields are filled only for the streams the host asks about; the others keep
    // what the host put there.
    if (record->exportVideo != 0) {
        record->videoWidth = params.value("ADBEVideoWidth").intValue;
        record->videoHeight = params.value("ADBEVideoHeight").intValue;
        record->videoFrameRate = params.value("ADBEVideoFPS").timeValue;
        const ParamRatio aspect = params.value("ADBEVideoAspect").ratioValue;
        record->videoAspectNumerator = aspect.numerator;
        record->videoAspectDenominator = aspect.denominator;
        record->videoFieldType = params.value("ADBEVideoFieldType").intValue;
    }
    if (record->exportAudio != 0) {
        record->audioSampleRate = params.value("ADBEAudioRatePerSecond").floatValue;
        // The host renders float samples; the exporter converts them itself.
        record->audioSampleType = kAudioSample32BitFloat;
        record->audioChannelType = params.value("ADBEAudioNumChannels").intValue;
    }
    record->dataRate = 0;
    return 0;
}

}  // namespace premiere
