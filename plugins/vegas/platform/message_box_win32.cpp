/*
 * Shows a blocking OK-only message box via MessageBoxW. No calls are recorded, so
 * lastMessageBoxCall returns an empty record.
 */
#include <windows.h>

#include "platform/message_box.h"

namespace platform {

void showMessageBox(void* ownerWindow, const std::u16string& text, const std::u16string& caption) {
    MessageBoxW(static_cast<HWND>(ownerWindow), reinterpret_cast<const wchar_t*>(text.c_str()),
                reinterpret_cast<const wchar_t*>(caption.c_str()), MB_OK);
}

MessageBoxCall lastMessageBoxCall() {
    return {};
}

}  // namespace platform
