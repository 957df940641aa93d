// The DLL's entry point: keeps the instance handle, which the property pages
// need to load their dialogs from this module.

#include <windows.h>

#include "platform/com.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) platform::setModuleHandle(instance);
    return TRUE;
}
