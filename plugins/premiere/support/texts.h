#pragma once
// Text helpers both Premiere plug-ins share: printf-style formatting into
// strings, UTF-16 <-> UTF-8, copies into the host's fixed text fields, and
// the short texts of logs and summaries.

#include <tervolin.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace premiere {

// The formatted text; empty when the format cannot be rendered.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends the formatted text to `out`; false (and nothing appended) when the
// format cannot be rendered.
bool appendFormattedV(std::string& out, const char* format, std::va_list args);

// Ill-formed input (lone surrogates, invalid UTF-8) becomes U+FFFD.
std::string toUtf8(const std::u16string& utf16);
std::u16string toUtf16(const std::string& utf8);

// UTF-16 text fields of host records hold this many units, terminator
// included.
constexpr std::size_t kHostTextUnits = 256;
// Copies a terminated UTF-16 text into a host text field of kHostTextUnits
// units: at most kHostTextUnits - 1 units and always a terminator. The
// field need not be aligned.
void copyUtf16(const char16_t* source, void* field);

// A multi-character constant ('AVIV', a sub type) as its four letters, read
// from the most significant byte down; other bytes as "[<value>]".
std::string multiCharText(std::int32_t code);

// "8 bit", "16 bit", "24 bit", "32 bit", "32 bit float" for the host's audio
// sample types; "Unknown sample type" otherwise.
const char* sampleTypeText(int sampleType);
// "Rec.601", "Rec.709", else the library's colour-space name.
const char* colorSpaceText(int colorSpace);
// "1920 x 1080, BGRA, 0x1, BT709, Full, Progressive".
std::string describeFrameType(const TervolinFrameTypeEx& type);

}  // namespace premiere
