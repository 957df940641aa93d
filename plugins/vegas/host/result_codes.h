#pragma once
// The plug-in's own result codes beside the COM ones.

#include "platform/com.h"

namespace vegas {

// The output file cannot be created or written.
constexpr HRESULT kErrorOutputFile = static_cast<HRESULT>(0x8004E009u);
// An input file cannot be opened.
constexpr HRESULT kErrorOpenInput = static_cast<HRESULT>(0x8004E00Au);
// An AVI cannot be opened, or its decompression cannot begin.
constexpr HRESULT kErrorOpenAvi = static_cast<HRESULT>(0x8004E00Bu);
// A template's frame size is not a multiple of its format's subsampling.
constexpr HRESULT kErrorTemplateSize = static_cast<HRESULT>(0x8004E03Eu);

}  // namespace vegas
