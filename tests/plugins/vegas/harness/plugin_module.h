#pragma once
// The plug-in as the host sees it: a module loaded at run time and its five
// exported entry points, found by name. Nothing else of the plug-in is linked
// into the harness.

#include <string>

#include "platform/com.h"

namespace vegas_harness {

class PluginModule {
public:
    using GetClassObjectFn = HRESULT(STDMETHODCALLTYPE*)(REFCLSID, REFIID, void**);
    using NoArgumentFn = HRESULT(STDMETHODCALLTYPE*)();
    using InitClassesFn = void(STDMETHODCALLTYPE*)();

    // Loads the plug-in built beside the tests; throws std::runtime_error
    // when it cannot be loaded or lacks an entry point.
    PluginModule();
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    GetClassObjectFn DllGetClassObject = nullptr;
    NoArgumentFn DllCanUnloadNow = nullptr;
    NoArgumentFn DllRegisterServer = nullptr;
    NoArgumentFn DllUnregisterServer = nullptr;
    InitClassesFn DllInitClasses = nullptr;

private:
    void* module_ = nullptr;
};

// The process's one plug-in module, loaded on first use and kept, as the
// host keeps it.
PluginModule& plugin();

// A call through slot `slot` of an interface's virtual table, with the
// object as the first argument, as a host built against the interface's
// slot order makes it. Independent of our interface declarations.
template <class Result, class... Args>
Result callSlot(void* object, int slot, Args... args) {
    using Slot = Result(STDMETHODCALLTYPE*)(void*, Args...);
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<Slot>(table[slot])(object, args...);
}

}  // namespace vegas_harness
