/*
 * Tests the four fileutil character encodings. The first test writes text and checks the bytes
 * with their terminator, byteSize, the one-byte encoding id and the read-back. The next test
 * checks the mark that a UTF-16 instance built from a given value writes. The last one drives read
 * through limits, terminators, input ends, byte order marks and invalid bytes. readFrom wraps each
 * read and checks that the count read returns matches how far the input moved.
 */
#include "text/char_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using fileutil::ByteInput;
using fileutil::ByteOutput;
using fileutil::CharEncoding;
using Bytes = std::vector<std::uint8_t>;

struct Decoded {
    std::u16string text;
    std::uint32_t consumed;
};

Decoded readFrom(const CharEncoding& encoding, const Bytes& bytes, std::uint32_t limit) {
    ByteInput in(bytes.data(), bytes.size());
    Decoded result;
    // `limit` counts bytes, as the cases show: 3 stops Latin-1 after three bytes.
    result.consumed = encoding.read(result.text, limit, in);
    EXPECT_EQ(in.position(), result.consumed);
    return result;
}

struct WriteCase {
    const CharEncoding* encoding;
    std::uint8_t id;
    std::u16string text;
    Bytes bytes;
};

TEST(CharEncoding, WriteMatchesByteSizeAndReadsBack) {
    // Expected bytes include the terminator: one zero byte for Latin-1 and UTF-8, two for UTF-16.
    // The ids are 0 for Latin-1, 1 for the marked form, 2 for big-endian and 3 for UTF-8. Latin-1
    // writes U+0100 as '?'.
    const WriteCase cases[] = {
        {&fileutil::Char_ISO_8859_1::instance(), 0, u"abc", {0x61, 0x62, 0x63, 0}},
        {&fileutil::Char_UTF16_BOM::instance(),
         1,
         u"abc",
         {0xFE, 0xFF, 0, 0x61, 0, 0x62, 0, 0x63, 0, 0}},
        {&fileutil::Char_UTF16_BigEndian::instance(), 2, u"abc", {0, 0x61, 0, 0x62, 0, 0x63, 0, 0}},
        {&fileutil::Char_UTF8::instance(), 3, u"abc", {0x61, 0x62, 0x63, 0}},
        {&fileutil::Char_ISO_8859_1::instance(), 0, u"\u00ff\u0100", {0xFF, '?', 0}},
        {&fileutil::Char_UTF8::instance(), 3, u"\u00e9\u20ac", {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0}},
        {&fileutil::Char_UTF16_BigEndian::instance(), 2, u"\u20ac", {0x20, 0xAC, 0, 0}},
        {&fileutil::Char_UTF8::instance(), 3, u"", {0}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.text.size()));
        ByteOutput out;
        EXPECT_EQ(c.encoding->write(out, c.text), static_cast<std::int64_t>(c.bytes.size()));
        EXPECT_EQ(out, c.bytes);
        EXPECT_EQ(c.encoding->byteSize(c.text), c.bytes.size());
        ByteOutput idByte;
        EXPECT_EQ(c.encoding->writeEncodingByte(idByte), 1);
        EXPECT_EQ(idByte, Bytes{c.id});
        const Decoded back = readFrom(*c.encoding, out, 100);
        EXPECT_EQ(back.consumed, c.bytes.size());
        // Only the case with U+0100 loses a character when written, so its read-back text is not
        // compared.
        const bool lossless = c.text.find(u'\u0100') == std::u16string::npos;
        if (lossless) {
            EXPECT_EQ(back.text, c.text);
        }
    }
}

TEST(CharEncoding, ByteOrderMarksOfOtherInstances) {
    ByteOutput little;
    // Built from 0xFFFE, the mark is FF FE and the units are little-endian. From 0x1234 only the
    // mark and the terminator are expected, with no text.
    fileutil::Char_UTF16_BOM(0xFFFE).write(little, u"ab");
    EXPECT_EQ(little, (Bytes{0xFF, 0xFE, 0x61, 0, 0x62, 0, 0, 0}));
    ByteOutput other;
    fileutil::Char_UTF16_BOM(0x1234).write(other, u"ab");
    EXPECT_EQ(other, (Bytes{0x12, 0x34, 0, 0}));
}

struct ReadCase {
    const char* name;
    const CharEncoding* encoding;
    Bytes bytes;
    std::uint32_t limit;
    std::u16string text;
    std::uint32_t consumed;
};

TEST(CharEncoding, Reads) {
    const auto& latin1 = fileutil::Char_ISO_8859_1::instance();
    const auto& bom = fileutil::Char_UTF16_BOM::instance();
    const auto& bigEndian = fileutil::Char_UTF16_BigEndian::instance();
    const auto& utf8 = fileutil::Char_UTF8::instance();
    // The expectations state these rules. A Latin-1 read that starts with a mark switches to
    // UTF-16 in that byte order and counts the mark as consumed. UTF-8 turns an invalid byte into
    // U+FFFD, yet a lone E9 cut off by the limit comes back as é. Bytes after a terminator stay
    // unread. Two-byte units round an odd limit down. Big-endian reads FF FE as a character. A
    // trailing odd byte is consumed but yields nothing.
    const ReadCase cases[] = {
        {"limit before the terminator", &latin1, {0x61, 0x62, 0x63, 0x64}, 3, u"abc", 3},
        {"stops after the terminator", &latin1, {0x61, 0, 0x62}, 10, u"a", 2},
        {"input ends first", &latin1, {0x61, 0x62}, 10, u"ab", 2},
        {"latin1 upper half", &latin1, {0xE9, 0}, 10, u"\u00e9", 2},
        {"mark in single bytes reads UTF-16",
         &latin1,
         {0xFE, 0xFF, 0x20, 0xAC, 0x4E, 0x2D},
         6,
         u"\u20ac\u4e2d",
         6},
        {"little-endian mark", &latin1, {0xFF, 0xFE, 0xAC, 0x20, 0}, 10, u"\u20ac", 5},
        {"one byte is one character", &utf8, {0xE9}, 1, u"\u00e9", 1},
        {"no bytes", &utf8, {}, 5, u"", 0},
        {"invalid UTF-8", &utf8, {0x61, 0xFF, 0x62, 0}, 10, u"a\uFFFDb", 4},
        {"UTF-16 with mark", &bom, {0xFE, 0xFF, 0, 0x61, 0, 0, 0x99}, 10, u"a", 6},
        {"no mark: byte by byte", &bom, {0, 0x61, 0, 0x62, 0, 0}, 10, u"\0a\0b"s, 6},
        {"odd limit rounds down", &bom, {0xFE, 0xFF, 0, 0x61, 0, 0x62}, 5, u"a", 4},
        {"big-endian units", &bigEndian, {0x20, 0xAC, 0, 0x61, 0, 0}, 10, u"\u20aca", 6},
        {"big-endian ignores marks", &bigEndian, {0xFF, 0xFE, 0, 0x61}, 4, u"\uFFFEa", 4},
        {"odd byte at the end", &bigEndian, {0, 0x61, 0x62}, 10, u"a", 3},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded got = readFrom(*c.encoding, c.bytes, c.limit);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.consumed, c.consumed);
    }
}

}  // namespace
