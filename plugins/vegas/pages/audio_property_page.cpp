/*
 * Fills the audio page's controls from the host's template record and writes the chosen values
 * back as the user changes them. OnWriteToTemplate offers one format and fixed lists of rates, bit
 * depths and channel counts, selecting the record's current values. OnReadFromTemplate rebuilds
 * the audio format from the four combo values whenever a combo selection changes or the include
 * box reports.
 */
#include <string>

#include "kit/sf_audio.h"
#include "pages/property_pages.h"
#include "render/render_templates.h"

namespace vegas {
namespace {

constexpr int kIncludeAudio = 1014;
constexpr int kFormatCombo = 1003;
constexpr int kRateCombo = 1009;
constexpr int kBitsCombo = 1011;
constexpr int kChannelsCombo = 1013;
constexpr int kCombos[] = {kFormatCombo, kRateCombo, kBitsCombo, kChannelsCombo};

// to_string yields only ASCII digits and a minus sign, so widening each char is enough.
std::u16string decimal(std::int32_t value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// Numbers as items valued by themselves; selects the one equal to
// `current`, else the first.
template <std::size_t N>
void fillNumbers(void* window, int combo, const std::int32_t (&values)[N], std::int32_t current) {
    platform::comboClear(window, combo);
    int selected = -1;
    for (std::size_t i = 0; i < N; ++i) {
        platform::comboAdd(window, combo, decimal(values[i]), values[i]);
        if (selected < 0 && values[i] == current) selected = static_cast<int>(i);
    }
    // A current value missing from the list, such as a rate of 96000, selects the first item.
    platform::comboSelect(window, combo, selected < 0 ? 0 : selected);
}

void enableCombos(void* window, bool enabled) {
    for (int combo : kCombos)
        platform::enableControl(window, combo, enabled);
}

}  // namespace

CAudioPropertyPage::CAudioPropertyPage(void* moduleInstance)
    : CBasicPropertyPage(moduleInstance, kAudioPageDialog, u"Audio") {}

std::intptr_t CAudioPropertyPage::OnWriteToTemplate() {
    if (template_ == nullptr || window_ == nullptr) return 0;
    const _sfwaveformat& audio = template_->audio2;
    platform::comboClear(window_, kFormatCombo);
    platform::comboAdd(window_, kFormatCombo, u"Uncompressed PCM", kWaveFormatPcm);
    platform::comboSelect(window_, kFormatCombo, 0);
    fillNumbers(window_, kRateCombo, {22050, 32000, 44100, 48000}, audio.sampleRate);
    // Bits come from the sample type alone, so a record whose sample type is 0 shows 16.
    fillNumbers(window_, kBitsCombo, {16, 24}, SfAudio_BitsFromSampleType(audio.sampleType));
    fillNumbers(window_, kChannelsCombo, {1, 2}, audio.channels);
    const bool included = template_->hasAudio != 0;
    platform::setChecked(window_, kIncludeAudio, included);
    enableCombos(window_, included);
    return 1;
}

std::intptr_t CAudioPropertyPage::OnReadFromTemplate(void* window, std::uint32_t notification,
                                                     int controlId) {
    if (controlId != kIncludeAudio) {
        bool isCombo = false;
        for (int combo : kCombos)
            isCombo = isCombo || combo == controlId;
        if (!isCombo) return 0;
        // Other notifications from a combo count as handled without touching the template; the
        // include box reacts to every notification.
        if (notification != platform::kNotifySelectionChanged) return 1;
    }
    const bool included = platform::isChecked(window, kIncludeAudio);
    enableCombos(window, included);
    if (template_ != nullptr) {
        if (included) {
            std::int32_t values[4] = {};
            bool complete = true;
            for (int i = 0; i < 4; ++i) {
                complete = complete && platform::comboSelectedValue(window, kCombos[i], &values[i]);
            }
            template_->hasAudio = 1;
            // If any combo has no selection, the template keeps its old format while audio is
            // still switched on.
            if (complete) {
                const _sfwaveformat format = initAudioFormat(
                    static_cast<std::uint16_t>(values[0]), values[1],
                    static_cast<std::uint16_t>(values[2]), static_cast<std::uint16_t>(values[3]));
                template_->audio = format;
                template_->audio2 = format;
            }
        } else {
            template_->hasAudio = 0;
        }
    }
    // Set even without a template, so a later Apply then gets E_POINTER from OnReceiveMessage.
    dirty_ = true;
    return 1;
}

}  // namespace vegas
