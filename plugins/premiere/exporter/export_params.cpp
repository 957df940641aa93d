#include "exporter/export_params.h"

#include <cmath>
#include <cstring>

#include "exporter/param_access.h"
#include "support/format_tables.h"
#include "support/texts.h"

namespace premiere {
namespace {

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

std::string aspectText(const ParamRatio& aspect) {
    const double ratio = double(aspect.numerator) / double(aspect.denominator);
    return formatString(ratio == std::floor(ratio) ? "%.1f" : "%.5g", ratio);
}

std::int64_t ticksPerSecond(ExporterInstance& instance) {
    std::int64_t ticks = 0;
    static_cast<const TimeSuite*>(instance.holder(ExporterInstance::kTime).get())
        ->ticksPerSecond(&ticks);
    return ticks;
}

const SubTypeInfo& currentCodec(const ParamAccess& params) {
    return *GetSubTypeInfo_by_subType(params.value("ADBEVideoCodec").intValue);
}

}  // namespace

void updateColorSpaceList(const ParamAccess& params) {
    std::vector<ParamListEntry> entries;
    if ((currentCodec(params).kind & kSubTypeIsYuv) != 0) {
        entries = {{1, colorSpaceText(1)}, {2, colorSpaceText(2)}};
    }
    params.setValueList("ColorSpace", entries, 2, entries.empty() ? 1 : 0);
}

void updateRenderPixelFormatList(const ParamAccess& params) {
    const SubTypeInfo& codec = currentCodec(params);
    const bool yuv = (codec.kind & kSubTypeIsYuv) != 0;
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
    if (formats.size() >= 2) entries.push_back({0, "Auto"});
    for (const FormatInfo& format : formats)
        entries.push_back({format.pixelFormat, format.description});
    params.setValueList("RenderPixelFormat", entries, 0, 0);
}

void updateFormatRestrictions(const ParamAccess& params) {
    const SubTypeInfo& codec = currentCodec(params);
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
    params.setList("FormatRestrictions", {{0, text.empty() ? "None" : text}});
}

std::int32_t validateParamChanged(ExporterInstance& instance, ParamChangedRecord* record) {
    const ParamAccess params(instance, record->head, record->multiGroupIndex);
    char changed[sizeof record->changedIdentifier + 1] = {};
    std::memcpy(changed, record->changedIdentifier, sizeof record->changedIdentifier);
    const std::string identifier = changed;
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
