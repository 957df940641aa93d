#pragma once
// A modal message box with one OK button (MessageBoxW on Windows). Native
// builds have no dialogs: the call is recorded instead, for tests.

#include <string>

namespace platform {

void showMessageBox(void* ownerWindow, const std::u16string& text, const std::u16string& caption);

struct MessageBoxCall {
    void* ownerWindow = nullptr;
    std::u16string text;
    std::u16string caption;
    int count = 0;
};
// Native builds: the last call and the number of calls so far.
MessageBoxCall lastMessageBoxCall();

}  // namespace platform
