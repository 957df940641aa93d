/*
 * Records showMessageBox calls instead of showing them. Each call replaces the last owner, text
 * and caption and increments the count, and a mutex guards writer and reader.
 */
#include <mutex>

#include "platform/message_box.h"

namespace platform {
namespace {

std::mutex gMutex;
MessageBoxCall gLast;

}  // namespace

void showMessageBox(void* ownerWindow, const std::u16string& text, const std::u16string& caption) {
    const std::lock_guard<std::mutex> lock(gMutex);
    gLast.ownerWindow = ownerWindow;
    gLast.text = text;
    gLast.caption = caption;
    ++gLast.count;
}

MessageBoxCall lastMessageBoxCall() {
    const std::lock_guard<std::mutex> lock(gMutex);
    return gLast;
}

}  // namespace platform
