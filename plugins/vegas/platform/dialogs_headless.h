#pragma once
// Native builds: the headless model behind platform/dialogs.h. A window is
// a dialog's controls by id (combo items with text and value, selection,
// check state, enabled flag); messages reach the dialog's client only
// through dispatchDialogMessage, as a host's message loop would deliver
// them. Single-threaded, like the user-interface thread it stands for.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog_resources.h"
#include "platform/dialogs.h"

namespace platform {
namespace headless {

struct ComboItem {
    std::u16string text;
    std::int32_t value;
};

struct Control {
    DialogControl layout;
    std::vector<ComboItem> items;
    int selection = -1;
    bool checked = false;
    bool enabled = true;
};

struct Window {
    int dialogId = 0;
    void* parent = nullptr;
    DialogClient* creationParameter = nullptr;
    DialogClient* client = nullptr;  // the window's user data
    std::vector<Control> controls;
    int showCommand = 0;
    std::int32_t left = 0, top = 0, width = 0, height = 0;

    // Null when the dialog has no such control.
    Control* control(int controlId);
};

// The window behind a handle; null for one that is not (or no longer) open.
Window* findWindow(void* window);
// Runs the dialog procedure on a message and returns its answer.
std::intptr_t dispatchDialogMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                                    std::intptr_t lparam);
// Sends WM_INITDIALOG with the creation parameter.
std::intptr_t sendInitDialog(void* window);
// Sends WM_COMMAND for a control's notification.
std::intptr_t sendCommand(void* window, int controlId, std::uint32_t notification);

// The next createDialog fails (once).
void failNextDialog();
std::size_t openWindowCount();
// The window opened last; null when none is open.
void* newestWindow();

}  // namespace headless
}  // namespace platform
