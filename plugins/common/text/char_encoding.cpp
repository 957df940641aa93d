/*
 * Text encodings for terminated string fields. Each Char_ class gives the byte size of its write,
 * appends text and terminator to a ByteOutput, and reads back at most a limit of bytes from a
 * ByteInput. Its read returns the bytes consumed, terminator and mark included. Readers share take
 * helpers that stop after the terminator or at the limit. Most decode through decodeTaken, where a
 * byte-order mark overrides the class's own encoding.
 */
#include "text/char_encoding.h"

#include "text/utf.h"

namespace fileutil {
namespace {

// Code page 28591 holds U+0000 to U+00FF; every other UTF-16 unit becomes
// its default character.
std::string toLatin1(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char16_t unit : text)
        out.push_back(static_cast<char>(unit <= 0xFF ? unit : '?'));
    return out;
}

std::u16string fromLatin1(const std::uint8_t* bytes, std::size_t count) {
    // Each byte widens to the UTF-16 unit of the same value, which is the Latin-1 mapping.
    return std::u16string(bytes, bytes + count);
}

std::u16string fromUtf16(const std::uint8_t* bytes, std::size_t count, bool bigEndian) {
    std::u16string out;
    out.reserve(count / 2);
    // An odd trailing byte is dropped: 5 bytes give 2 units.
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        const unsigned first = bytes[i];
        const unsigned second = bytes[i + 1];
        out.push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    return out;
}

void putUtf16(ByteOutput& out, const std::u16string& text, bool bigEndian) {
    for (const char16_t unit : text) {
        const auto high = static_cast<std::uint8_t>(unit >> 8);
        const auto low = static_cast<std::uint8_t>(unit & 0xFF);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    }
}

std::int64_t putTerminatedBytes(ByteOutput& out, const std::string& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.push_back(0);
    // Returns the bytes appended, terminator included: "abc" gives 4.
    return static_cast<std::int64_t>(bytes.size()) + 1;
}

void removeTrailingNuls(std::u16string& text) {
    while (!text.empty() && text.back() == 0)
        text.pop_back();
}

// Single bytes up to and including a 0 byte, at most `limit`.
std::vector<std::uint8_t> takeBytes(ByteInput& in, std::uint32_t limit) {
    std::vector<std::uint8_t> taken;
    std::uint8_t byte;
    // A limit of 0 takes nothing; input ending before a 0 byte ends the take without error.
    while (taken.size() < limit && in.get(byte)) {
        taken.push_back(byte);
        if (byte == 0) break;
    }
    return taken;
}

// 16-bit units up to and including a zero unit, at most `limit` rounded down
// to an even count.
std::vector<std::uint8_t> takeUnits(ByteInput& in, std::uint32_t limit) {
    std::vector<std::uint8_t> taken;
    // A limit of 5 gives 4, so the limit never cuts a unit in half.
    const std::uint32_t evenLimit = limit & ~1u;
    std::uint8_t first;
    std::uint8_t second;
    while (taken.size() < evenLimit && in.get(first)) {
        taken.push_back(first);
        if (!in.get(second)) break;
        taken.push_back(second);
        // Only an aligned pair of zeros ends the take; a zero byte inside a unit such as 41 00
        // does not.
        if (first == 0 && second == 0) break;
    }
    return taken;
}

// The bytes taken by a reader as text: a byte-order mark selects UTF-16 of
// its order, anything else goes through the encoding's code page.
std::u16string decodeTaken(const std::vector<std::uint8_t>& taken, bool utf8CodePage) {
    std::u16string text;
    // A single byte, from input that ended at once, becomes one unit of its value; a lone 0 then
    // vanishes with the trailing zeros.
    if (taken.size() == 1) {
        text.push_back(taken[0]);
    } else if (taken.size() >= 2 && taken[0] == 0xFE && taken[1] == 0xFF) {
        // Leading bytes FE FF are a big-endian mark; the mark itself is skipped before decoding.
        text = fromUtf16(taken.data() + 2, taken.size() - 2, true);
    } else if (taken.size() >= 2 && taken[0] == 0xFF && taken[1] == 0xFE) {
        text = fromUtf16(taken.data() + 2, taken.size() - 2, false);
    } else if (utf8CodePage) {
        text = text::utf8ToUtf16(std::string(taken.begin(), taken.end()));
    } else {
        text = fromLatin1(taken.data(), taken.size());
    }
    removeTrailingNuls(text);
    return text;
}

}  // namespace

