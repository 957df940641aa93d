/*
 * Loads the plug-in library once per process and resolves its five COM entry points by name. A
 * missing library or export makes the constructor throw, rather than leaving a null pointer to be
 * called later.
 */
#include "harness/plugin_module.h"

#include <stdexcept>

#include "platform/modules.h"
#include "text/utf.h"

namespace vegas_harness {
namespace {

// On success, stores the export's address cast to the caller's function-pointer type; otherwise
// throws with the export's name.
template <class Function>
void resolve(void* module, const char* name, Function& function) {
    void* address = platform::moduleExport(module, name);
    if (address == nullptr) throw std::runtime_error(std::string("plug-in lacks ") + name);
    function = reinterpret_cast<Function>(address);
}

}  // namespace

PluginModule::PluginModule() {
    // A path natively; the file name on Windows, found beside the program.
    module_ = platform::loadModule(text::utf8ToUtf16(TERVOLIN_VEGAS_PLUGIN));
    if (module_ == nullptr) {
        // The message carries the platform's own load error text.
        throw std::runtime_error("cannot load " TERVOLIN_VEGAS_PLUGIN ": " + platform::loadError());
    }
    resolve(module_, "DllGetClassObject", DllGetClassObject);
    resolve(module_, "DllCanUnloadNow", DllCanUnloadNow);
    resolve(module_, "DllRegisterServer", DllRegisterServer);
    resolve(module_, "DllUnregisterServer", DllUnregisterServer);
    resolve(module_, "DllInitClasses", DllInitClasses);
}

PluginModule::~PluginModule() {
    platform::freeModule(module_);
}

PluginModule& plugin() {
    // A function-local static, so the module is loaded on the first call and freed at process
    // exit.
    static PluginModule module;
    return module;
}

}  // namespace vegas_harness
