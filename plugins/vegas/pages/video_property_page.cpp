/*
 * Lists the codecs of the module tables in the video page's format combo and, when the user picks
 * one, writes that codec's compressed format and the frame format it compresses from into the
 * template.
 */
#include <stdexcept>

#include "module_tables.h"
#include "pages/property_pages.h"

namespace vegas {
namespace {

constexpr int kFormatCombo = 1001;

}  // namespace

CVideoPropertyPage::CVideoPropertyPage(void* moduleInstance)
    : CBasicPropertyPage(moduleInstance, kVideoPageDialog, u"Video") {}

std::intptr_t CVideoPropertyPage::OnWriteToTemplate() {
    if (template_ == nullptr || window_ == nullptr) return 0;
    platform::comboClear(window_, kFormatCombo);
    int selected = -1;
    int index = 0;
    // Each item is valued by the codec's four-character code; the first codec matching the
    // template's compression is selected, else the first item.
    for (const CodecInfo& codec : builtModuleTables().formatTables().codecInfos.rows) {
        platform::comboAdd(window_, kFormatCombo, codec.name, static_cast<std::int32_t>(codec.fcc));
        if (selected < 0 && codec.fcc == template_->stream.biCompression) selected = index;
        ++index;
    }
    platform::comboSelect(window_, kFormatCombo, selected < 0 ? 0 : selected);
    return 1;
}

std::intptr_t CVideoPropertyPage::OnReadFromTemplate(void* window, std::uint32_t notification,
                                                     int controlId) {
    if (controlId != kFormatCombo) return 0;
    if (notification != platform::kNotifySelectionChanged) return 1;
    std::int32_t fcc = 0;
    if (template_ != nullptr && platform::comboSelectedValue(window, kFormatCombo, &fcc)) {
        // Both lookups run before any field is written, so an exception from either leaves the
        // template unchanged.
        try {
            const FormatTables& formats = builtModuleTables().formatTables();
            const CodecInfo& codec =
                formats.codecInfos.Lookup_by_fcc(static_cast<std::uint32_t>(fcc));
            const FormatInfo& frames =
                formats.formatInfos.Lookup_by_trvType(codec.compressFromType);
            template_->stream.biCompression = codec.fcc;
            template_->stream.biBitCount = codec.bitCount;
            template_->frames.biBitCount = frames.bitCount;
            template_->frames.biCompression = frames.fcc;
            // hasAlpha receives the masked flag bit itself, not 0 or 1.
            template_->hasAlpha = codec.flags & kFormatAlpha;
        } catch (const std::runtime_error&) {
            // An unknown format leaves the template as it is.
        }
    }
    // Set even when no value could be read or a lookup failed.
    dirty_ = true;
    return 1;
}

}  // namespace vegas
