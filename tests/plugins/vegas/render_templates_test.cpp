// The render class and its template records, as the host reaches them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness/plugin_module.h"
#include "harness/read_host.h"
#include "host/property_page_interfaces.h"
#include "host/render_interfaces.h"
#include "host/result_codes.h"

namespace {

using namespace vegas_harness;
using platform::guidFromRegistryForm;
using Bytes = std::vector<std::uint8_t>;

vegas::ISfRenderFileClass* createRenderClass() {
    // Each fixture and test gets a fresh render class through the harness's generic class factory,
    // keyed by the render IID.
    return createFileClass<vegas::ISfRenderFileClass>(vegas::kIidRenderFileClass);
}

struct Template {
    // Binding to a reference of exactly 39 chars accepts only a braced registry-form GUID literal
    // (38 characters plus the terminator).
    const char (&guid)[39];
    const char16_t* name;
    const char* streamFourcc;
    // This is written as the stream header's bit count at 368+14, and alpha as the flag at 344.
    std::uint16_t streamBits;
    bool alpha;
};

// The 8-bit templates in list order; those past the first three need the
// library's BGRX/BGRA to YUV routes.
const Template kTemplates[] = {
    {"{89351C3D-439F-49C8-A6A0-1F4C86F46900}", u"Project default", "T8RG", 24, false},
    {"{30B3474E-1FA6-46B9-9915-DABC2964745F}", u"Tervolin 8-bit RGB", "T8RG", 24, false},
    {"{8443FD19-E46F-4486-920C-497968B3FE65}", u"Tervolin 8-bit RGBA", "T8RA", 32, true},
    {"{31360700-8A88-43BF-97BA-588C9A234986}", u"Tervolin 8-bit YUV 4:4:4", "T8Y4", 24, false},
    {"{B4260937-60E9-43D6-8725-B3BCAADCF1A0}", u"Tervolin 8-bit YUV 4:2:2", "T8Y2", 16, false},
    {"{A402CFFC-9C56-46D0-BA66-8E16FC6C4454}", u"Tervolin 8-bit YUV 4:2:0", "T8Y0", 12, false},
    {"{8125974C-3A1B-4475-A77F-EE7082B92A48}", u"Tervolin 8-bit YUV 4:0:0 (greyscale)", "T8G0", 8,
     false},
    {"{0AD339CB-E6AD-45B8-8305-AA7CCFFDD445}", u"Tervolin 8-bit YUVA 4:4:4:4", "T8YA", 32, true},
};

template <class T>
void put(Bytes& bytes, std::size_t offset, const T& value) {
    // There is no bounds check; callers size the vector first, and expectedRecord does so at its
    // first step.
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Every byte of template `index`'s record, written out from the layout.
Bytes expectedRecord(const Template& t, std::int32_t index) {
    std::u16string name = t.name;
    // The name's units and terminator, plus one zero unit for the empty description. For "Project
    // default" that is 15+1+1 = 17.
    const std::size_t chars = name.size() + 1 + 1;  // the name, an empty description
    // A 540-byte fixed part, 16 bytes of extra data and 2 bytes per unit. For "Project default":
    // 540+16+34 = 590.
    Bytes bytes(540 + 16 + 2 * chars, 0);
    put(bytes, 0, static_cast<std::uint32_t>(bytes.size()));
    // The same version value that AllocatedRecordsAndTheirSizes expects from AllocTemplate.
    put(bytes, 4, std::uint32_t{0x2030000});
    put(bytes, 12, index);
    put(bytes, 24, guidFromRegistryForm("{DDEF29AF-9E84-49EF-A0F6-61C8E3A8E234}"));
    put(bytes, 40, guidFromRegistryForm(t.guid));
    put(bytes, 56, std::int32_t{200});
    put(bytes, 60, std::int32_t{1});
    // Both audio formats are the same 48 kHz stereo 16-bit PCM. Block align is 2 channels times 2
    // bytes = 4, and bytes per second is 4*48000 = 192000.
    for (const std::size_t audio : {72, 144}) {
        put(bytes, audio, std::int32_t{32});
        put(bytes, audio + 4, std::int32_t{2});  // 16-bit PCM
        put(bytes, audio + 8, std::int32_t{48000});
        put(bytes, audio + 12, std::uint16_t{2});
        put(bytes, audio + 14, std::uint16_t{4});
        put(bytes, audio + 28, std::int32_t{192000});
    }
    put(bytes, 256, std::int32_t{200});
    put(bytes, 260, std::int32_t{1});
    // Two 40-byte bitmap headers with one plane each: 264 for the frames the host supplies and 368
    // for the stream written to the file.
    for (const std::size_t header : {264, 368}) {
        put(bytes, header, std::uint32_t{40});
        put(bytes, header + 12, std::uint16_t{1});
    }
    put(bytes, 264 + 14, std::uint16_t{32});  // BGRX or BGRA, BI_RGB
    put(bytes, 368 + 14, t.streamBits);
    // Only the four FourCC characters are copied, with no terminator.
    std::memcpy(bytes.data() + 368 + 16, t.streamFourcc, 4);
    put(bytes, 304, std::int32_t{64});
    put(bytes, 308, std::int32_t{-1});
    put(bytes, 328, 1.0);
    put(bytes, 344, std::int32_t{t.alpha ? 1 : 0});
    put(bytes, 432, std::int32_t{1});
    // The string unit count and the extra-data size, in the same form AllocTemplate's cases report
    // them through charCount and extraSize.
    put(bytes, 528, static_cast<std::int32_t>(chars));
    put(bytes, 532, std::int32_t{16});
    // The name is copied without its terminator; the zero-filled vector supplies it and the empty
    // description's unit.
    std::memcpy(bytes.data() + 552, name.data(), name.size() * 2);
    return bytes;
}

Bytes recordBytes(const vegas::SfTemplateRecord* record) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
    // This trusts the record's own totalSize, so a wrong size shows up as a size mismatch in the
    // byte comparison.
    return Bytes(bytes, bytes + record->totalSize);
}

class RenderTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        renderClass_ = createRenderClass();
        ASSERT_NE(renderClass_, nullptr);
        ASSERT_EQ(renderClass_->GetTemplateCount(&count_), S_OK);
    }
    void TearDown() override {
        if (renderClass_ != nullptr) {
            // A count of 0 shows that the test leaked no reference. The check is skipped when
            // SetUp failed, or when a test already released the class and cleared the pointer.
            EXPECT_EQ(renderClass_->Release(), 0u);
        }
    }

    vegas::SfTemplateRecord* get(std::int32_t index) {
        vegas::SfTemplateRecord* record = nullptr;
        // EXPECT rather than ASSERT, so a failure still returns a pointer (possibly null) that
        // callers must check.
        EXPECT_EQ(renderClass_->GetTemplate(&record, index), S_OK);
        return record;
    }

    vegas::ISfRenderFileClass* renderClass_ = nullptr;
    std::int32_t count_ = 0;
};

