/*
 * Keeps every open headless dialog in a process-wide list of owned windows. createDialog builds
 * each one from the dialogControls() rows that match its dialog id. A handle is the Window's
 * address; every platform call looks it up and aborts on an unknown window or control. Messages
 * reach a client only through dispatchDialogMessage, which mirrors the Win32 procedure. Until
 * sendInitDialog delivers WM_INITDIALOG, a window has no client and no message reaches one.
 */
#include "platform/dialogs_headless.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace platform {
namespace headless {
namespace {

// Owns the windows in the order they were opened, which is why newestWindow can take the last one.
std::vector<std::unique_ptr<Window>>& windows() {
    static std::vector<std::unique_ptr<Window>> open;
    return open;
}

// Set by failNextDialog and cleared by the one createDialog call it makes fail.
bool gFailNext = false;

Window& existing(void* window) {
    Window* found = findWindow(window);
    // A page calling into a window it does not hold is a fault of the page.
    if (found == nullptr) std::abort();
    return *found;
}

// Aborts when either the window or the control id within it is unknown.
Control& existingControl(void* window, int controlId) {
    Control* control = existing(window).control(controlId);
    if (control == nullptr) std::abort();
    return *control;
}

}  // namespace

Control* Window::control(int controlId) {
    for (Control& candidate : controls) {
        if (candidate.layout.controlId == controlId) return &candidate;
    }
    return nullptr;
}

Window* findWindow(void* window) {
    for (const std::unique_ptr<Window>& open : windows()) {
        if (open.get() == window) return open.get();
    }
    return nullptr;
}

std::intptr_t dispatchDialogMessage(void* handle, std::uint32_t message, std::uintptr_t wparam,
                                    std::intptr_t lparam) {
    Window& window = existing(handle);
    // As SetWindowLongPtr does at WM_INITDIALOG, the lparam becomes the client for this message
    // and all later ones.
    if (message == kMessageInitDialog) window.client = reinterpret_cast<DialogClient*>(lparam);
    // With no client yet, or after detachDialogClient, the answer is 1, the TRUE of the Win32
    // procedure.
    if (window.client == nullptr) return 1;
    // A client answer of 1 (not handled) becomes 0, and any other answer becomes 1.
    return window.client->onDialogMessage(handle, message, wparam, lparam) == 1 ? 0 : 1;
}

std::intptr_t sendInitDialog(void* handle) {
    return dispatchDialogMessage(
        handle, kMessageInitDialog, 0,
        reinterpret_cast<std::intptr_t>(existing(handle).creationParameter));
}

std::intptr_t sendCommand(void* handle, int controlId, std::uint32_t notification) {
    // Packs like MAKEWPARAM, with the notification in the high word and the control id in the low
    // 16 bits. For example, combo 1003 with selection changed (1) gives 0x103EB.
    const std::uintptr_t wparam =
        (std::uintptr_t{notification} << 16) | static_cast<std::uint16_t>(controlId);
    return dispatchDialogMessage(handle, kMessageCommand, wparam, 0);
}

void failNextDialog() {
    gFailNext = true;
}

std::size_t openWindowCount() {
    return windows().size();
}

void* newestWindow() {
    return windows().empty() ? nullptr : windows().back().get();
}

}  // namespace headless

using headless::existing;
using headless::existingControl;

void* createDialog(void* /*module*/, int dialogId, void* parent, DialogClient* client) {
    // The failure is consumed even though no window is built.
    if (headless::gFailNext) {
        headless::gFailNext = false;
        return nullptr;
    }
    auto window = std::make_unique<headless::Window>();
    window->dialogId = dialogId;
    window->parent = parent;
    window->creationParameter = client;
    for (const DialogControl& layout : dialogControls()) {
        // Each matching row becomes a control with default state: no items, no selection,
        // unchecked and enabled.
        if (layout.dialogId == dialogId) window->controls.push_back({layout, {}});
    }
    // A dialog id with no rows fails like a missing resource and registers nothing.
    if (window->controls.empty()) return nullptr;
    headless::windows().push_back(std::move(window));
    return headless::windows().back().get();
}

void destroyDialog(void* handle) {
    // Dispatched first, so the client sees WM_DESTROY while the handle still resolves; an unknown
    // handle aborts here.
    headless::dispatchDialogMessage(handle, kMessageDestroy, 0, 0);
    auto& open = headless::windows();
    // Freeing the Window makes its handle unknown to every later call.
    open.erase(std::remove_if(open.begin(), open.end(),
                              [handle](const auto& window) { return window.get() == handle; }),
               open.end());
}

void detachDialogClient(void* handle) {
    existing(handle).client = nullptr;
}

void showDialog(void* handle, int command) {
    existing(handle).showCommand = command;
}

void moveDialog(void* handle, std::int32_t left, std::int32_t top, std::int32_t width,
                std::int32_t height) {
    headless::Window& window = existing(handle);
    window.left = left;
    window.top = top;
    window.width = width;
    window.height = height;
}

void comboClear(void* window, int controlId) {
    headless::Control& combo = existingControl(window, controlId);
    combo.items.clear();
    // -1 means no selection, which is what comboSelectedValue checks.
    combo.selection = -1;
}

void comboAdd(void* window, int controlId, const std::u16string& text, std::int32_t value) {
    existingControl(window, controlId).items.push_back({text, value});
}

void comboSelect(void* window, int controlId, int index) {
    headless::Control& combo = existingControl(window, controlId);
    // An out-of-range index, such as -1 or items.size(), clears the selection rather than keeping
    // the old one.
    const bool inRange = index >= 0 && static_cast<std::size_t>(index) < combo.items.size();
    combo.selection = inRange ? index : -1;
}

bool comboSelectedValue(void* window, int controlId, std::int32_t* value) {
    const headless::Control& combo = existingControl(window, controlId);
    // Without this check the selection could not safely index items; it is always -1 or a valid
    // position.
    if (combo.selection < 0) return false;
    *value = combo.items[static_cast<std::size_t>(combo.selection)].value;
    return true;
}

bool isChecked(void* window, int controlId) {
    return existingControl(window, controlId).checked;
}

void setChecked(void* window, int controlId, bool checked) {
    existingControl(window, controlId).checked = checked;
}

void enableControl(void* window, int controlId, bool enabled) {
    existingControl(window, controlId).enabled = enabled;
}

}  // namespace platform
