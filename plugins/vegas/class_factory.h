#pragma once
// The class factory DllGetClassObject hands out: it creates the plug-in
// information object and the two file classes.

#include <atomic>

#include "platform/com_object.h"

namespace vegas {

// Changed by LockServer; the module never unloads, so nothing reads it.
extern std::atomic<std::int32_t> ServerLockCount;

class CClassFactory final : public platform::ComObject<IClassFactory> {
public:
    // The class id is examined only at CreateInstance. Starts with one reference.
    explicit CClassFactory(const CLSID& classId) : ComObject(1), classId_(classId) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** result) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    const CLSID classId_;
};

}  // namespace vegas
