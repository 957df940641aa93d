// The module's exported entry points. DllMain (Windows) and the load-time
// constructor (elsewhere) live in platform/.

#include "class_object.h"
#include "module_tables.h"

#ifdef _WIN32
#define TERVOLIN_PLUGIN_EXPORT
#else
#define TERVOLIN_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

TERVOLIN_PLUGIN_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID classId, REFIID iid,
                                                                   void** result) {
    return vegas::getClassObject(vegas::moduleTables(), classId, iid, result);
}

// The module stays loaded for the life of the host process.
TERVOLIN_PLUGIN_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
    return S_FALSE;
}

// The host finds the plug-in without registration.
TERVOLIN_PLUGIN_EXPORT HRESULT STDMETHODCALLTYPE DllRegisterServer() {
    return E_NOTIMPL;
}
TERVOLIN_PLUGIN_EXPORT HRESULT STDMETHODCALLTYPE DllUnregisterServer() {
    return E_NOTIMPL;
}

TERVOLIN_PLUGIN_EXPORT void STDMETHODCALLTYPE DllInitClasses() {}

}  // extern "C"
