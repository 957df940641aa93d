/*
 * Tests both conversions between UTF-8 and UTF-16: well-formed text, including a
 * supplementary-plane character, U+FFFF and an embedded NUL, round-trips exactly. Each ill-formed
 * UTF-8 sequence and each unpaired surrogate comes out as U+FFFD, with the count of replacements
 * fixed case by case.
 */
#include "text/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Utf, WellFormedRoundTrips) {
    // The s suffix keeps the embedded U+0000 and the z after it, where a plain pointer literal
    // would stop at the NUL.
    const std::u16string wide = u"A\u00e9\u20ac\U0001F600\uFFFF\u0000z"s;
    const std::string utf8 = text::utf16ToUtf8(wide);
    EXPECT_EQ(utf8, std::string(u8"A\u00e9\u20ac\U0001F600\uFFFF") + std::string(1, '\0') + "z");
    EXPECT_EQ(text::utf8ToUtf16(utf8), wide);
}

TEST(Utf, IllFormedUtf8BecomesReplacementCharacters) {
    struct Case {
        const char* name;
        std::string in;
        std::u16string out;
    };
    // Overlong, surrogate and out-of-range forms expect one U+FFFD per byte, while a valid lead
    // whose continuations break off expects a single U+FFFD for the whole prefix.
    const Case cases[] = {
        {"stray continuation", "a\x80\x62", u"a\uFFFDb"},
        {"invalid byte", "\xFF", u"\uFFFD"},
        {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"truncated at the end", "x\xE2\x82", u"x\uFFFD"},
        {"truncated before ASCII", "\xF0\x9F\x98\x41", u"\uFFFDA"},
        {"lead after lead", "\xC3\xC3\xA9", u"\uFFFD\u00e9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::utf8ToUtf16(c.in), c.out);
    }
}

TEST(Utf, UnpairedSurrogatesBecomeReplacementCharacters) {
    const std::u16string lone = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    EXPECT_EQ(text::utf16ToUtf8(lone), u8"a\uFFFDb\uFFFD");
    const std::u16string highAtEnd = {char16_t(0xDBFF)};
    EXPECT_EQ(text::utf16ToUtf8(highAtEnd), u8"\uFFFD");
}

}  // namespace
