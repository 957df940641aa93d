#pragma once
// The names the host's SDK gives its enumeration values, for logs. Each
// function returns a static text; values without a name give "????"
// (audio sample types: "Unknown_Sample_Type").

#include <cstddef>

#include "host/host_types.h"

namespace premiere {

const char* GetSelectorName(int selector);
const char* GetExportReturnName(int result);
const char* GetAudioSampleTypeName(int sampleType);
const char* GetPixelFormatName(int pixelFormat);

// Every pixel format the host names, in the order of the startup dump; the
// last is 0, PrPixelFormat_Any.
struct PixelFormatName {
    PrPixelFormat pixelFormat;
    const char* name;
};
constexpr std::size_t kPixelFormatNameCount = 73;
extern const PixelFormatName kPixelFormatNames[kPixelFormatNameCount];

}  // namespace premiere
