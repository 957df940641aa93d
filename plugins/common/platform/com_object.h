#pragma once
// The reference counting every COM object of a plug-in shares: an atomic
// count, AddRef and Release returning the new count, and the object freeing
// itself when Release brings the count to zero.
//
// Objects are created with count 0 and receive their first reference from
// the QueryInterface that hands them out; a class factory starts at 1.

#include <atomic>

#include "platform/com.h"

namespace platform {

TERVOLIN_COM_DERIVED_BEGIN
template <class Interface>
class ComObject : public Interface {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG count = --count_;
        if (count == 0) delete this;
        return count;
    }

    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

protected:
    explicit ComObject(ULONG initialCount) : count_(initialCount) {}
    virtual ~ComObject() = default;

    // QueryInterface's common shape: a null result pointer is refused, an
    // accepted IID hands out this object with a new reference, any other
    // clears the result.
    HRESULT answerQuery(void** result, bool accepted) {
        if (result == nullptr) return E_INVALIDARG;
        if (!accepted) {
            *result = nullptr;
            return E_NOINTERFACE;
        }
        *result = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }

private:
    std::atomic<ULONG> count_;
};
TERVOLIN_COM_DERIVED_END

}  // namespace platform
