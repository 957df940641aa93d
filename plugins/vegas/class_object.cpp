/*
 * Creates a class factory for DllGetClassObject, building the module tables before the factory is
 * queried.
 */
#include "class_object.h"

#include <new>

#include "class_factory.h"

namespace vegas {

HRESULT getClassObject(ModuleTables& tables, REFCLSID classId, REFIID iid, void** result) noexcept {
    if (result == nullptr) return E_INVALIDARG;
    *result = nullptr;
    if (!(iid == IID_IUnknown || iid == IID_IClassFactory)) return E_NOINTERFACE;
    auto* factory = new (std::nothrow) CClassFactory(classId);
    if (factory == nullptr) return E_OUTOFMEMORY;
    tables.ensureBuilt();
    const HRESULT hr = factory->QueryInterface(iid, result);
    // The factory starts with one reference. After a successful query the caller holds another,
    // and this Release leaves it alone; on failure, this Release frees it.
    factory->Release();
    return hr;
}

}  // namespace vegas