TEST_F(RenderTemplates, EveryRecordByteByByte) {
    // 3 templates without the YUV routes, 8 with them.
    ASSERT_TRUE(count_ == 3 || count_ == 8) << count_;
    for (std::int32_t index = 0; index < count_; ++index) {
        SCOPED_TRACE(index);
        vegas::SfTemplateRecord* record = get(index);
        ASSERT_NE(record, nullptr);
        const Bytes expected = expectedRecord(kTemplates[index], index);
        const Bytes actual = recordBytes(record);
        // Sizes are compared first so the byte loop cannot index past either vector. The ASSERT in
        // the loop stops at the first differing byte and reports its offset.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
            ASSERT_EQ(actual[i], expected[i]) << "offset " << i;
        std::int32_t found = -1;
        // Each record's own templateId must lead FindTemplate back to its index.
        EXPECT_EQ(renderClass_->FindTemplate(&record->templateId, &found), S_OK);
        EXPECT_EQ(found, index == 0 ? 0 : index);
        std::free(record);
    }
    // This record is freed at once; only the address of the pointer variable is used below.
    vegas::SfTemplateRecord* none = get(0);
    std::free(none);
    for (const std::int32_t index : {count_, -1}) {
        // Starting with a non-null value proves that a refused GetTemplate writes null into its
        // out-pointer.
        vegas::SfTemplateRecord* record = reinterpret_cast<vegas::SfTemplateRecord*>(&none);
        EXPECT_EQ(renderClass_->GetTemplate(&record, index), E_INVALIDARG);
        EXPECT_EQ(record, nullptr);
    }
    // A GUID outside kTemplates, which FindTemplate must refuse with E_FAIL.
    const GUID tenBitRgb = guidFromRegistryForm("{9EF8F471-21C8-4396-A89E-5554E6E0DE57}");
    std::int32_t found = -1;
    EXPECT_EQ(renderClass_->FindTemplate(&tenBitRgb, &found), E_FAIL);
}

