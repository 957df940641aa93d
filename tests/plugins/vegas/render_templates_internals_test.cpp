// The host audio format of a template, and the string area of a record
// whose count promises more than it holds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "render/render_templates.h"

namespace {

// The 32 bytes of each format, laid out field by field: record size,
// sample type, rate, channels, block align, mask, flags, tag, bits, bytes
// per second.
TEST(RenderTemplateRecords, AudioFormats) {
    const struct {
        const char* what;
        std::uint16_t tag;
        std::int32_t rate;
        std::uint16_t bits, channels;
        std::int32_t sampleType, flags;
        std::uint16_t blockAlign, storedTag, storedBits;
    } cases[] = {
        {"48 kHz 16-bit stereo", 1, 48000, 16, 2, 2, 0, 4, 0, 0},
        {"20-bit PCM in 24-bit samples", 1, 44100, 20, 2, 3, 0, 6, 0, 0},
        {"12-bit PCM: no host sample type", 1, 8000, 12, 1, 0, 8, 1, 1, 12},
        {"32-bit float", 3, 96000, 32, 6, 5, 0, 24, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t expected[32] = {};
        auto put = [&](std::size_t offset, const auto& value) {
            std::memcpy(expected + offset, &value, sizeof value);
        };
        put(0, std::int32_t{32});
        put(4, c.sampleType);
        put(8, c.rate);
        put(12, c.channels);
        put(14, c.blockAlign);
        put(20, c.flags);
        put(24, c.storedTag);
        put(26, c.storedBits);
        put(28, static_cast<std::int32_t>(c.blockAlign * c.rate));
        const vegas::_sfwaveformat format =
            vegas::initAudioFormat(c.tag, c.rate, c.bits, c.channels);
        ASSERT_EQ(sizeof format, 32u);
        EXPECT_EQ(0, std::memcmp(&format, expected, 32));
    }
}

TEST(RenderTemplateRecords, StringsStayInsideTheRecord) {
    vegas::SfTemplateRecord* record = vegas::allocTemplate(16, u"abc", u"");
    ASSERT_NE(record, nullptr);
    // The count says 100 units; the record holds 7 after its extra data.
    record->charCount = 100;
    ASSERT_TRUE(vegas::writeTemplateStrings(record, u"a longer name", u"and more"));
    const auto* area =
        reinterpret_cast<const char16_t*>(reinterpret_cast<const std::uint8_t*>(record) + 552);
    EXPECT_EQ(std::u16string(area, 6), u"a long");
    EXPECT_EQ(area[6], u'\0');
    record->extraSize = 1000;
    EXPECT_FALSE(vegas::writeTemplateStrings(record, u"x", u"y"));
    std::free(record);
}

}  // namespace
