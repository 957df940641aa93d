/*
 * The layout of the module's dialog controls. Each row gives the dialog id, control id, kind,
 * caption, and position and size in dialog units. Dialog 791 holds a label and a combo box. Dialog
 * 792 holds a check box and four label and combo box pairs.
 */
#include "platform/dialog_resources.h"

namespace platform {

const std::vector<DialogControl>& dialogControls() {
    // A function-local static, so the table is built on the first call and every later call
    // returns the same vector.
    static const std::vector<DialogControl> controls = {
        {791, 1000, ControlKind::Static, u"Video format:", 14, 10, 44, 8},
        {791, 1001, ControlKind::ComboBox, u"", 64, 8, 133, 30},
        {792, 1014, ControlKind::CheckBox, u"Include audio", 12, 7, 59, 10},
        {792, 1002, ControlKind::Static, u"Audio format:", 14, 28, 45, 8},
        {792, 1003, ControlKind::ComboBox, u"", 81, 25, 124, 30},
        {792, 1008, ControlKind::Static, u"Sample rate (Hz):", 14, 47, 57, 8},
        {792, 1009, ControlKind::ComboBox, u"", 82, 44, 89, 30},
        {792, 1010, ControlKind::Static, u"Bit depth:", 14, 67, 32, 8},
        {792, 1011, ControlKind::ComboBox, u"", 82, 65, 88, 30},
        {792, 1012, ControlKind::Static, u"Channels:", 14, 88, 33, 8},
        {792, 1013, ControlKind::ComboBox, u"", 82, 86, 88, 30},
    };
    return controls;
}

}  // namespace platform
