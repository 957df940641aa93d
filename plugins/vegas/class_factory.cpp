/*
 * Implements the class factory. CreateInstance picks, from the class id fixed at construction and
 * the requested IID, a read file class, a render file class or a plug-in information object.
 * LockServer only moves ServerLockCount up or down.
 */
#include "class_factory.h"

#include <new>

#include "host/file_io_ids.h"
#include "plugin_info.h"
#include "read/read_file_class.h"
#include "render/render_file_class.h"

namespace vegas {

std::atomic<std::int32_t> ServerLockCount{0};

HRESULT CClassFactory::QueryInterface(REFIID iid, void** result) {
    // Only IUnknown and IClassFactory are answered; the flag tells answerQuery whether the query
    // matches.
    return answerQuery(result, iid == IID_IUnknown || iid == IID_IClassFactory);
}

HRESULT CClassFactory::CreateInstance(IUnknown* /*outer*/, REFIID iid, void** result) {
    if (result == nullptr) return E_POINTER;
    *result = nullptr;
    // The plug-in class id offers the two file classes.
    if (classId_ == kPluginClassId && iid == kIidReadFileClass) {
        // File classes start with zero references (FileClassBase passes 0 to ComObject), so the
        // reference the query takes is the caller's only one.
        auto* readClass = new (std::nothrow) CReadFileClass();
        if (readClass == nullptr) return E_OUTOFMEMORY;
        return readClass->QueryInterface(iid, result);
    }
    if (classId_ == kPluginClassId && iid == kIidRenderFileClass) {
        auto* renderClass = new (std::nothrow) CRenderFileClass();
        if (renderClass == nullptr) return E_OUTOFMEMORY;
        return renderClass->QueryInterface(iid, result);
    }
    if (classId_ == kPluginInfoClassId &&
        (iid == kIidUnsharedFIOPluginInfo || iid == IID_IUnknown)) {
        auto* info = new (std::nothrow) UnsharedFIOPluginInfo();
        if (info == nullptr) return E_OUTOFMEMORY;
        // Both IIDs are the object's own, so the query succeeds and holds its
        // only reference.
        return info->QueryInterface(iid, result);
    }
    // Any other pair is refused before anything is allocated. This includes the plug-in class id
    // with IUnknown and the information class id with a file-class IID.
    return E_NOINTERFACE;
}

HRESULT CClassFactory::LockServer(BOOL lock) {
    if (lock != 0) {
        ++ServerLockCount;
    } else {
        --ServerLockCount;
    }
    return S_OK;
}

}  // namespace vegas
