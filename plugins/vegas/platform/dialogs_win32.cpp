/*
 * Win32 implementation of the dialog calls. createDialog builds a modeless dialog from the
 * module's resources and passes the client as the creation parameter. The shared procedure stores
 * that client in the window's user data at WM_INITDIALOG and forwards every later message to it.
 * detachDialogClient zeroes the user data so that messages stop reaching the client. Combo box and
 * button calls send the standard control messages to the child found by its id.
 */
#include <windows.h>

#include "platform/dialogs.h"

namespace platform {
namespace {

HWND control(void* window, int controlId) {
    return GetDlgItem(static_cast<HWND>(window), controlId);
}

INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Stored before the read below, so that WM_INITDIALOG itself reaches the client.
    if (message == WM_INITDIALOG) SetWindowLongPtrW(window, GWLP_USERDATA, lparam);
    auto* client = reinterpret_cast<DialogClient*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that arrive before WM_INITDIALOG or after detaching find no client and answer TRUE.
    if (client == nullptr) return TRUE;
    // A client answer of 1 means not handled, so FALSE lets the default dialog handling run.
    return client->onDialogMessage(window, message, wparam, lparam) == 1 ? FALSE : TRUE;
}

}  // namespace

void* createDialog(void* module, int dialogId, void* parent, DialogClient* client) {
    return CreateDialogParamW(static_cast<HINSTANCE>(module), MAKEINTRESOURCEW(dialogId),
                              static_cast<HWND>(parent), dialogProcedure,
                              reinterpret_cast<LPARAM>(client));
}

void destroyDialog(void* window) {
    DestroyWindow(static_cast<HWND>(window));
}

void detachDialogClient(void* window) {
    SetWindowLongPtrW(static_cast<HWND>(window), GWLP_USERDATA, 0);
}

void showDialog(void* window, int command) {
    ShowWindow(static_cast<HWND>(window), command);
}

void moveDialog(void* window, std::int32_t left, std::int32_t top, std::int32_t width,
                std::int32_t height) {
    MoveWindow(static_cast<HWND>(window), left, top, width, height, TRUE);
}

void comboClear(void* window, int controlId) {
    SendMessageW(control(window, controlId), CB_RESETCONTENT, 0, 0);
}

void comboAdd(void* window, int controlId, const std::u16string& text, std::int32_t value) {
    const HWND combo = control(window, controlId);
    const LRESULT index =
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // CB_ADDSTRING returns a negative code on failure, so a value is attached only to an item that
    // was added.
    if (index >= 0) {
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(value));
    }
}

void comboSelect(void* window, int controlId, int index) {
    SendMessageW(control(window, controlId), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool comboSelectedValue(void* window, int controlId, std::int32_t* value) {
    const HWND combo = control(window, controlId);
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // CB_ERR means no item is selected, and value is left unwritten.
    if (index == CB_ERR) return false;
    *value = static_cast<std::int32_t>(
        SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    return true;
}

bool isChecked(void* window, int controlId) {
    return IsDlgButtonChecked(static_cast<HWND>(window), controlId) == BST_CHECKED;
}

void setChecked(void* window, int controlId, bool checked) {
    CheckDlgButton(static_cast<HWND>(window), controlId, checked ? BST_CHECKED : BST_UNCHECKED);
}

void enableControl(void* window, int controlId, bool enabled) {
    EnableWindow(control(window, controlId), enabled ? TRUE : FALSE);
}

}  // namespace platform
