/*
 * Loads one module through the platform layer, converting the path from UTF-8 to UTF-16, and
 * throws with the platform's error text if loading fails. The destructor frees the module. Exports
 * are looked up only when asked for, so a missing one fails at that point, naming the path.
 */
#include "fake_host/plugin_module.h"

#include <stdexcept>

#include "platform/modules.h"
#include "text/utf.h"

namespace fake_host {

PluginModule::PluginModule(const std::string& path) : path_(path) {
    module_ = platform::loadModule(text::utf8ToUtf16(path));
    if (module_ == nullptr) {
        throw std::runtime_error("cannot load " + path + ": " + platform::loadError());
    }
}

PluginModule::~PluginModule() {
    platform::freeModule(module_);
}

void* PluginModule::address(const char* name) const {
    void* found = platform::moduleExport(module_, name);
    if (found == nullptr) throw std::runtime_error(path_ + " lacks " + name);
    return found;
}

std::vector<unsigned char> PluginModule::resource(const char16_t* type, int id) const {
    return platform::moduleResource(module_, type, id);
}

}  // namespace fake_host
