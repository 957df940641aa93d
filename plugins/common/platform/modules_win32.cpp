#include <windows.h>

#include "platform/modules.h"

namespace platform {

void* loadModule(const std::u16string& path) {
    return ::LoadLibraryW(reinterpret_cast<const wchar_t*>(path.c_str()));
}

void* moduleExport(void* module, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

void freeModule(void* module) {
    if (module != nullptr) ::FreeLibrary(static_cast<HMODULE>(module));
}

std::string loadError() {
    return "LoadLibraryW failed with error " + std::to_string(::GetLastError());
}

}  // namespace platform
