// The property pages on their real Win32 dialogs (791 and 792), in the
// plug-in DLL as the host loads it: each page opened over a template in a
// window of the host's, its controls changed by window messages, applied,
// and the template's bytes checked against the offsets the pages write.
// Needs a display (under Wine: xvfb-run); skipped without one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness/dialog_driver.h"
#include "harness/host_records.h"
#include "harness/page_host.h"
#include "harness/read_host.h"
#include "host/render_interfaces.h"
#include "riff/fourcc.h"

namespace {

using namespace vegas_harness;
using namespace vegas_harness::page_slots;

// The compressed formats of this build's codec library, in the order the
// video page lists them, and what choosing one writes: the stream's bit
// count (382) and FourCC (384), the frames' 32-bit BI_RGB (278, 280), the
// alpha flag (344).
struct VideoChoice {
    const char16_t* name;
    const char (&fourcc)[5];
    std::uint16_t bits;
    std::int32_t alpha;
};
const VideoChoice kVideoChoices[] = {
    {u"Tervolin 8-bit RGB", "T8RG", 24, 0},
    {u"Tervolin 8-bit RGBA", "T8RA", 32, 1},
    {u"Tervolin 8-bit YUV 4:4:4", "T8Y4", 24, 0},
    {u"Tervolin 8-bit YUV 4:2:2", "T8Y2", 16, 0},
    {u"Tervolin 8-bit YUV 4:2:0", "T8Y0", 12, 0},
    {u"Tervolin 8-bit YUV 4:0:0 (greyscale)", "T8G0", 8, 0},
    {u"Tervolin 8-bit YUVA 4:4:4:4", "T8YA", 32, 1},
};

constexpr RECT kRect = {0, 0, 300, 150};

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        if (!driver_.ready()) {
            GTEST_SKIP() << "no window can be made (error " << driver_.creationError()
                         << "): the dialogs need a display";
        }
        renderClass_ = createFileClass<vegas::ISfRenderFileClass>(vegas::kIidRenderFileClass);
        ASSERT_NE(renderClass_, nullptr);
    }
    void TearDown() override {
        if (renderClass_ != nullptr) {
            EXPECT_EQ(renderClass_->Release(), 0u);
        }
        std::free(record_);
    }

    // Template `index`'s record, kept for the test; its bytes.
    Bytes useTemplate(std::int32_t index) {
        EXPECT_EQ(renderClass_->GetTemplate(&record_, index), S_OK);
        return bytes();
    }
    Bytes bytes() const {
        const auto* begin = reinterpret_cast<const std::uint8_t*>(record_);
        return Bytes(begin, begin + getAt<std::uint32_t>(record_, 0));
    }

    // Page `index` connected to `host`, its dialog open in the driver's
    // window; the dialog.
    void* open(std::int32_t index, FakePageHost& host) {
        EXPECT_EQ(renderClass_->GetPage(index, &page_), S_OK);
        EXPECT_EQ(callSlot<HRESULT>(page_, kSetPageSite, static_cast<IPropertyPageSite*>(&site_)),
                  S_OK);
        IUnknown* objects[] = {&host};
        EXPECT_EQ(callSlot<HRESULT>(page_, kSetObjects, ULONG{1}, objects), S_OK);
        EXPECT_EQ(callSlot<HRESULT>(page_, kOnConnect, static_cast<IUnknown*>(&host)), S_OK);
        EXPECT_EQ(callSlot<HRESULT>(page_, kActivate, static_cast<HWND>(driver_.parent()), &kRect,
                                    BOOL{0}),
                  S_OK);
        EXPECT_EQ(dirty(), S_FALSE);
        return driver_.dialog();
    }
    HRESULT dirty() { return callSlot<HRESULT>(page_, kIsPageDirty); }
    HRESULT apply() { return callSlot<HRESULT>(page_, kApply); }
    // Closes the dialog and lets the page go.
    void close(void* dialog) {
        EXPECT_EQ(callSlot<HRESULT>(page_, kDeactivate), S_OK);
        EXPECT_FALSE(DialogDriver::isWindow(dialog));
        EXPECT_EQ(callSlot<HRESULT>(page_, kSetPageSite, static_cast<IPropertyPageSite*>(nullptr)),
                  S_OK);
        EXPECT_EQ(callSlot<ULONG>(page_, kRelease), 0u);
        EXPECT_EQ(site_.references, 0u);
    }

    DialogDriver driver_;
    vegas::ISfRenderFileClass* renderClass_ = nullptr;
    vegas::SfTemplateRecord* record_ = nullptr;
    void* page_ = nullptr;
    FakePageSite site_;
};

TEST_F(Dialogs, VideoPageWritesTheChosenFormat) {
    Bytes expected = useTemplate(1);
    FakePageHost host(record_);
    void* dialog = open(kVideoPage, host);
    ASSERT_TRUE(DialogDriver::isWindow(dialog));

    std::vector<std::u16string> names;
    std::vector<std::int32_t> fourccs;
    for (const VideoChoice& choice : kVideoChoices) {
        names.push_back(choice.name);
        fourccs.push_back(static_cast<std::int32_t>(riff::makeFourcc(choice.fourcc)));
    }
    EXPECT_EQ(DialogDriver::comboTexts(dialog, 1001), names);
    EXPECT_EQ(DialogDriver::comboValues(dialog, 1001), fourccs);
    EXPECT_EQ(DialogDriver::comboSelection(dialog, 1001), 0);
    EXPECT_EQ(bytes(), expected) << "opening changes nothing";

    for (std::size_t i = std::size(kVideoChoices); i-- > 0;) {
        const VideoChoice& choice = kVideoChoices[i];
        SCOPED_TRACE(choice.fourcc);
        DialogDriver::pick(dialog, 1001, static_cast<int>(i));
        putAt(expected.data(), 278, std::uint16_t{32});
        putAt(expected.data(), 280, std::uint32_t{0});
        putAt(expected.data(), 344, choice.alpha);
        putAt(expected.data(), 382, choice.bits);
        putAt(expected.data(), 384, riff::makeFourcc(choice.fourcc));
        EXPECT_EQ(bytes(), expected);
        EXPECT_EQ(dirty(), S_OK);
    }

    EXPECT_EQ(apply(), S_OK);
    ASSERT_EQ(host.taken.size(), 1u);
    EXPECT_EQ(host.taken[0], record_);
    EXPECT_EQ(dirty(), S_FALSE);
    close(dialog);
    EXPECT_EQ(host.references, 0u);
}

