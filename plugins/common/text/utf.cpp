/*
 * Converts between UTF-8 and UTF-16 strings, turning each ill-formed piece into U+FFFD. Each
 * direction decodes one code point at a time and hands it to the appendCodePoint overload for the
 * target form. UTF-8 decoding asks classify which continuation bytes a lead byte allows, then
 * checks each continuation byte before adding its six bits.
 */
#include "text/utf.h"

#include <cstdint>

namespace text {
namespace {

// Expects a code point no higher than U+10FFFF. Above U+FFFF it becomes a surrogate pair: U+1F600
// leaves 0xF600 after the subtraction, giving 0xD83D (0xF600 >> 10 = 0x3D) and 0xDE00 (0xF600 &
// 0x3FF = 0x200).
void appendCodePoint(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
    } else {
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
}

// The byte count follows the code point's range. U+00E9 takes two bytes: 0xC0 | 0x03 = 0xC3 and
// 0x80 | 0x29 = 0xA9.
void appendCodePoint(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The well-formed UTF-8 sequences: for each lead byte, the number of
// continuation bytes and the range the first of them must fall in (the
// others are 80..BF). This rejects overlong forms, surrogates and values
// above U+10FFFF.
struct LeadByte {
    int continuations;
    std::uint8_t firstLow;
    std::uint8_t firstHigh;
};

// ED is tested before the E1..EF range so that its narrower range wins. C0, C1, F5..FF and the
// continuation bytes 80..BF get -1, and each reads as one U+FFFD.
LeadByte classify(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
    if (lead == 0xE0) return {2, 0xA0, 0xBF};
    if (lead == 0xED) return {2, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
    if (lead == 0xF0) return {3, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
    if (lead == 0xF4) return {3, 0x80, 0x8F};
    return {-1, 0, 0};
}

}  // namespace

std::u16string utf8ToUtf16(const std::string& utf8) {
    std::u16string out;
    // Each UTF-8 byte yields at most one UTF-16 unit (four bytes yield a pair), so the input size
    // bounds the output.
    out.reserve(utf8.size());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        const LeadByte form = classify(lead);
        if (form.continuations < 0) {
            out.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        // A sequence broken by an unexpected byte is replaced up to that
        // byte, which then starts the next sequence.
        char32_t code = lead & (0x3F >> form.continuations);
        // code starts with the lead's payload bits, masked by 0x1F, 0x0F or 0x07 for one, two or
        // three continuations. E2 82 AC folds 0x02, then 0x82, then 0x20AC. On a bad byte the loop
        // breaks before advancing, so next points at that byte: E2 82 41 gives U+FFFD, then 'A'.
        std::size_t next = i + 1;
        bool complete = true;
        for (int k = 0; k < form.continuations; ++k, ++next) {
            const std::uint8_t low = k == 0 ? form.firstLow : 0x80;
            const std::uint8_t high = k == 0 ? form.firstHigh : 0xBF;
            const auto byte = next < n ? static_cast<std::uint8_t>(utf8[next]) : 0;
            if (next >= n || byte < low || byte > high) {
                complete = false;
                break;
            }
            code = (code << 6) | (byte & 0x3F);
        }
        if (complete) {
            appendCodePoint(out, code);
        } else {
            out.push_back(kReplacementCharacter);
        }
        i = next;
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& utf16) {
    std::string out;
    // One unit gives at most three bytes, and a pair gives four bytes for two units, so three per
    // unit is enough.
    out.reserve(utf16.size() * 3);
    const std::size_t n = utf16.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            appendCodePoint(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) +
                                     (char32_t(utf16[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendCodePoint(out, kReplacementCharacter);
        } else {
            appendCodePoint(out, unit);
        }
    }
    return out;
}

}  // namespace text