TEST_F(RenderTemplates, AllocatedRecordsAndTheirSizes) {
    const struct {
        std::int32_t extra;
        const char16_t* name;
        const char16_t* description;
        std::uint32_t size;
        std::int32_t chars;
    } cases[] = {
        {0, nullptr, nullptr, 540, 0},
        {16, u"ab", nullptr, 540 + 16 + 6, 3},
        {16, u"ab", u"", 540 + 16 + 8, 4},
        {3, u"", u"xyz", 540 + 3 + 2 + 8, 5},
    };
    for (const auto& c : cases) {
        vegas::SfTemplateRecord* record = nullptr;
        ASSERT_EQ(renderClass_->AllocTemplate(&record, c.extra, c.name, c.description), S_OK);
        EXPECT_EQ(record->totalSize, c.size);
        EXPECT_EQ(record->version, 0x2030000u);
        EXPECT_EQ(record->extraSize, c.extra);
        EXPECT_EQ(record->charCount, c.chars);
        std::free(record);
    }
    vegas::SfTemplateRecord* record = nullptr;
    // A negative extra size and a null out-pointer are both refused.
    EXPECT_EQ(renderClass_->AllocTemplate(&record, -1, u"a", nullptr), E_INVALIDARG);
    EXPECT_EQ(renderClass_->AllocTemplate(nullptr, 0, u"a", nullptr), E_INVALIDARG);
}

TEST_F(RenderTemplates, ProjectSettings) {
    // Template 2 is the RGBA one, so its stream header carries the FourCC checked at 384.
    vegas::SfTemplateRecord* host = get(2);
    ASSERT_NE(host, nullptr);
    host->frames.biWidth = 1280;
    host->frames.biHeight = 720;
    host->pixelAspect = 1.5;
    std::memset(&host->audio2, 0, sizeof host->audio2);  // unset: the first format stands in
    vegas::SfTemplateRecord* project = nullptr;
    EXPECT_EQ(renderClass_->ProjectTemplate(&project, host, 1), E_INVALIDARG);
    EXPECT_EQ(renderClass_->ProjectTemplate(nullptr, host, 2), E_POINTER);
    ASSERT_EQ(renderClass_->ProjectTemplate(&project, host, 2), S_OK);
    EXPECT_EQ(project->index, 2);
    EXPECT_EQ(project->frames.biWidth, 1280);
    EXPECT_EQ(project->pixelAspect, 1.5);
    // The stream header has no height: it takes the frames' header.
    EXPECT_EQ(project->stream.biHeight, 720);
    EXPECT_EQ(project->stream.biCompression, 0u);
    // With audio2 zeroed, the project's second format is copied from the host's first.
    EXPECT_EQ(0, std::memcmp(&project->audio2, &host->audio, sizeof host->audio));
    EXPECT_EQ(project->templateId, GUID{}) << "not copied";
    const auto* text =
        reinterpret_cast<const char16_t*>(reinterpret_cast<const std::uint8_t*>(project) + 552);
    EXPECT_EQ(std::u16string(text), u"Project Settings");
    // "Project Settings" is 16 units plus a terminator, so the description starts 17 units in.
    EXPECT_EQ(std::u16string(text + 17), u"Render Audio and Video");
    std::free(project);

    // A stream header with a height is copied as it is, and a set second
    // audio format too.
    host->stream.biHeight = 5;
    host->audio2.sampleRate = 44100;
    host->audio2.sampleType = 2;
    ASSERT_EQ(renderClass_->ProjectTemplate(&project, host, 2), S_OK);
    EXPECT_EQ(project->stream.biHeight, 5);
    EXPECT_EQ(std::memcmp(&project->stream.biCompression, "T8RA", 4), 0);
    EXPECT_EQ(project->audio2.sampleRate, 44100);
    std::free(project);

    // Records whose sizes lie.
    const struct {
        std::uint32_t size;
        std::int32_t extra;
    } lies[] = {{539, 0}, {540 + 15, 16}, {2000, -4}};
    for (const auto& lie : lies) {
        vegas::SfTemplateRecord copy = *host;
        copy.totalSize = lie.size;
        copy.extraSize = lie.extra;
        EXPECT_EQ(renderClass_->ProjectTemplate(&project, &copy, 2), E_INVALIDARG);
        EXPECT_EQ(renderClass_->ValidateTemplate(&project, &copy, host, 1), E_INVALIDARG);
        EXPECT_EQ(renderClass_->ValidateTemplate(&project, host, &copy, 1), E_INVALIDARG);
    }
    std::free(host);
}

