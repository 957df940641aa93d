/*
 * Drives the page's dialog with plain Win32 calls. A hidden STATIC window serves as the parent,
 * and the page's dialog is found as that window's first child. Controls are looked up by id with
 * GetDlgItem and read with combo-box and button messages. They are changed by setting their state
 * and then sending the dialog the WM_COMMAND that a user's action would raise. Each control call
 * works on a dialog handle, so a page must have opened its dialog before anything is read or
 * changed.
 */
#include <windows.h>

#include "harness/dialog_driver.h"

namespace vegas_harness {
namespace {

HWND item(void* dialog, int controlId) {
    return GetDlgItem(static_cast<HWND>(dialog), controlId);
}

// SendMessageW is synchronous, so the dialog's handler has already run when `pick` or `click`
// returns. The low word of wParam is the control id, the high word is the notification code, and
// lParam is the control's own window.
void command(void* dialog, int controlId, WORD notification) {
    SendMessageW(static_cast<HWND>(dialog), WM_COMMAND,
                 MAKEWPARAM(static_cast<WORD>(controlId), notification),
                 reinterpret_cast<LPARAM>(item(dialog, controlId)));
}

}  // namespace

DialogDriver::DialogDriver() {
    // A predefined class: nothing of ours to register or unregister.
    parent_ = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    // GetLastError is read straight after the failed call, before any other call can overwrite it.
    if (parent_ == nullptr) error_ = GetLastError();
}

DialogDriver::~DialogDriver() {
    if (parent_ != nullptr) DestroyWindow(static_cast<HWND>(parent_));
}

void* DialogDriver::dialog() const {
    // GW_CHILD gives the first child in z-order, which is null when the parent has no child.
    return GetWindow(static_cast<HWND>(parent_), GW_CHILD);
}

bool DialogDriver::isWindow(void* window) {
    return window != nullptr && IsWindow(static_cast<HWND>(window)) != FALSE;
}

std::vector<std::u16string> DialogDriver::comboTexts(void* dialog, int controlId) {
    const HWND combo = item(dialog, controlId);
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    std::vector<std::u16string> texts;
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // The buffer has one extra character for the terminating null that CB_GETLBTEXT writes. A
        // negative (CB_ERR) length gives a one-character buffer. For example, a length of 5 gives
        // a buffer of 6, which is later cut back to 5.
        std::u16string text(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, u'\0');
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&text[0]));
        // Drops the terminator slot so that the string holds only the item's text.
        text.resize(text.size() - 1);
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::int32_t> DialogDriver::comboValues(void* dialog, int controlId) {
    const HWND combo = item(dialog, controlId);
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    std::vector<std::int32_t> values;
    for (LRESULT i = 0; i < count; ++i) {
        // The LRESULT item data is narrowed to 32 bits.
        values.push_back(static_cast<std::int32_t>(
            SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    }
    return values;
}

int DialogDriver::comboSelection(void* dialog, int controlId) {
    const LRESULT index = SendMessageW(item(dialog, controlId), CB_GETCURSEL, 0, 0);
    // CB_ERR is what the combo answers when nothing is selected, and it is mapped to -1.
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

bool DialogDriver::isChecked(void* dialog, int controlId) {
    return IsDlgButtonChecked(static_cast<HWND>(dialog), controlId) == BST_CHECKED;
}

bool DialogDriver::isEnabled(void* dialog, int controlId) {
    return IsWindowEnabled(item(dialog, controlId)) != FALSE;
}

void DialogDriver::pick(void* dialog, int controlId, int index) {
    // CB_SETCURSEL itself raises no notification, so CBN_SELCHANGE is sent explicitly afterwards.
    SendMessageW(item(dialog, controlId), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    command(dialog, controlId, CBN_SELCHANGE);
}

void DialogDriver::click(void* dialog, int controlId, bool checked) {
    // BM_SETCHECK likewise raises no BN_CLICKED, so the dialog learns of the change only through
    // `command`.
    SendMessageW(item(dialog, controlId), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    command(dialog, controlId, BN_CLICKED);
}

}  // namespace vegas_harness
