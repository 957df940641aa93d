// The kit's template copy: whole records copied, records whose sizes do not
// hold refused with the target kept.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "kit/sf_template.h"
#include "render/render_templates.h"

namespace {

using vegas::SfTemplateRecord;

// Checks that the copy flag makes SfFio_SetTemplate allocate a byte-for-byte duplicate of a whole
// record. It then bends the source's size fields and flag one at a time and expects E_INVALIDARG
// each time, with the earlier copy pointer left in place. Null target or source pointers are
// refused as well.
TEST(SfTemplate, CopiesWholeRecordsAndRefusesBadSizes) {
    SfTemplateRecord* source = vegas::allocTemplate(16, u"name", u"description");
    ASSERT_NE(source, nullptr);
    // Fills 16 bytes past the fixed part with 0x5A, so the memcmp also shows that the extra bytes
    // are copied and not just zeroed.
    std::memset(reinterpret_cast<std::uint8_t*>(source) + 536, 0x5A, 16);

    SfTemplateRecord* copy = nullptr;
    ASSERT_EQ(vegas::SfFio_SetTemplate(&copy, source, vegas::kSetTemplateCopy), S_OK);
    ASSERT_NE(copy, source);
    EXPECT_EQ(std::memcmp(copy, source, source->totalSize), 0);
    SfTemplateRecord* const kept = copy;

    const struct {
        const char* what;
        std::uint32_t totalSize;
        std::int32_t extraSize;
        std::uint32_t flags;
    } refused[] = {
        {"total below 540 + extra", 540 + 15, 16, vegas::kSetTemplateCopy},
        {"negative extra size", source->totalSize, -4, vegas::kSetTemplateCopy},
        {"another flag", source->totalSize, 16, 0},
    };
    // The refused cases overwrite the source in place, so the real sizes are saved and restored
    // before the null checks.
    const std::uint32_t total = source->totalSize;
    for (const auto& r : refused) {
        source->totalSize = r.totalSize;
        source->extraSize = r.extraSize;
        EXPECT_EQ(vegas::SfFio_SetTemplate(&copy, source, r.flags), E_INVALIDARG) << r.what;
        EXPECT_EQ(copy, kept) << r.what;
    }
    source->totalSize = total;
    source->extraSize = 16;
    EXPECT_EQ(vegas::SfFio_SetTemplate(nullptr, source, vegas::kSetTemplateCopy), E_INVALIDARG);
    EXPECT_EQ(vegas::SfFio_SetTemplate(&copy, nullptr, vegas::kSetTemplateCopy), E_INVALIDARG);
    std::free(copy);
    std::free(source);
}

}  // namespace
