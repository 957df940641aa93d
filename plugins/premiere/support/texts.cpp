/*
 * Formats printf-style text, converts between UTF-8 and UTF-16 through the text library, copies
 * UTF-16 into the host's fixed-size fields, and turns codes, sample types, colour spaces and frame
 * types into short texts. formatString and describeFrameType build on appendFormattedV, which
 * measures the output before writing it.
 */
#include "support/texts.h"

#include <cstring>
#include <vector>

#include "riff/fourcc.h"
#include "text/utf.h"

namespace premiere {

std::string formatString(const char* format, ...) {
    std::string text;
    std::va_list args;
    va_start(args, format);
    // A failed render appends nothing, so the result stays empty; the returned flag is not needed
    // here.
    appendFormattedV(text, format, args);
    va_end(args);
    return text;
}

bool appendFormattedV(std::string& out, const char* format, std::va_list args) {
    std::va_list measure;
    // vsnprintf consumes a va_list, so the measuring pass works on a copy and leaves the original
    // for the writing pass.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) return false;
    // One extra char holds the terminator vsnprintf writes; only `length` chars are appended, so
    // the terminator never enters `out`. Example: "%d x %d" with 1920 and 1080 measures 11 and
    // allocates 12.
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    out.append(text.data(), static_cast<std::size_t>(length));
    return true;
}

std::string toUtf8(const std::u16string& utf16) {
    return text::utf16ToUtf8(utf16);
}

std::u16string toUtf16(const std::string& utf8) {
    return text::utf8ToUtf16(utf8);
}

void copyUtf16(const char16_t* source, void* field) {
    std::size_t length = 0;
    // Stops at the source terminator or after kHostTextUnits - 1 = 255 units, which leaves room
    // for the terminator.
    while (length < kHostTextUnits - 1 && source[length] != u'\0')
        ++length;
    auto* bytes = static_cast<unsigned char*>(field);
    // memcpy is used instead of char16_t stores because the field may be unaligned; the terminator
    // is copied the same way right after the copied units.
    std::memcpy(bytes, source, length * sizeof(char16_t));
    const char16_t terminator = u'\0';
    std::memcpy(bytes + length * sizeof(char16_t), &terminator, sizeof terminator);
}

std::string multiCharText(std::int32_t code) {
    const auto bits = static_cast<std::uint32_t>(code);
    // Byte swap: 0x11223344 becomes 0x44332211, so the constant's most significant byte is the
    // lowest byte when fourccToString renders it.
    return fourccToString(bits >> 24 | (bits >> 8 & 0xFF00u) | (bits << 8 & 0xFF0000u) |
                          bits << 24);
}

const char* sampleTypeText(int sampleType) {
    switch (sampleType) {
        case 1:
            return "8 bit";
        case 3:
            return "16 bit";
        case 4:
            return "24 bit";
        case 5:
            return "32 bit";
        case 6:
            return "32 bit float";
        default:
            return "Unknown sample type";
    }
}

const char* colorSpaceText(int colorSpace) {
    switch (colorSpace) {
        case 1:
            return "Rec.601";
        case 2:
            return "Rec.709";
        default:
            // Any other value gets the library's name through tervolin_get_string, the same lookup
            // describeFrameType uses for its colour space.
            return tervolin_get_string(3, colorSpace);
    }
}

namespace {

std::string rangeText(int range) {
    if (range == 1) return "Limited";
    if (range == 2) return "Full";
    // Values other than 1 and 2 print as their number, e.g. 0 gives "0".
    return std::to_string(range);
}

std::string interlaceText(int interlace) {
    static const char* const kNames[] = {"Progressive", "UpperFirst", "LowerFirst", "Unknown"};
    // The index is checked against the four names; anything else prints as its number, e.g. 7
    // gives "7".
    if (interlace >= 0 && interlace < 4) return kNames[interlace];
    return std::to_string(interlace);
}

}  // namespace

std::string describeFrameType(const TervolinFrameTypeEx& type) {
    // The rangeText and interlaceText temporaries live until the end of the full expression, so
    // their c_str pointers stay valid while formatting runs.
    return formatString("%d x %d, %s, 0x%x, %s, %s, %s", type.width, type.height,
                        tervolin_get_string(1, type.ex_format), type.flags,
                        tervolin_get_string(3, type.color_space), rangeText(type.range).c_str(),
                        interlaceText(type.interlace).c_str());
}

}  // namespace premiere
