#pragma once
// The names the host's SDK gives the importer's enumeration values, for the
// importer's log. Each function returns a static text; values without a
// name give "????" (channel labels: "Unknown_Channel_Label").

namespace premiere {

const char* GetImporterSelectorName(int selector);
const char* GetImporterResultName(int result);
const char* GetAsyncSelectorName(int selector);
const char* GetAsyncResultName(int result);
const char* GetAudioChannelLabelName(int label);

}  // namespace premiere
