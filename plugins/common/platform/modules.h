#pragma once
// Loading a shared library at run time and finding its exports, as a host
// loads a plug-in (LoadLibraryW/GetProcAddress on Windows, dlopen/dlsym
// elsewhere).

#include <string>
#include <vector>

namespace platform {

// Null when the library cannot be loaded; loadError() then says why.
void* loadModule(const std::u16string& path);
// Null when the module has no such export.
void* moduleExport(void* module, const char* name);
void freeModule(void* module);
std::string loadError();
// The bytes of a module's resource of a named type and numeric id (the
// Windows resource section); empty when there is none, and always empty
// where modules carry no resources.
std::vector<unsigned char> moduleResource(void* module, const char16_t* type, int id);

}  // namespace platform