// A FourCC the page does not list opens with the first format selected and
// the template untouched.
TEST_F(Dialogs, VideoPageWithAnUnlistedFormat) {
    useTemplate(1);
    putAt(record_, 384, riff::makeFourcc("3210"));
    const Bytes before = bytes();
    FakePageHost host(record_);
    void* dialog = open(kVideoPage, host);
    EXPECT_EQ(DialogDriver::comboSelection(dialog, 1001), 0);
    EXPECT_EQ(bytes(), before);
    close(dialog);
}

TEST_F(Dialogs, AudioPageWritesBothFormats) {
    Bytes expected = useTemplate(1);  // 48 kHz 16-bit stereo PCM
    FakePageHost host(record_);
    void* dialog = open(kAudioPage, host);
    ASSERT_TRUE(DialogDriver::isWindow(dialog));
    const int combos[] = {1003, 1009, 1011, 1013};

    EXPECT_EQ(DialogDriver::comboTexts(dialog, 1003),
              std::vector<std::u16string>{u"Uncompressed PCM"});
    EXPECT_EQ(DialogDriver::comboValues(dialog, 1003), std::vector<std::int32_t>{1});
    EXPECT_EQ(DialogDriver::comboTexts(dialog, 1009),
              (std::vector<std::u16string>{u"22050", u"32000", u"44100", u"48000"}));
    EXPECT_EQ(DialogDriver::comboValues(dialog, 1009),
              (std::vector<std::int32_t>{22050, 32000, 44100, 48000}));
    EXPECT_EQ(DialogDriver::comboTexts(dialog, 1011), (std::vector<std::u16string>{u"16", u"24"}));
    EXPECT_EQ(DialogDriver::comboTexts(dialog, 1013), (std::vector<std::u16string>{u"1", u"2"}));
    const int selected[] = {0, 3, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(DialogDriver::comboSelection(dialog, combos[i]), selected[i]) << combos[i];
        EXPECT_TRUE(DialogDriver::isEnabled(dialog, combos[i])) << combos[i];
    }
    EXPECT_TRUE(DialogDriver::isChecked(dialog, 1014));
    EXPECT_EQ(bytes(), expected) << "opening changes nothing";

    // 22050 Hz, 24 bits, mono: both formats at 72 and 144 rebuilt.
    DialogDriver::pick(dialog, 1009, 0);
    DialogDriver::pick(dialog, 1011, 1);
    DialogDriver::pick(dialog, 1013, 0);
    HostAudio chosen{3, 1, 24, 1, 0, 22050};  // 24-bit mono PCM
    putTemplateAudioFormats(expected.data(), chosen);
    EXPECT_EQ(bytes(), expected);
    EXPECT_EQ(dirty(), S_OK);
    EXPECT_EQ(apply(), S_OK);
    EXPECT_EQ(dirty(), S_FALSE);

    // Unchecked: the flag at 60 cleared, the combo boxes disabled, the
    // formats kept.
    DialogDriver::click(dialog, 1014, false);
    putAt(expected.data(), 60, std::int32_t{0});
    EXPECT_EQ(bytes(), expected);
    for (const int combo : combos)
        EXPECT_FALSE(DialogDriver::isEnabled(dialog, combo)) << combo;
    EXPECT_EQ(dirty(), S_OK);

    // Checked again: both formats from the selections in view.
    DialogDriver::pick(dialog, 1009, 3);  // disabled, still the user's view
    DialogDriver::click(dialog, 1014, true);
    putAt(expected.data(), 60, std::int32_t{1});
    chosen.rate = 48000;
    putTemplateAudioFormats(expected.data(), chosen);
    EXPECT_EQ(bytes(), expected);
    for (const int combo : combos)
        EXPECT_TRUE(DialogDriver::isEnabled(dialog, combo)) << combo;

    EXPECT_EQ(apply(), S_OK);
    EXPECT_EQ(host.taken.size(), 2u);
    close(dialog);
    EXPECT_EQ(host.references, 0u);
}

// A template with audio off opens unchecked, its combo boxes disabled.
TEST_F(Dialogs, AudioPageWithAudioOff) {
    useTemplate(1);
    putAt(record_, 60, std::int32_t{0});
    const Bytes before = bytes();
    FakePageHost host(record_);
    void* dialog = open(kAudioPage, host);
    EXPECT_FALSE(DialogDriver::isChecked(dialog, 1014));
    for (const int combo : {1003, 1009, 1011, 1013})
        EXPECT_FALSE(DialogDriver::isEnabled(dialog, combo)) << combo;
    EXPECT_EQ(bytes(), before);
    close(dialog);
}

}  // namespace
