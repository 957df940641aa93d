// The render templates' property pages as the host drives them: the page
// site, objects and activation, the dialogs on the headless model, each
// control change against the whole template record, and applying.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "harness/host_records.h"
#include "harness/page_host.h"
#include "harness/plugin_module.h"
#include "module_tables.h"
#include "platform/dialogs_headless.h"
#include "render/render_file_class.h"

namespace {

using vegas::SfTemplateRecord;
using vegas_harness::callSlot;
using vegas_harness::FakePageHost;
using vegas_harness::FakePageSite;
using vegas_harness::HostAudio;
using vegas_harness::putAt;
using vegas_harness::putTemplateAudioFormats;
namespace headless = platform::headless;

using namespace vegas_harness::page_slots;

// Template records come from GetTemplate and are released with std::free. Record does this when it
// goes out of scope.
struct RecordDeleter {
    void operator()(SfTemplateRecord* record) const { std::free(record); }
};
using Record = std::unique_ptr<SfTemplateRecord, RecordDeleter>;

// The rectangle passed on every activation. GetPageInfo is expected to report the same 300 by 150
// size.
constexpr RECT kRect = {0, 0, 300, 150};

// page() hands back an untyped pointer, so every page method is reached through callSlot with a
// slot constant from page_slots.
HRESULT setSite(void* page, IPropertyPageSite* site) {
    return callSlot<HRESULT>(page, kSetPageSite, site);
}
// Activation with a null parent window and bModal false. rect defaults to kRect; passing null is
// the E_POINTER case.
HRESULT activate(void* page, LPCRECT rect = &kRect) {
    return callSlot<HRESULT>(page, kActivate, HWND{}, rect, BOOL{0});
}
// The tests read S_OK as dirty and S_FALSE as clean.
HRESULT dirtyState(void* page) {
    return callSlot<HRESULT>(page, kIsPageDirty);
}

std::vector<std::u16string> itemTexts(const headless::Control& combo) {
    std::vector<std::u16string> texts;
    for (const headless::ComboItem& item : combo.items)
        texts.push_back(item.text);
    return texts;
}

// Returns "(none)" when nothing is selected, instead of indexing items with -1.
std::u16string selectedText(const headless::Control& combo) {
    if (combo.selection < 0) return u"(none)";
    return combo.items[static_cast<std::size_t>(combo.selection)].text;
}

// Selects item `index` and sends the selection-changed notification.
std::intptr_t pick(void* window, int controlId, int index) {
    // The test sets the selection itself, as a user's choice would, then sends the notification.
    // The return value is the dialog procedure's answer.
    headless::findWindow(window)->control(controlId)->selection = index;
    return headless::sendCommand(window, controlId, platform::kNotifySelectionChanged);
}

// Each test gets a new render class. TearDown checks that no headless window is left open, so
// every test must close or release each page it activates.
class PropertyPages : public ::testing::Test {
protected:
    void SetUp() override {
        auto* made = new vegas::CRenderFileClass();
        ASSERT_EQ(made->QueryInterface(vegas::kIidRenderFileClass,
                                       reinterpret_cast<void**>(&renderClass_)),
                  S_OK);
        ASSERT_EQ(renderClass_->GetTemplateCount(&templateCount_), S_OK);
        // Template 1 is used throughout, so there must be more than one template.
        ASSERT_GT(templateCount_, 1);
    }
    void TearDown() override {
        renderClass_->Release();
        EXPECT_EQ(headless::openWindowCount(), 0u);
    }

