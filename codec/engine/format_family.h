// The two families of compressed formats, which decide how colour space and
// range are handled. 122 (COMP_12_BAYER) belongs to neither; pixel formats
// belong to the family of their native compressed format.
#pragma once

#include <cstdint>

// 101, 102, 109..114, 116, 117, 120, 121.
constexpr bool IsRgbFamily(int32_t compressedFormat) {
    return compressedFormat >= 101 && compressedFormat <= 121 &&
           ((0x19bf03u >> (compressedFormat - 101)) & 1u) != 0;
}

// 103..108, 115, 118, 119, 123.
constexpr bool IsYuvFamily(int32_t compressedFormat) {
    return compressedFormat >= 103 && compressedFormat <= 123 &&
           ((0x11903fu >> (compressedFormat - 103)) & 1u) != 0;
}
