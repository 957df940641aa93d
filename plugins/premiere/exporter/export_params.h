#pragma once
// The exporter's answers from its export parameters, which the host keeps:
// the two summary texts and the output settings.

#include "exporter/exporter_instance.h"
#include "host/exporter_records.h"

namespace premiere {

// exSelGetParamSummary: "1920x1080 (1.0), 25 fps, Progressive, Rec.709" and
// "48000 Hz, Stereo, 16 bit".
std::int32_t getParamSummary(ExporterInstance& instance, ParamSummaryRecord* record);
// exSelQueryOutputSettings: the video and audio settings the host asks for;
// audio always as 32-bit float samples, no fixed bit rate.
std::int32_t queryOutputSettings(ExporterInstance& instance, OutputSettingsRecord* record);

}  // namespace premiere
