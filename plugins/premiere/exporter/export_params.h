#pragma once
// The exporter's answers from its export parameters, which the host keeps:
// the lists that follow other parameters, the two summary texts and the
// output settings.

#include "exporter/exporter_instance.h"
#include "host/exporter_records.h"

namespace premiere {

class ParamAccess;

// The lists that follow the codec, colour space and field type.
// Colour spaces: Rec.601 and Rec.709 for a YUV codec, none (flag 1) for RGB.
void updateColorSpaceList(const ParamAccess& params);
// "Auto" (0) when two or more qualify, then every pixel format the codec
// library compresses into the codec; a value no longer listed becomes 0.
void updateRenderPixelFormatList(const ParamAccess& params);
// One entry whose text names the frame size multiples: "Width mod 2 ,
// Height mod 2", "None".
void updateFormatRestrictions(const ParamAccess& params);
// exSelValidateParamChanged: the lists that depend on the changed parameter.
std::int32_t validateParamChanged(ExporterInstance& instance, ParamChangedRecord* record);

// exSelGetParamSummary: "1920x1080 (1.0), 25 fps, Progressive, Rec.709" and
// "48000 Hz, Stereo, 16 bit".
std::int32_t getParamSummary(ExporterInstance& instance, ParamSummaryRecord* record);
// exSelQueryOutputSettings: the video and audio settings the host asks for;
// audio always as 32-bit float samples, no fixed bit rate.
std::int32_t queryOutputSettings(ExporterInstance& instance, OutputSettingsRecord* record);

}  // namespace premiere