TEST_F(RenderTemplates, ValidatedSizes) {
    vegas::SfTemplateRecord* templ = get(1);
    vegas::SfTemplateRecord* source = get(1);
    source->frames.biWidth = 1920;
    source->frames.biHeight = 1080;
    source->pixelAspect = 0.9;
    vegas::SfTemplateRecord* checked = nullptr;
    // A last argument of 2 gives S_FALSE and leaves the out-pointer null, so there is nothing to
    // free.
    EXPECT_EQ(renderClass_->ValidateTemplate(&checked, templ, source, 2), S_FALSE);
    EXPECT_EQ(checked, nullptr);
    ASSERT_EQ(renderClass_->ValidateTemplate(&checked, templ, source, 1), S_OK);
    // The source width is scaled by its pixel aspect to square pixels: 1920*0.9 = 1728, with the
    // aspect then 1.0. Image sizes use 4 bytes per pixel for the 32-bit frames and 3 for the
    // 24-bit stream.
    EXPECT_EQ(checked->frames.biWidth, 1728);
    EXPECT_EQ(checked->stream.biWidth, 1728);
    EXPECT_EQ(checked->stream.biHeight, 1080);
    EXPECT_EQ(checked->pixelAspect, 1.0);
    EXPECT_EQ(checked->frames.biSizeImage, 1728u * 1080 * 4);
    EXPECT_EQ(checked->stream.biSizeImage, 1728u * 1080 * 3);
    std::free(checked);

    // A 4:2:0 stream 1919 wide, when the library offers 4:2:0.
    std::int32_t found = 0;
    const GUID yuv420 = guidFromRegistryForm(kTemplates[5].guid);
    // This runs only when the library offers the YUV routes and 4:2:0 is among the templates.
    if (renderClass_->FindTemplate(&yuv420, &found) == S_OK) {
        std::memcpy(&templ->stream.biCompression, "T8Y0", 4);
        source->pixelAspect = 1.0;
        source->frames.biWidth = 1919;
        // An odd width of 1919 cannot be split into 4:2:0 pairs, so the call fails with the size
        // error but still sets checked.
        EXPECT_EQ(renderClass_->ValidateTemplate(&checked, templ, source, 1),
                  vegas::kErrorTemplateSize);
        EXPECT_NE(checked, nullptr) << "the copy stays handed out";
        std::free(checked);
    }
    std::free(templ);
    std::free(source);
}

TEST_F(RenderTemplates, ClassSlots) {
    CLSID id{};
    EXPECT_EQ(renderClass_->GetReportedClassId(&id), S_OK);
    EXPECT_TRUE(id == vegas::kRenderFileClassReportedId);
    std::int32_t value = 0, other = 0;
    EXPECT_EQ(renderClass_->GetValue8(&value), S_OK);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(renderClass_->GetHostValue(&value), S_OK);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(renderClass_->GetTemplateCount(nullptr), E_INVALIDARG);
    EXPECT_EQ(renderClass_->GetPageCount(&value, nullptr), E_INVALIDARG);
    EXPECT_EQ(renderClass_->GetPageCount(&value, &other), S_OK);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(renderClass_->Unused20(), E_NOTIMPL);
    EXPECT_EQ(renderClass_->Prepare25(), S_OK);
    EXPECT_EQ(renderClass_->About(nullptr), S_OK);

    // The module's pages, as the host receives them (their dialogs are
    // driven on the headless model by the pages test).
    const char16_t* titles[] = {u"Video", u"Audio"};
    for (std::int32_t index : {0, 1}) {
        void* page = nullptr;
        ASSERT_EQ(renderClass_->GetPage(index, &page), S_OK);
        PROPPAGEINFO info{};
        // The title comes from slot 6 and is freed with CoTaskMemFree. Slot 2, Release in COM's
        // layout, returning 0 shows that the page held only the reference GetPage gave.
        ASSERT_EQ(vegas_harness::callSlot<HRESULT>(page, 6, &info), S_OK);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.pszTitle)), titles[index]);
        CoTaskMemFree(info.pszTitle);
        EXPECT_EQ(vegas_harness::callSlot<ULONG>(page, 2), 0u);
    }

    // Each class makes the other, handing on its host object.
    vegas::ISfReadFileClass* host = createReadClass();
    EXPECT_EQ(renderClass_->SetHostObject(host), S_OK);
    void* readClass = nullptr;
    ASSERT_EQ(renderClass_->CreateReadClass(&readClass), S_OK);
    EXPECT_EQ(host->AddRef(), 4u);  // the test, both classes, this call
    EXPECT_EQ(host->Release(), 3u);
    void* renderAgain = nullptr;
    ASSERT_EQ(static_cast<vegas::ISfReadFileClass*>(readClass)->CreateRenderClass(&renderAgain),
              S_OK);
    // The render class made by the read class adds one more hold on the host, taking AddRef to 5.
    EXPECT_EQ(host->AddRef(), 5u);
    EXPECT_EQ(host->Release(), 4u);
    EXPECT_EQ(static_cast<IUnknown*>(renderAgain)->Release(), 0u);
    EXPECT_EQ(static_cast<IUnknown*>(readClass)->Release(), 0u);
    // The render class's reference goes with it at the end of the test.
    EXPECT_EQ(host->Release(), 1u);
}

}  // namespace
