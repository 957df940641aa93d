#pragma once
// The codec's output types (sub types, one per compressed format) and the
// host pixel formats the plug-ins exchange with the host, each with the
// codec pixel format of the same memory layout. Both tables belong to the
// module: rebuilt at every startup, read-only between startups (no lock),
// so a row pointer stays valid until the next startup.

#include <tervolin.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "host/suites.h"

namespace premiere {

// `kind` bits.
constexpr std::uint32_t kSubTypeKeepsAlpha = 1;
constexpr std::uint32_t kSubTypeIsYuv = 2;

struct SubTypeInfo {
    // The AVI video stream's FourCC as a multi-character constant ('T8RA').
    std::int32_t subType;
    const char16_t* subTypeName;
    std::int32_t trvTypeComp;
    // Frame widths and heights of this type are multiples of these.
    std::int32_t xSubsampling;
    std::int32_t ySubsampling;
    std::uint32_t kind;
    // What the importer offers first when the codec decodes any of them.
    std::vector<PrPixelFormat> preferredPixelFormats;
};

// `flags` bits.
constexpr std::uint32_t kFormatIsAdobe16u = 1;  // 16-bit samples span 0..32768
constexpr std::uint32_t kFormatIsTopLeft = 2;   // rows run top to bottom (the host's answer)
constexpr std::uint32_t kFormatIsLimitedRange = 4;

struct FormatInfo {
    PrPixelFormat pixelFormat;
    const char* description;
    std::int32_t trvType;
    std::int32_t colorSpace;
    std::uint32_t flags;
};

// The row as the codec library sees it: bottom-up rows are the vertical-flip
// flag, the host's 16-bit range the 0..32768 flag.
TervolinFrameTypeEx frameTypeOf(const FormatInfo& format, std::int32_t width, std::int32_t height,
                                std::int32_t interlace);

// The current tables (empty before the first startup).
const std::vector<SubTypeInfo>& subTypeInfos();
const std::vector<FormatInfo>& formatInfos();

// Rebuilds both tables and asks the host which pixel formats are top-left.
// Throws std::runtime_error when the Image Processing Suite is not given.
void InitFormatTables(const BasicSuite* basicSuite);

// Throw std::runtime_error naming the value when no row has it.
const FormatInfo* GetFormatInfo_by_pixelFormat(int pixelFormat);
const SubTypeInfo* GetSubTypeInfo_by_subType(int subType);

// Copies of the rows, in table order, that the codec compresses into
// `out` (a 128 x 128 progressive frame is asked about). Opens a codec
// handle; a refused row is left out.
std::vector<FormatInfo> GetCompressibleFormatInfos(const TervolinFrameTypeEx& out);
// The same with the library's query replaced: `query` throws when it
// refuses a pair.
using CompressQuery = std::function<void(const TervolinFrameTypeEx& in, TervolinFrameTypeEx& out)>;
std::vector<FormatInfo> compressibleFormatInfos(const TervolinFrameTypeEx& out,
                                                const CompressQuery& query);

// Writes host and codec facts to the log (the queries run whether the log is
// on or not). Throws when the Image Processing Suite is not given or no
// codec handle can be opened.
void DumpFormatTables(const BasicSuite* basicSuite);

}  // namespace premiere
