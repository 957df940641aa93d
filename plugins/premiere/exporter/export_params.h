#pragma once
// The exporter's answers from its export parameters, which the host keeps:
// the lists that follow other parameters, the two summary texts and the
// output settings.

#include "exporter/exporter_instance.h"
#include "host/exporter_records.h"

namespace premiere {

class ParamAccess;

// Every sub type the codec library compresses into from some pixel format;
// any other value becomes T8RG.
void updateCodecList(const ParamAccess& params);
// The usual frame rates; a value not among them becomes the nearest.
void updateFrameRateList(const ParamAccess& params, std::int64_t ticksPerSecond);
// Field order, pixel aspect (square only), sample rate, channels and sample
// size: a value not listed becomes the default.
void updateFixedLists(const ParamAccess& params);

// The lists that follow the codec, colour space and field type.
// Colour spaces: Rec.601 and Rec.709 for a YUV codec, none (flag 1) for RGB.
void updateColorSpaceList(const ParamAccess& params);
// "Auto" (0) when two or more qualify, then every pixel format the codec
// library compresses into the codec; a value no longer listed becomes 0.
void updateRenderPixelFormatList(const ParamAccess& params);
// One entry whose text names the frame size multiples: "Width mod 2 ,
// Height mod 2", "None".
void updateFormatRestrictions(const ParamAccess& params);
// exSelGenerateDefaultParams: the groups and parameters, with defaults
// from the source.
std::int32_t generateDefaultParams(ExporterInstance& instance, ExporterInstanceHead* head);
// exSelPostProcessParams: names, descriptions and every list.
std::int32_t postProcessParams(ExporterInstance& instance, PostProcessParamsRecord* record);
// The host's ticks per second.
std::int64_t ticksPerSecond(ExporterInstance& instance);
// exSelValidateParamChanged: the lists that depend on the changed parameter.
std::int32_t validateParamChanged(ExporterInstance& instance, ParamChangedRecord* record);

// exSelGetParamSummary: "1920x1080 (1.0), 25 fps, Progressive, Rec.709" and
// "48000 Hz, Stereo, 16 bit".
std::int32_t getParamSummary(ExporterInstance& instance, ParamSummaryRecord* record);
// exSelQueryOutputSettings: the video and audio settings the host asks for;
// audio always as 32-bit float samples, no fixed bit rate.
std::int32_t queryOutputSettings(ExporterInstance& instance, OutputSettingsRecord* record);

}  // namespace premiere
