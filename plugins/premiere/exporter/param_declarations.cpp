// The exporter's parameters as the host shows them: groups, parameters with
// their types, defaults and ranges, names and descriptions. The host keeps
// them with its presets; the lists that follow the values are built in
// export_params.cpp.

#include <cstring>

#include "exporter/export_params.h"
#include "exporter/param_access.h"
#include "support/texts.h"

namespace premiere {
namespace {

// The root that each tab group hangs under; postProcessParams uses it to tell the tab groups from
// the groups it renames.
constexpr const char* kTopGroup = "ADBETopParamGroup";
// Stored with the parameters by setParamsVersion once generateDefaultParams has added them all.
constexpr std::int32_t kParamsVersion = 2;

// A group to create under its parent's identifier; kGroups lists each parent before the groups
// inside it.
struct GroupDeclaration {
    const char* identifier;
    const char* name;
    const char* parent;
};

// In the order they are created. The tab groups keep the names they are
// created with; the others are named again at post-processing.
const GroupDeclaration kGroups[] = {
    {"ADBEVideoTabGroup", "Video tab group", kTopGroup},
    {"ADBEVideoCodecGroup", "Video Codec", "ADBEVideoTabGroup"},
    {"ADBEBasicVideoGroup", "Basic Video Settings", "ADBEVideoTabGroup"},
    {"ADBEAudioTabGroup", "Audio tab group", kTopGroup},
    {"ADBEBasicAudioGroup", "Basic Audio Settings", "ADBEAudioTabGroup"},
};

// A parameter to add: the group it belongs to, its type, and the name postProcessParams gives it.
// Its default comes from defaultValues, looked up by identifier.
struct ParamDeclaration {
    const char* identifier;
    const char* group;
    ExportParamType type;
    const char* name;
};

// In the order they are added, each group's after the group.
const ParamDeclaration kParams[] = {
    {"ADBEVideoCodec", "ADBEVideoCodecGroup", kParamTypeInt32, "Codec"},
    {"ColorSpace", "ADBEVideoCodecGroup", kParamTypeInt32, "Color space"},
    {"RenderPixelFormat", "ADBEVideoCodecGroup", kParamTypeInt32, "Render pixel format"},
    {"FormatRestrictions", "ADBEVideoCodecGroup", kParamTypeInt32, "Restrictions"},
    {"ADBEVideoWidth", "ADBEBasicVideoGroup", kParamTypeInt32, "Width"},
    {"ADBEVideoHeight", "ADBEBasicVideoGroup", kParamTypeInt32, "Height"},
    {"ADBEVideoFPS", "ADBEBasicVideoGroup", kParamTypeTicks, "Frame Rate"},
    {"ADBEVideoFieldType", "ADBEBasicVideoGroup", kParamTypeInt32, "Field Order"},
    {"ADBEVideoAspect", "ADBEBasicVideoGroup", kParamTypeRatio, "Aspect"},
    {"ExportLog", "ADBEBasicVideoGroup", kParamTypeBool, "Write debug log"},
    {"ADBEAudioRatePerSecond", "ADBEBasicAudioGroup", kParamTypeFloat64, "Sample Rate"},
    {"ADBEAudioNumChannels", "ADBEBasicAudioGroup", kParamTypeInt32, "Channels"},
    {"ADBEAudioSampleType", "ADBEBasicAudioGroup", kParamTypeInt32, "Sample Size"},
};

struct Description {
    const char* identifier;
    const char* text;
};
// Only these two parameters are given a description.
const Description kDescriptions[] = {
    {"ADBEVideoCodec", "The video codec to be used for encode."},
    {"ExportLog",
     "Write a log file next to the exported avi (output.avi.log) with details of the export "
     "process. Enable if you encounter export errors, then send the log to us."},
};

// The source's properties the defaults come from.
struct Source {
    // Pixels; readSource substitutes 720 when the host gives 0.
    std::int32_t width;
    // Pixels; readSource substitutes 480 when the host gives 0.
    std::int32_t height;
    // Ticks per frame, kept as the host gives it, zero included.
    std::int64_t ticksPerFrame;
    // Field order code; readSource turns 3 into 1.
    std::int32_t fieldType;
    std::int32_t channelType;
    double sampleRate;
};

// Each property is asked for with a zeroed value and the result is not checked, so a property the
// host does not fill reads as 0.
Source readSource(ExporterInstance& instance, std::uint32_t pluginID) {
    const auto* info =
        static_cast<const ExportInfoSuite*>(instance.holder(ExporterInstance::kExportInfo).get());
    const auto property = [info, pluginID](SourceProperty key) {
        SourcePropertyValue value{};
        info->getSourceProperty(pluginID, key, &value);
        return value;
    };
    Source source{};
    source.width = property(kSourceVideoWidth).intValue;
    source.height = property(kSourceVideoHeight).intValue;
    source.ticksPerFrame = property(kSourceVideoFrameRate).timeValue;
    source.fieldType = property(kSourceVideoFieldType).intValue;
    source.channelType = property(kSourceAudioChannelsType).intValue;
    source.sampleRate = property(kSourceAudioSampleRate).floatValue;
    // A zero size falls back to 720 by 480, so the width and height defaults never start at 0,
    // below their range minimum of 16.
    if (source.width == 0) source.width = 720;
    if (source.height == 0) source.height = 480;
    // An unknown field order is exported as upper field first.
    if (source.fieldType == 3) source.fieldType = 1;
    return source;
}

// The value record a parameter is added with: default, then range (none
// unless given).
ExportParamValues valuesOf(ParamValue value, ParamValue rangeMin = ParamValue(),
                           ParamValue rangeMax = ParamValue()) {
    // Zero-initialised, so the reserved bytes and noChoice start at 0 and any range not given
    // stays all zero.
    ExportParamValues values{};
    values.structVersion = 1;
    values.value = value;
    values.rangeMin = rangeMin;
    values.rangeMax = rangeMax;
    return values;
}

// Picks a parameter's default by identifier. Only width, height, frame rate and aspect get a
// range; every other parameter, including any identifier not matched, gets 0 with a zero range.
ExportParamValues defaultValues(const char* identifier, const Source& source,
                                std::int64_t ticksPerSecond) {
    const std::string id = identifier;
    // The codec default is the integer that multiCharConstant builds from the four characters.
    if (id == "ADBEVideoCodec") return valuesOf(intParam(multiCharConstant("T8RG")));
    if (id == "ColorSpace") return valuesOf(intParam(2));
    if (id == "ADBEVideoWidth")
        return valuesOf(intParam(source.width), intParam(16), intParam(16384));
    if (id == "ADBEVideoHeight")
        return valuesOf(intParam(source.height), intParam(16), intParam(16384));
    if (id == "ADBEVideoFPS") {
        // The frame rate is in ticks per frame. It may range from 1 tick up to ticksPerSecond,
        // which at its top is one frame per second.
        return valuesOf(ticksParam(source.ticksPerFrame), ticksParam(1),
                        ticksParam(ticksPerSecond));
    }
    if (id == "ADBEVideoFieldType") return valuesOf(intParam(source.fieldType));
    if (id == "ADBEVideoAspect")
        return valuesOf(ratioParam(1, 1), ratioParam(1, 1), ratioParam(20, 20));
    if (id == "ADBEAudioRatePerSecond") return valuesOf(floatParam(source.sampleRate));
    if (id == "ADBEAudioNumChannels") return valuesOf(intParam(source.channelType));
    if (id == "ADBEAudioSampleType") return valuesOf(intParam(kAudioSample16BitInt));
    // RenderPixelFormat (automatic), FormatRestrictions, ExportLog (off).
    return valuesOf(intParam(0));
}

}  // namespace

// Adds one multi-group, then each group in kGroups order, each followed by its parameters from
// kParams. kParamsVersion is recorded last. Host results are not checked, and the function always
// returns exportReturn_ErrNone.
std::int32_t generateDefaultParams(ExporterInstance& instance, ExporterInstanceHead* head) {
    const std::uint32_t pluginID = head->exporterPluginID;
    // Read once, before any group is made, so every default comes from the same source values.
    const Source source = readSource(instance, pluginID);
    const auto* suite =
        static_cast<const ExportParamSuite*>(instance.holder(ExporterInstance::kExportParam).get());
    std::int32_t group = 0;
    // The host fills group with the new multi-group's index; it stays 0 if the host does not fill
    // it.
    suite->addMultiGroup(pluginID, &group);
    const std::int64_t ticks = ticksPerSecond(instance);
    for (const GroupDeclaration& declaration : kGroups) {
        suite->addParamGroup(pluginID, group, declaration.parent, declaration.identifier,
                             toUtf16(declaration.name).c_str(), 0, 0, 0);
        for (const ParamDeclaration& param : kParams) {
            // Scans all of kParams for each group, so each parameter is added to the group its
            // declaration names, right after that group is created.
            if (std::strcmp(param.group, declaration.identifier) != 0) continue;
            ExportParamRecord record{};
            // Copies at most 255 characters into the zeroed record, so the last byte stays a
            // terminator.
            std::strncpy(record.identifier, param.identifier, sizeof record.identifier - 1);
            record.type = param.type;
            record.values = defaultValues(param.identifier, source, ticks);
            suite->addParam(pluginID, group, param.group, &record);
        }
    }
    suite->setParamsVersion(pluginID, kParamsVersion);
    return exportReturn_ErrNone;
}

// Names the groups and parameters, sets the descriptions, then rebuilds the value lists for the
// multi-group given in the record.
std::int32_t postProcessParams(ExporterInstance& instance, PostProcessParamsRecord* record) {
    const ParamAccess params(instance, record->head, record->multiGroupIndex);
    const ExportParamSuite& suite = params.suite();
    const auto setName = [&](const char* identifier, const char* name) {
        suite.setParamName(params.pluginID(), params.multiGroupIndex(), identifier,
                           toUtf16(name).c_str());
    };
    for (const GroupDeclaration& group : kGroups) {
        // Groups directly under kTopGroup keep their creation names; only the groups below them
        // are named here.
        if (std::strcmp(group.parent, kTopGroup) != 0) setName(group.identifier, group.name);
        for (const ParamDeclaration& param : kParams) {
            if (std::strcmp(param.group, group.identifier) == 0)
                setName(param.identifier, param.name);
        }
    }
    for (const Description& description : kDescriptions) {
        suite.setParamDescription(params.pluginID(), params.multiGroupIndex(),
                                  description.identifier, toUtf16(description.text).c_str());
    }
    // Each update goes through params, so every list is written to the record's multi-group.
    updateCodecList(params);
    updateColorSpaceList(params);
    updateRenderPixelFormatList(params);
    // The frame rate list needs the tick rate because its values are in ticks per frame.
    updateFrameRateList(params, ticksPerSecond(instance));
    updateFixedLists(params);
    updateFormatRestrictions(params);
    return exportReturn_ErrNone;
}

}  // namespace premiere
