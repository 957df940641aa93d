// The host audio format of a template, and the string area of a record
// whose count promises more than it holds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "render/render_templates.h"

namespace {

TEST(RenderTemplateRecords, AudioFormats) {
    const struct {
        const char* what;
        std::uint16_t tag;
        std::int32_t rate;
        std::uint16_t bits, channels;
        vegas::HostAudioFormat expected;
    } cases[] = {
        {"48 kHz 16-bit stereo", 1, 48000, 16, 2, {32, 2, 48000, 2, 4, 0, 0, 0, 0, 192000}},
        {"20-bit PCM in 24-bit samples", 1, 44100, 20, 2, {32, 3, 44100, 2, 6, 0, 0, 0, 0, 264600}},
        {"12-bit PCM: no host sample type", 1, 8000, 12, 1, {32, 0, 8000, 1, 1, 0, 8, 1, 12, 8000}},
        {"32-bit float", 3, 96000, 32, 6, {32, 5, 96000, 6, 24, 0, 0, 0, 0, 2304000}},
    };
    for (const auto& c : cases) {
        const vegas::HostAudioFormat format =
            vegas::initAudioFormat(c.tag, c.rate, c.bits, c.channels);
        EXPECT_EQ(0, std::memcmp(&format, &c.expected, sizeof format)) << c.what;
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
