/*
 * Builds the text of a failed codec-library call and its arguments. number, hexAddress and named
 * render single values. The public functions compose them into "name(arg, arg)" strings, reading
 * each pointed-to argument at the moment the text is built.
 */
#include "codec/call_texts.h"

#include <cinttypes>
#include <cstdio>

namespace {

// The cast makes negative values print as large unsigned numbers: -2 prints 4294967294.
std::string number(std::int32_t value) { return std::to_string(static_cast<std::uint32_t>(value)); }

std::string hexAddress(const void* pointer) {
    // Large enough for "0x", 16 digits and the terminator. The pointer is widened to 64 bits so
    // every address prints 16 digits.
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64,
                  static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer)));
    return text;
}

std::string named(std::int32_t kind, std::int32_t value) {
    // The library's name for the id, then the id itself, as in "COMP_RGB(101)".
    return std::string(tervolin_get_string(kind, value)) + "(" + number(value) + ")";
}

}  // namespace

std::string formatName(std::int32_t format) {
    return tervolin_get_string(TERVOLIN_STRING_FORMAT, format);
}

std::string frameTypeText(const TervolinFrameType* type) {
    if (!type) return "null";
    const std::string plain = "{" + number(type->width) + "," + number(type->height) + "," +
                              named(TERVOLIN_STRING_FORMAT, type->format) + "}";
    // Only an extended type has more fields. The cast relies on the caller having passed the whole
    // extended record, and the plain text is nested as the first element.
    if (type->format != TERVOLIN_EXTENDED) return plain;
    const auto* ex = reinterpret_cast<const TervolinFrameTypeEx*>(type);
    return "{" + plain + "," + number(ex->version) + "," + named(TERVOLIN_STRING_FORMAT, ex->ex_format) +
           "," + number(static_cast<std::int32_t>(ex->flags)) + "," +
           named(TERVOLIN_STRING_COLOR_SPACE, ex->color_space) + "," + number(ex->range) + "," +
           number(ex->interlace) + "}";
}

std::string framePlanesText(const TervolinPlanes* planes) {
    if (!planes) return "null";
    std::string text = "{";
    // All four planes are printed, including ones the format leaves unused.
    for (int i = 0; i < 4; ++i) {
        const TervolinPlane& plane = planes->plane[i];
        if (i) text += ",";
        text += "{" + hexAddress(plane.data) + "," + number(plane.pitch) + "," + number(plane.size) + "}";
    }
    return text + "}";
}

std::string bufferText(const void* data, std::int32_t count) {
    return "{" + hexAddress(data) + "," + number(count) + "}";
}

std::string pointerText(const void* pointer) { return pointer ? hexAddress(pointer) : "null"; }

std::string outValueText(const std::int32_t* value) {
    // Dereferences at formatting time, so after a failure the text shows the value the call left
    // behind.
    return value ? "{" + hexAddress(value) + "," + number(*value) + "}" : "null";
}

std::string formatIdText(const std::int32_t* format) {
    return format ? named(TERVOLIN_STRING_FORMAT, *format) : "null";
}

namespace {

// Shared by compressQuery and compressBegin, whose arguments print the same way.
std::string typesCall(const char* name, const TervolinFrameType* in, const TervolinFrameType* out,
                      const std::int32_t* maxFrameSize) {
    return std::string(name) + "(" + frameTypeText(in) + ", " + frameTypeText(out) + ", " +
           outValueText(maxFrameSize) + ")";
}

// Shared by decompressQuery and decompressBegin.
std::string headerCall(const char* name, const void* header, std::int32_t headerSize,
                       const TervolinFrameType* out) {
    return std::string(name) + "(" + bufferText(header, headerSize) + ", " + frameTypeText(out) + ")";
}

}  // namespace

std::string compressQueryCallText(const TervolinFrameType* in, const TervolinFrameType* out,
                                  const std::int32_t* maxFrameSize) {
    return typesCall("compressQuery", in, out, maxFrameSize);
}

std::string compressBeginCallText(const TervolinFrameType* in, const TervolinFrameType* out,
                                  const std::int32_t* maxFrameSize) {
    return typesCall("compressBegin", in, out, maxFrameSize);
}

std::string compressCallText(const TervolinPlanes* in, const void* dst) {
    return "compress(" + framePlanesText(in) + ", " + pointerText(dst) + ")";
}

std::string compressEndCallText() { return "compressEnd()"; }

std::string decompressQueryCallText(const void* header, std::int32_t headerSize,
                                    const TervolinFrameType* out) {
    return headerCall("decompressQuery", header, headerSize, out);
}

std::string decompressBeginCallText(const void* header, std::int32_t headerSize,
                                    const TervolinFrameType* out) {
    return headerCall("decompressBegin", header, headerSize, out);
}

std::string decompressCallText(const void* src, std::int32_t srcSize, const TervolinPlanes* out) {
    return "decompress(" + bufferText(src, srcSize) + ", " + framePlanesText(out) + ")";
}

std::string decompressEndCallText() { return "decompressEnd()"; }

std::string initPlanesCommonCallText(const TervolinFrameType* type, const void* base) {
    return "initPlanesCommon(" + frameTypeText(type) + ", " + pointerText(base) + ")";
}

std::string getParamCallText(std::int32_t id, const std::int32_t* format) {
    return "getParam(" + named(TERVOLIN_STRING_PARAM, id) + ", " + formatIdText(format) + ")";
}