    // Uses EXPECT because the helper returns a value. A failed call yields a Record holding null.
    Record templateRecord(std::int32_t index) {
        SfTemplateRecord* record = nullptr;
        EXPECT_EQ(renderClass_->GetTemplate(&record, index), S_OK);
        return Record(record);
    }
    // Page `index` of the render class, as the host receives it.
    void* page(std::int32_t index) {
        void* result = nullptr;
        EXPECT_EQ(renderClass_->GetPage(index, &result), S_OK);
        return result;
    }
    // Site and object set, the dialog opened and initialised; its window.
    static headless::Window& open(void* page, FakePageHost& host, FakePageSite& site) {
        // Same order as the host: site, one object, OnConnect with that object, Activate, then
        // WM_INITDIALOG. The page must still be clean once initialised.
        EXPECT_EQ(setSite(page, &site), S_OK);
        IUnknown* objects[] = {&host};
        EXPECT_EQ(callSlot<HRESULT>(page, kSetObjects, ULONG{1}, objects), S_OK);
        EXPECT_EQ(callSlot<HRESULT>(page, kOnConnect, static_cast<IUnknown*>(&host)), S_OK);
        EXPECT_EQ(activate(page), S_OK);
        // The dialog Activate just created is the newest headless window.
        headless::Window* window = headless::findWindow(headless::newestWindow());
        EXPECT_NE(window, nullptr);
        EXPECT_EQ(window->showCommand, 1);
        // The procedure answers TRUE: the host object's S_OK is not 1.
        EXPECT_EQ(headless::sendInitDialog(window), 1);
        EXPECT_EQ(dirtyState(page), S_FALSE);
        return *window;
    }
    // Closes the dialog, lets go of the site and releases the page.
    static void close(void* page, FakePageSite& site) {
        // Deactivate and SetPageSite(null) come before the last Release. The page count reaching 0
        // and the site's references reaching 0 show that nothing was kept.
        EXPECT_EQ(callSlot<HRESULT>(page, kDeactivate), S_OK);
        EXPECT_EQ(setSite(page, nullptr), S_OK);
        EXPECT_EQ(callSlot<ULONG>(page, kRelease), 0u);
        EXPECT_EQ(site.references, 0u);
    }

