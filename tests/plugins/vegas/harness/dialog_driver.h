#pragma once
// The user's side of the property pages' real Win32 dialogs, by window
// messages: a top-level window for a page to open its dialog in, and the
// controls of that dialog read and changed as the user's clicks would change
// them. Windows builds only; <windows.h> stays in the driver's source.

#include <cstdint>
#include <string>
#include <vector>

namespace vegas_harness {

class DialogDriver {
public:
    // A hidden top-level window to parent the pages' dialogs; no window
    // when none can be made (no display under Wine): see `ready`.
    DialogDriver();
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    bool ready() const { return parent_ != nullptr; }
    // The error of the failed window creation.
    std::uint32_t creationError() const { return error_; }
    void* parent() const { return parent_; }

    // The dialog a page opened in the parent: its one child window; null
    // when there is none.
    void* dialog() const;
    // Whether `window` still exists.
    static bool isWindow(void* window);

    static std::vector<std::u16string> comboTexts(void* dialog, int controlId);
    static std::vector<std::int32_t> comboValues(void* dialog, int controlId);
    // -1 when nothing is selected.
    static int comboSelection(void* dialog, int controlId);
    static bool isChecked(void* dialog, int controlId);
    static bool isEnabled(void* dialog, int controlId);

    // Selects item `index` and tells the dialog, as a user's choice does
    // (CBN_SELCHANGE).
    static void pick(void* dialog, int controlId, int index);
    // Sets the check box and tells the dialog (BN_CLICKED).
    static void click(void* dialog, int controlId, bool checked);

private:
    void* parent_ = nullptr;
    std::uint32_t error_ = 0;
};

}  // namespace vegas_harness
