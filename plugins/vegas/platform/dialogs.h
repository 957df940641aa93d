#pragma once
// Modeless child dialogs from this module's resources, and the few control
// calls the property pages make. Windows shows real dialogs; native builds
// keep a headless model of them (dialogs_headless.h) that tests drive.

#include <cstdint>
#include <string>

namespace platform {

// Window messages and notification codes the pages answer.
constexpr std::uint32_t kMessageDestroy = 0x0002;
constexpr std::uint32_t kMessageHelp = 0x0053;
constexpr std::uint32_t kMessageInitDialog = 0x0110;
constexpr std::uint32_t kMessageCommand = 0x0111;
constexpr std::uint32_t kNotifySelectionChanged = 1;  // combo box
constexpr std::uint32_t kNotifyClicked = 0;           // button

// What a dialog's messages go to. The dialog procedure stores the client
// (the creation parameter) at WM_INITDIALOG and passes it every message
// from then on; the procedure answers FALSE (not handled) when the client
// returned 1, TRUE otherwise and before the client is known.
class DialogClient {
public:
    virtual std::intptr_t onDialogMessage(void* window, std::uint32_t message,
                                          std::uintptr_t wparam, std::intptr_t lparam) = 0;

protected:
    ~DialogClient() = default;
};

// Dialog `dialogId` of `module` as a child of `parent`; null on failure.
void* createDialog(void* module, int dialogId, void* parent, DialogClient* client);
// Sends WM_DESTROY to the dialog's client, then frees the window.
void destroyDialog(void* window);
// Stops passing messages to the client (a client going away first).
void detachDialogClient(void* window);
void showDialog(void* window, int command);
void moveDialog(void* window, std::int32_t left, std::int32_t top, std::int32_t width,
                std::int32_t height);

// Combo boxes (unsorted; each item carries a 32-bit value).
void comboClear(void* window, int controlId);
void comboAdd(void* window, int controlId, const std::u16string& text, std::int32_t value);
void comboSelect(void* window, int controlId, int index);
// False when nothing is selected.
bool comboSelectedValue(void* window, int controlId, std::int32_t* value);

bool isChecked(void* window, int controlId);
void setChecked(void* window, int controlId, bool checked);
void enableControl(void* window, int controlId, bool enabled);

}  // namespace platform