    vegas::CRenderFileClass* renderClass_ = nullptr;
    std::int32_t templateCount_ = 0;
};

TEST_F(PropertyPages, RenderClassHandsOutTwoPages) {
    std::int32_t count = -1, other = -1;
    // Two pages, and 0 for the second count. A null for either out pointer is refused.
    EXPECT_EQ(renderClass_->GetPageCount(&count, &other), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(renderClass_->GetPageCount(nullptr, &other), E_INVALIDARG);
    EXPECT_EQ(renderClass_->GetPageCount(&count, nullptr), E_INVALIDARG);
    for (std::int32_t index : {-1, 2}) {
        // The output starts non-null so the test can see GetPage clear it on failure.
        void* result = &count;
        EXPECT_EQ(renderClass_->GetPage(index, &result), E_INVALIDARG) << index;
        EXPECT_EQ(result, nullptr);
    }
    EXPECT_EQ(renderClass_->GetPage(0, nullptr), E_INVALIDARG);

    const char16_t* titles[] = {u"Video", u"Audio"};
    // titles is indexed by the page index, so kVideoPage must be 0 and kAudioPage 1.
    for (std::int32_t index : {kVideoPage, kAudioPage}) {
        void* made = page(index);
        PROPPAGEINFO info;
        // The structure is filled with 0xCD so any field GetPageInfo leaves unset shows up as a
        // mismatch.
        std::memset(&info, 0xCD, sizeof info);
        ASSERT_EQ(callSlot<HRESULT>(made, kGetPageInfo, &info), S_OK);
        EXPECT_EQ(info.cb, 48u);
        EXPECT_EQ(std::u16string(info.pszTitle), titles[index]);
        EXPECT_EQ(info.size.cx, 300);
        EXPECT_EQ(info.size.cy, 150);
        EXPECT_EQ(info.pszDocString, nullptr);
        EXPECT_EQ(info.pszHelpFile, nullptr);
        // The caller frees the title with CoTaskMemFree, as the property page interface gives it
        // to the caller.
        CoTaskMemFree(info.pszTitle);
        EXPECT_EQ(callSlot<HRESULT>(made, kGetPageInfo, static_cast<PROPPAGEINFO*>(nullptr)),
                  E_INVALIDARG);
        EXPECT_EQ(callSlot<ULONG>(made, kRelease), 0u);
    }
}

TEST_F(PropertyPages, SiteObjectsAndActivation) {
    Record record = templateRecord(1);
    FakePageHost host(record.get());
    FakePageHost refusing(record.get());
    refusing.answers = false;
    FakePageSite site;
    void* made = page(kVideoPage);

    // Every out-of-order call answers E_UNEXPECTED: clearing a site that was never set, setting a
    // second site, activating or applying before objects exist, activating twice, and deactivating
    // twice.
    EXPECT_EQ(setSite(made, nullptr), E_UNEXPECTED);
    EXPECT_EQ(setSite(made, &site), S_OK);
    EXPECT_EQ(setSite(made, &site), E_UNEXPECTED);
    // The refused second SetPageSite leaves the site with exactly one reference.
    EXPECT_EQ(site.references, 1u);

    // Nothing to show before an object is set.
    EXPECT_EQ(activate(made), E_UNEXPECTED);
    EXPECT_EQ(callSlot<HRESULT>(made, kApply), E_UNEXPECTED);
    IUnknown* two[] = {&host, &host};
    // Only a single object is accepted.
    EXPECT_EQ(callSlot<HRESULT>(made, kSetObjects, ULONG{2}, two), E_INVALIDARG);
    EXPECT_EQ(callSlot<HRESULT>(made, kOnConnect, static_cast<IUnknown*>(nullptr)), E_POINTER);
    EXPECT_EQ(callSlot<HRESULT>(made, kOnConnect, static_cast<IUnknown*>(&refusing)),
              E_NOINTERFACE);
    // The refusing host's failed query leaves no reference behind on it.
    EXPECT_EQ(refusing.references, 0u);

    IUnknown* objects[] = {&host};
    EXPECT_EQ(callSlot<HRESULT>(made, kSetObjects, ULONG{1}, objects), S_OK);
    EXPECT_EQ(host.references, 1u);
    // Connecting the same object again keeps the one reference.
    EXPECT_EQ(callSlot<HRESULT>(made, kOnConnect, static_cast<IUnknown*>(&host)), S_OK);
    EXPECT_EQ(host.references, 1u);

    EXPECT_EQ(activate(made, nullptr), E_POINTER);
    // The next dialog creation fails. Activate then reports E_OUTOFMEMORY and leaves no window,
    // and a later Activate still succeeds.
    headless::failNextDialog();
    EXPECT_EQ(activate(made), E_OUTOFMEMORY);
    EXPECT_EQ(headless::openWindowCount(), 0u);
    EXPECT_EQ(activate(made), S_OK);
    EXPECT_EQ(activate(made), E_UNEXPECTED);
    // Not dirty, with objects and a site: nothing to hand back.
    EXPECT_EQ(callSlot<HRESULT>(made, kApply), S_OK);
    EXPECT_TRUE(host.taken.empty());

    EXPECT_EQ(callSlot<HRESULT>(made, kDeactivate), S_OK);
    EXPECT_EQ(callSlot<HRESULT>(made, kDeactivate), E_UNEXPECTED);
    EXPECT_EQ(headless::openWindowCount(), 0u);
    // No objects: disconnected, the host object released.
    EXPECT_EQ(callSlot<HRESULT>(made, kSetObjects, ULONG{0}, static_cast<IUnknown**>(nullptr)),
              S_OK);
    EXPECT_EQ(host.references, 0u);
    EXPECT_EQ(activate(made), E_UNEXPECTED);
    EXPECT_EQ(setSite(made, nullptr), S_OK);
    EXPECT_EQ(callSlot<ULONG>(made, kRelease), 0u);
    EXPECT_EQ(site.references, 0u);
}

TEST_F(PropertyPages, PageReleasedWithItsDialogOpen) {
    Record record = templateRecord(1);
    FakePageHost host(record.get());
    FakePageSite site;
    void* made = page(kAudioPage);
    headless::Window& window = open(made, host, site);
    // The audio page opens dialog template 792.
    EXPECT_EQ(window.dialogId, 792);
    // The host lets go without Deactivate or SetPageSite(null): the dialog
    // closes and every reference the page held is returned.
    EXPECT_EQ(callSlot<ULONG>(made, kRelease), 0u);
    EXPECT_EQ(headless::openWindowCount(), 0u);
    EXPECT_EQ(host.references, 0u);
    EXPECT_EQ(site.references, 0u);
}

TEST_F(PropertyPages, VideoComboPerTemplate) {
    const vegas::FormatTables& tables = vegas::moduleTables().formatTables();
    std::vector<std::u16string> names;
    // The expected combo items are the codec rows of the module's tables, in table order.
    for (const vegas::CodecInfo& codec : tables.codecInfos.rows)
        names.push_back(codec.name);

    struct Case {
        std::string what;
        Record record;
        std::u16string selected;
    };
    std::vector<Case> cases;
    // Template 0 is skipped. For each other template, its FourCC is looked up in the table to get
    // the name that should be selected.
    for (std::int32_t index = 1; index < templateCount_; ++index) {
        Record record = templateRecord(index);
        const std::u16string name =
            tables.codecInfos.Lookup_by_fcc(record->stream.biCompression).name;
        cases.push_back({"template " + std::to_string(index), std::move(record), name});
    }
    // A FourCC absent from the table selects the first entry.
    Record unlisted = templateRecord(1);
    unlisted->stream.biCompression = 0x30313233;
    cases.push_back({"an unlisted FourCC", std::move(unlisted), names.front()});

    for (Case& c : cases) {
        FakePageHost host(c.record.get());
        FakePageSite site;
        void* made = page(kVideoPage);
        headless::Window& window = open(made, host, site);
        const headless::Control& combo = *window.control(1001);
        EXPECT_EQ(itemTexts(combo), names) << c.what;
        // Each item's value is the FourCC of the matching codec row.
        for (std::size_t i = 0; i < combo.items.size(); ++i) {
            EXPECT_EQ(static_cast<std::uint32_t>(combo.items[i].value),
                      tables.codecInfos.rows[i].fcc);
        }
        EXPECT_EQ(selectedText(combo), c.selected) << c.what;
        close(made, site);
        // After close, the page holds no reference to the host object.
        EXPECT_EQ(host.references, 0u);
    }
}

TEST_F(PropertyPages, VideoChoiceWritesTheFormatFields) {
    const vegas::FormatTables& tables = vegas::moduleTables().formatTables();
    Record record = templateRecord(1);
    FakePageHost host(record.get());
    FakePageSite site;
    void* made = page(kVideoPage);
    headless::Window& window = open(made, host, site);

    // Other controls and notifications change nothing. The procedure answers
    // TRUE when the page returned 0 (another control), FALSE for 1.
    const Record untouched = templateRecord(1);
    EXPECT_EQ(headless::sendCommand(&window, 1000, platform::kNotifySelectionChanged), 1);
    EXPECT_EQ(headless::sendCommand(&window, 1001, 3), 0);
    EXPECT_EQ(dirtyState(made), S_FALSE);
    EXPECT_EQ(std::memcmp(record.get(), untouched.get(), record->totalSize), 0);

    // For each codec row, the expected record is the current one with five changes: the codec's
    // FourCC and bit count at 384 and 382, the FourCC and bit count of the frame format it
    // compresses from at 280 and 278, and its alpha flag at 344. No other byte may change.
    for (std::size_t i = 0; i < tables.codecInfos.rows.size(); ++i) {
        const vegas::CodecInfo& codec = tables.codecInfos.rows[i];
        const vegas::FormatInfo& frames =
            tables.formatInfos.Lookup_by_trvType(codec.compressFromType);
        Record expected = templateRecord(1);
        // expected starts from the live record, so each pick is compared against the result of the
        // earlier picks plus only this codec's fields.
        std::memcpy(expected.get(), record.get(), record->totalSize);
        putAt(expected.get(), 384, codec.fcc);
        putAt(expected.get(), 382, static_cast<std::uint16_t>(codec.bitCount));
        putAt(expected.get(), 280, frames.fcc);
        putAt(expected.get(), 278, static_cast<std::uint16_t>(frames.bitCount));
        putAt(expected.get(), 344, codec.flags & vegas::kFormatAlpha);

        EXPECT_EQ(pick(&window, 1001, static_cast<int>(i)), 0);
        EXPECT_EQ(std::memcmp(record.get(), expected.get(), record->totalSize), 0)
            << std::string(codec.name.begin(), codec.name.end());
        EXPECT_EQ(dirtyState(made), S_OK);
    }

    // Apply hands the host's record back through the host object.
    EXPECT_EQ(callSlot<HRESULT>(made, kApply), S_OK);
    ASSERT_EQ(host.taken.size(), 1u);
    // The page hands back the very record the host gave it, edited in place, not a copy.
    EXPECT_EQ(host.taken[0], record.get());
    EXPECT_EQ(dirtyState(made), S_FALSE);
    // A refused hand-back keeps the page dirty and says why.
    pick(&window, 1001, 0);
    host.putResult = E_FAIL;
    EXPECT_EQ(callSlot<HRESULT>(made, kApply), E_FAIL);
    EXPECT_EQ(dirtyState(made), S_OK);
    close(made, site);
}

// The audio lists are fixed: one PCM entry, four rates, two bit depths and two channel counts. A
// template format outside them, such as 32-bit float at 96 kHz with 6 channels, selects the first
// item of each list.
TEST_F(PropertyPages, AudioControls) {
    struct Case {
        const char* what;
        std::int32_t sampleType;  // the host's
        std::uint32_t rate;
        std::uint16_t tag, bits, channels;
        const char16_t *rateShown, *bitsShown, *channelsShown;
    };
    const Case cases[] = {
        {"48 kHz 16-bit stereo", 2, 48000, 1, 16, 2, u"48000", u"16", u"2"},
        {"44.1 kHz 24-bit mono", 3, 44100, 1, 24, 1, u"44100", u"24", u"1"},
        {"96 kHz 32-bit float, 6 channels: first items", 5, 96000, 3, 32, 6, u"22050", u"16", u"1"},
    };
    for (const Case& c : cases) {
        Record record = templateRecord(1);
        putTemplateAudioFormats(record.get(),
                                HostAudio{c.sampleType, c.tag, c.bits, c.channels, 0, c.rate});
        // With offset 60 at 1, check box 1014 opens checked. AudioOffOpensDisabled covers 0.
        putAt(record.get(), 60, std::int32_t{1});
        FakePageHost host(record.get());
        FakePageSite site;
        void* made = page(kAudioPage);
        headless::Window& window = open(made, host, site);

        EXPECT_EQ(itemTexts(*window.control(1003)),
                  std::vector<std::u16string>{u"Uncompressed PCM"});
        EXPECT_EQ(window.control(1003)->items[0].value, 1);
        EXPECT_EQ(itemTexts(*window.control(1009)),
                  (std::vector<std::u16string>{u"22050", u"32000", u"44100", u"48000"}));
        EXPECT_EQ(window.control(1009)->items[3].value, 48000);
        EXPECT_EQ(itemTexts(*window.control(1011)), (std::vector<std::u16string>{u"16", u"24"}));
        EXPECT_EQ(itemTexts(*window.control(1013)), (std::vector<std::u16string>{u"1", u"2"}));
        EXPECT_EQ(selectedText(*window.control(1003)), u"Uncompressed PCM") << c.what;
        EXPECT_EQ(selectedText(*window.control(1009)), c.rateShown) << c.what;
        EXPECT_EQ(selectedText(*window.control(1011)), c.bitsShown) << c.what;
        EXPECT_EQ(selectedText(*window.control(1013)), c.channelsShown) << c.what;
        EXPECT_TRUE(window.control(1014)->checked);
        close(made, site);
    }
}

TEST_F(PropertyPages, AudioChangesWriteOnlyTheAudioFields) {
    Record record = templateRecord(1);
    putAt(record.get(), 60, std::int32_t{1});
    putTemplateAudioFormats(record.get(), HostAudio{});  // 48 kHz 16-bit stereo PCM
    FakePageHost host(record.get());
    FakePageSite site;
    void* made = page(kAudioPage);
    headless::Window& window = open(made, host, site);
    const int combos[] = {1003, 1009, 1011, 1013};
    // The four audio combos must be enabled exactly when box 1014 is checked.
    auto expectCombosEnabled = [&](bool enabled) {
        for (int id : combos)
            EXPECT_EQ(window.control(id)->enabled, enabled) << id;
    };
    // Copies the live record. templateRecord only supplies a buffer of the right size, which is
    // overwritten at once.
    auto snapshot = [&] {
        Record copy = templateRecord(1);
        std::memcpy(copy.get(), record.get(), record->totalSize);
        return copy;
    };
    expectCombosEnabled(true);

    // Not a selection change, or not an audio control: nothing happens.
    Record before = snapshot();
    EXPECT_EQ(headless::sendCommand(&window, 1009, 3), 0);
    EXPECT_EQ(headless::sendCommand(&window, 1008, platform::kNotifySelectionChanged), 1);
    EXPECT_EQ(dirtyState(made), S_FALSE);
    EXPECT_EQ(std::memcmp(record.get(), before.get(), record->totalSize), 0);

    // 22050 Hz 24-bit mono rebuilds both formats, nothing else.
    pick(&window, 1009, 0);
    EXPECT_EQ(dirtyState(made), S_OK);
    pick(&window, 1011, 1);
    pick(&window, 1013, 0);
    Record expected = snapshot();
    // expected keeps the bytes from before the picks, so any byte the page changed outside the
    // formats shows as a mismatch.
    std::memcpy(expected.get(), before.get(), record->totalSize);
    HostAudio chosen{3, 1, 24, 1, 0, 22050};  // 24-bit mono PCM
    putTemplateAudioFormats(expected.get(), chosen);
    EXPECT_EQ(std::memcmp(record.get(), expected.get(), record->totalSize), 0);
    // Applying here makes the page clean, so the dirty state seen after unchecking comes from the
    // check box alone.
    EXPECT_EQ(callSlot<HRESULT>(made, kApply), S_OK);

    // Unchecked: the flag cleared, the combos disabled, the formats kept.
    window.control(1014)->checked = false;
    EXPECT_EQ(headless::sendCommand(&window, 1014, platform::kNotifyClicked), 0);
    expectCombosEnabled(false);
    putAt(expected.get(), 60, std::int32_t{0});
    EXPECT_EQ(std::memcmp(record.get(), expected.get(), record->totalSize), 0);
    EXPECT_EQ(dirtyState(made), S_OK);

    // Checked again: both formats rebuilt from the selections in view.
    window.control(1009)->selection = 3;
    window.control(1014)->checked = true;
    headless::sendCommand(&window, 1014, platform::kNotifyClicked);
    expectCombosEnabled(true);
    putAt(expected.get(), 60, std::int32_t{1});
    chosen.rate = 48000;
    putTemplateAudioFormats(expected.get(), chosen);
    EXPECT_EQ(std::memcmp(record.get(), expected.get(), record->totalSize), 0);
    close(made, site);
}

TEST_F(PropertyPages, AudioOffOpensDisabled) {
    Record record = templateRecord(1);
    // With offset 60 at 0, the box opens unchecked and all four combos are disabled.
    putAt(record.get(), 60, std::int32_t{0});
    FakePageHost host(record.get());
    FakePageSite site;
    void* made = page(kAudioPage);
    headless::Window& window = open(made, host, site);
    EXPECT_FALSE(window.control(1014)->checked);
    for (int id : {1003, 1009, 1011, 1013})
        EXPECT_FALSE(window.control(id)->enabled) << id;
    close(made, site);
}

TEST_F(PropertyPages, SourceFormatIsCopied) {
    void* made = page(kVideoPage);
    Record source = templateRecord(1);
    vegas::SfFormatLimits limits{};
    const auto* none = static_cast<const SfTemplateRecord*>(nullptr);
    // SetSourceFormat needs both the record and the limits; a null for either is refused.
    EXPECT_EQ(callSlot<HRESULT>(made, kSetSourceFormat, none, &limits), E_INVALIDARG);
    EXPECT_EQ(callSlot<HRESULT>(made, kSetSourceFormat,
                                static_cast<const SfTemplateRecord*>(source.get()),
                                static_cast<const vegas::SfFormatLimits*>(nullptr)),
              E_INVALIDARG);
    EXPECT_EQ(callSlot<HRESULT>(made, kSetSourceFormat,
                                static_cast<const SfTemplateRecord*>(source.get()), &limits),
              S_OK);
    // The host may free its record at once; a second call replaces the copy.
    source.reset();
    Record next = templateRecord(2);
    EXPECT_EQ(callSlot<HRESULT>(made, kSetSourceFormat,
                                static_cast<const SfTemplateRecord*>(next.get()), &limits),
              S_OK);
    // With totalSize set to 100, the same record is refused with E_INVALIDARG.
    next->totalSize = 100;
    EXPECT_EQ(callSlot<HRESULT>(made, kSetSourceFormat,
                                static_cast<const SfTemplateRecord*>(next.get()), &limits),
              E_INVALIDARG);
    // This page never got a site or objects, so a single Release frees it.
    EXPECT_EQ(callSlot<ULONG>(made, kRelease), 0u);
}

}  // namespace
