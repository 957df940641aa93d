/*
 * dlopen back end: paths convert to UTF-8, errors come from dlerror, and modules carry no
 * resources.
 */
#include <dlfcn.h>

#include "platform/modules.h"
#include "text/utf.h"

namespace platform {

void* loadModule(const std::u16string& path) {
    // RTLD_NOW makes an unresolved symbol fail the load itself.
    return ::dlopen(text::utf16ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* moduleExport(void* module, const char* name) {
    return ::dlsym(module, name);
}

void freeModule(void* module) {
    if (module != nullptr) ::dlclose(module);
}

std::string loadError() {
    const char* text = ::dlerror();
    return text != nullptr ? text : "unknown error";
}

std::vector<unsigned char> moduleResource(void*, const char16_t*, int) {
    return {};
}

}  // namespace platform