bool ByteInput::get(std::uint8_t& byte) {
    if (position_ >= size_) return false;
    byte = data_[position_++];
    return true;
}

// ISO-8859-1

std::uint32_t Char_ISO_8859_1::byteSize(const std::u16string& text) const {
    // One byte per unit plus the 0 terminator: "ab" needs 3.
    return static_cast<std::uint32_t>(text.size() + 1);
}

std::int64_t Char_ISO_8859_1::write(ByteOutput& out, const std::u16string& text) const {
    return putTerminatedBytes(out, toLatin1(text));
}

std::uint32_t Char_ISO_8859_1::read(std::u16string& text, std::uint32_t limit,
                                    ByteInput& in) const {
    const std::vector<std::uint8_t> taken = takeBytes(in, limit);
    text = decodeTaken(taken, false);
    return static_cast<std::uint32_t>(taken.size());
}

// UTF-16 with byte-order mark

std::uint32_t Char_UTF16_BOM::byteSize(const std::u16string& text) const {
    // Two bytes per unit plus a 2-byte mark and a 2-byte terminator: "ab" needs 8.
    return static_cast<std::uint32_t>(2 * text.size() + 4);
}

std::int64_t Char_UTF16_BOM::write(ByteOutput& out, const std::u16string& text) const {
    const std::size_t start = out.size();
    // The mark is written big-endian, so 0xFEFF yields FE FF and 0xFFFE yields FF FE; the text
    // follows in the order those bytes announce.
    putUtf16(out, std::u16string(1, static_cast<char16_t>(byteOrderMark)), true);
    if (byteOrderMark == 0xFEFF || byteOrderMark == 0xFFFE) {
        putUtf16(out, text, byteOrderMark == 0xFEFF);
    }
    out.insert(out.end(), {0, 0});
    return static_cast<std::int64_t>(out.size() - start);
}

std::uint32_t Char_UTF16_BOM::read(std::u16string& text, std::uint32_t limit, ByteInput& in) const {
    const std::vector<std::uint8_t> taken = takeUnits(in, limit);
    text = decodeTaken(taken, false);
    return static_cast<std::uint32_t>(taken.size());
}

// UTF-16 big-endian

std::uint32_t Char_UTF16_BigEndian::byteSize(const std::u16string& text) const {
    // Two bytes per unit and the 2-byte terminator, with no mark.
    return static_cast<std::uint32_t>(2 * text.size() + 2);
}

std::int64_t Char_UTF16_BigEndian::write(ByteOutput& out, const std::u16string& text) const {
    putUtf16(out, text, true);
    out.insert(out.end(), {0, 0});
    return static_cast<std::int64_t>(2 * text.size() + 2);
}

std::uint32_t Char_UTF16_BigEndian::read(std::u16string& text, std::uint32_t limit,
                                         ByteInput& in) const {
    const std::vector<std::uint8_t> taken = takeUnits(in, limit);
    text = fromUtf16(taken.data(), taken.size(), true);
    removeTrailingNuls(text);
    return static_cast<std::uint32_t>(taken.size());
}

// UTF-8

std::uint32_t Char_UTF8::byteSize(const std::u16string& text) const {
    // The UTF-8 length can differ from the unit count, so the text is converted to measure it;
    // plus 1 for the terminator.
    return static_cast<std::uint32_t>(text::utf16ToUtf8(text).size() + 1);
}

std::int64_t Char_UTF8::write(ByteOutput& out, const std::u16string& text) const {
    return putTerminatedBytes(out, text::utf16ToUtf8(text));
}

std::uint32_t Char_UTF8::read(std::u16string& text, std::uint32_t limit, ByteInput& in) const {
    const std::vector<std::uint8_t> taken = takeBytes(in, limit);
    // true sends unmarked bytes through UTF-8 decoding instead of Latin-1.
    text = decodeTaken(taken, true);
    return static_cast<std::uint32_t>(taken.size());
}

}  // namespace fileutil
