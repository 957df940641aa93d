#pragma once
// Extended frame types as the plug-ins build them for the library's calls.

#include <tervolin.h>

#include <cstdint>

// {width, height, EXTENDED, version 1, format, flags}, colour space, range
// and interlacing unspecified. A width or height of 0 lets the library
// choose.
inline TervolinFrameTypeEx extendedFrameType(std::int32_t width, std::int32_t height,
                                             std::int32_t format, std::uint32_t flags = 0) {
    TervolinFrameTypeEx type{};
    type.width = width;
    type.height = height;
    type.format = TERVOLIN_EXTENDED;
    type.version = 1;
    type.ex_format = format;
    type.flags = flags;
    return type;
}

// The form the library's calls take; they read the whole extended record.
inline TervolinFrameType* asFrameType(TervolinFrameTypeEx* type) {
    return reinterpret_cast<TervolinFrameType*>(type);
}
inline const TervolinFrameType* asFrameType(const TervolinFrameTypeEx* type) {
    return reinterpret_cast<const TervolinFrameType*>(type);
}
