#pragma once
// The controls of the module's dialogs, as tervolinplug.rc declares them for
// Windows: the headless model builds its windows from this table, and a test
// holds the two in agreement.

#include <cstdint>
#include <vector>

namespace platform {

enum class ControlKind { Static, ComboBox, CheckBox };

struct DialogControl {
    int dialogId;
    int controlId;
    ControlKind kind;
    const char16_t* text;
    std::int16_t x, y, cx, cy;  // dialog units
};

// Every dialog is 241 x 116 dialog units.
constexpr std::int16_t kDialogWidth = 241;
constexpr std::int16_t kDialogHeight = 116;

const std::vector<DialogControl>& dialogControls();

}  // namespace platform
