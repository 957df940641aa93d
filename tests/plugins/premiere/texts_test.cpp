// Name tables (spot checks), short texts and text conversions.

#include <gtest/gtest.h>

#include <cstring>

#include "host/host_types.h"
#include "support/name_tables.h"
#include "support/texts.h"

namespace {

using premiere::pixelFormatCode;

TEST(NameTables, SpotChecks) {
    struct Case {
        const char* (*table)(int);
        int value;
        const char* name;
    };
    const Case cases[] = {
        {premiere::GetSelectorName, 0, "exSelStartup"},
        {premiere::GetSelectorName, 14, "exSelValidateOutputSettings"},
        {premiere::GetSelectorName, 15, "????"},
        {premiere::GetSelectorName, -1, "????"},
        {premiere::GetExportReturnName, 0, "exportReturn_ErrNone"},
        {premiere::GetExportReturnName, 29, "exportReturn_ParamButtonCancel"},
        {premiere::GetExportReturnName, 30, "????"},
        {premiere::GetExportReturnName, -100, "exportReturn_Unsupported"},
        {premiere::GetExportReturnName, -99, "????"},
        {premiere::GetAudioSampleTypeName, 1, "kPrAudioSampleType_8BitInt"},
        {premiere::GetAudioSampleTypeName, 16, "kPrAudioSampleType_AudioPeakData"},
        {premiere::GetAudioSampleTypeName, -1, "kPrAudioSampleType_Max"},
        {premiere::GetAudioSampleTypeName, 0, "Unknown_Sample_Type"},
        {premiere::GetAudioSampleTypeName, 17, "Unknown_Sample_Type"},
        {premiere::GetPixelFormatName, pixelFormatCode("bgra"), "PrPixelFormat_BGRA_4444_8u"},
        {premiere::GetPixelFormatName, pixelFormatCode("vux7"), "PrPixelFormat_VUYX_4444_8u_709"},
        {premiere::GetPixelFormatName, pixelFormatCode("yvif"),
         "PrPixelFormat_YUV_420_MPEG2_FIELD_PICTURE_PLANAR_8u_601_FullRange"},
        {premiere::GetPixelFormatName, pixelFormatCode("YviF"),
         "PrPixelFormat_YUV_420_MPEG4_FIELD_PICTURE_PLANAR_8u_709_FullRange"},
        {premiere::GetPixelFormatName, pixelFormatCode("dvp1"), "PrPixelFormat_PALDV100_1080i"},
        {premiere::GetPixelFormatName, pixelFormatCode("badf"), "PrPixelFormat_Invalid"},
        {premiere::GetPixelFormatName, 0, "PrPixelFormat_Any"},
        {premiere::GetPixelFormatName, pixelFormatCode("BGRA"), "????"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_STREQ(c.table(c.value), c.name);
    }
}

// Sample types 1 and 6 have texts, 2 does not. Colour space 0 takes its text from the codec
// library's string call, not from a literal. A multi-character constant converts back to the same
// four letters.
TEST(Texts, ShortTexts) {
    EXPECT_STREQ(premiere::sampleTypeText(1), "8 bit");
    EXPECT_STREQ(premiere::sampleTypeText(2), "Unknown sample type");
    EXPECT_STREQ(premiere::sampleTypeText(6), "32 bit float");
    EXPECT_STREQ(premiere::colorSpaceText(1), "Rec.601");
    EXPECT_STREQ(premiere::colorSpaceText(0), tervolin_get_string(3, 0));
    EXPECT_EQ(premiere::multiCharText(premiere::multiCharConstant("AVIV")), "AVIV");
    EXPECT_EQ(premiere::formatString("%s-%d", "a", 7), "a-7");
}

TEST(Texts, DescribeFrameType) {
    struct Case {
        TervolinFrameTypeEx type;
        const char* text;
    };
    const Case cases[] = {
        {{1920, 1080, TERVOLIN_EXTENDED, 1, TERVOLIN_BGRA, 1, 2, 2, 0},
         "1920 x 1080, BGRA, 0x1, BT709, Full, Progressive"},
        {{720, 486, TERVOLIN_EXTENDED, 1, TERVOLIN_YUY2, 0, 1, 1, 2},
         "720 x 486, YUY2, 0x0, BT601, Limited, LowerFirst"},
        {{4, 4, TERVOLIN_EXTENDED, 1, 200, 0x12, 7, 9, 3},
         "4 x 4, ????, 0x12, UNKNOWN, 9, Unknown"},
        {{4, 4, TERVOLIN_EXTENDED, 1, TERVOLIN_VUYA, 0, 2, 0, -1},
         "4 x 4, VUYA, 0x0, BT709, 0, -1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(premiere::describeFrameType(c.type), c.text);
}

TEST(Texts, Conversions) {
    EXPECT_EQ(premiere::toUtf8(u""), "");
    EXPECT_EQ(premiere::toUtf16(""), u"");
    // Literals are split because a \x escape swallows every following hex digit; "\x9Fe" would be
    // one escape. The astral U+1F600 is a surrogate pair in UTF-16 and four bytes in UTF-8.
    EXPECT_EQ(premiere::toUtf8(u"Gr\u00fc\u00dfe \U0001F600"),
              "Gr\xC3\xBC\xC3\x9F"
              "e \xF0\x9F\x98\x80");
    EXPECT_EQ(premiere::toUtf16("Gr\xC3\xBC\xC3\x9F"
                                "e"),
              u"Gr\u00fc\u00dfe");
    // Lone surrogates and broken UTF-8 become U+FFFD, also at the very end.
    EXPECT_EQ(premiere::toUtf8(std::u16string(u"a\xD800"
                                              "b")),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(premiere::toUtf8(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
    EXPECT_EQ(premiere::toUtf8(std::u16string(1, u'\xD83D')), "\xEF\xBF\xBD");
    EXPECT_EQ(premiere::toUtf16("a\xFF"
                                "b"),
              u"a\uFFFDb");
    // A three-byte sequence cut off after two bytes becomes a single U+FFFD, not two.
    EXPECT_EQ(premiere::toUtf16("\xE2\x82"), u"\uFFFD");
}

TEST(Texts, CopyUtf16IntoHostField) {
    constexpr std::size_t kUnits = premiere::kHostTextUnits;
    struct Case {
        std::size_t length;
        std::size_t copied;
    };
    // Per these cases, at most 255 units are copied and then terminated.
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{255, 255}, Case{256, 255}, Case{300, 255}}) {
        SCOPED_TRACE(c.length);
        const std::u16string source(c.length, u'x');
        // A field at an odd address, with guard bytes behind it.
        unsigned char record[1 + 2 * kUnits + 8];
        std::memset(record, 0xEE, sizeof record);
        premiere::copyUtf16(source.c_str(), record + 1);
        char16_t field[kUnits];
        std::memcpy(field, record + 1, sizeof field);
        EXPECT_EQ(std::u16string(field), source.substr(0, c.copied));
        EXPECT_EQ(record[0], 0xEE);
        // Every byte after the terminator must keep its 0xEE guard, so the copy writes no padding
        // past the text.
        for (std::size_t i = 1 + 2 * (c.copied + 1); i < sizeof record; ++i)
            ASSERT_EQ(record[i], 0xEE) << "byte " << i;
    }
}

}  // namespace
