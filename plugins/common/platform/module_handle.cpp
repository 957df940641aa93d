// The module's handle, stored by its load hook (DllMain on Windows, a
// load-time constructor elsewhere). Each module links its own copy.

#include "platform/com.h"

namespace {

void* gModuleHandle = nullptr;

}  // namespace

namespace platform {

void* moduleHandle() {
    return gModuleHandle;
}
void setModuleHandle(void* handle) {
    gModuleHandle = handle;
}

}  // namespace platform
