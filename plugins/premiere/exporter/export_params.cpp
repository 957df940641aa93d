#include "exporter/export_params.h"

#include <cmath>

#include "support/format_tables.h"
#include "support/texts.h"

namespace premiere {
namespace {

// Reads the parameters of one multi-group; a value the host does not give
// reads as zero.
class ParamReader {
public:
    ParamReader(ExporterInstance& instance, const ExporterInstanceHead& head,
                std::int32_t multiGroupIndex)
        : suite_(static_cast<const ExportParamSuite*>(
              instance.holder(ExporterInstance::kExportParam).get())),
          pluginID_(head.exporterPluginID),
          group_(multiGroupIndex) {}

    ParamValue value(const char* identifier) const {
        ExportParamValues values{};
        suite_->getParamValue(pluginID_, group_, identifier, &values);
        return values.value;
    }

private:
    const ExportParamSuite* suite_;
    std::uint32_t pluginID_;
    std::int32_t group_;
};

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

}  // namespace

std::int32_t getParamSummary(ExporterInstance& instance, ParamSummaryRecord* record) {
    const ParamReader params(instance, record->head, record->multiGroupIndex);
    const SubTypeInfo* codec = GetSubTypeInfo_by_subType(params.value("ADBEVideoCodec").intValue);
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
    const ParamReader params(instance, record->head, record->multiGroupIndex);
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
