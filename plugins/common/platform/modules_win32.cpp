/*
 * Windows back end of module loading: the opaque handle is an HMODULE throughout, and resources
 * come from the module's resource section.
 */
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

std::vector<unsigned char> moduleResource(void* module, const char16_t* type, int id) {
    const auto handle = static_cast<HMODULE>(module);
    // MAKEINTRESOURCEW turns the numeric id into the name form FindResourceW expects.
    HRSRC found =
        ::FindResourceW(handle, MAKEINTRESOURCEW(id), reinterpret_cast<const wchar_t*>(type));
    if (found == nullptr) return {};
    HGLOBAL loaded = ::LoadResource(handle, found);
    const auto* bytes = static_cast<const unsigned char*>(::LockResource(loaded));
    if (bytes == nullptr) return {};
    // The vector copies the locked bytes; SizeofResource gives their count.
    return std::vector<unsigned char>(bytes, bytes + ::SizeofResource(handle, found));
}

}  // namespace platform
