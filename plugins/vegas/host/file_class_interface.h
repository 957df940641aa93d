#pragma once
// Slots 3 to 9, the same in the read and the render file class interfaces.
// The method names are ours; the host knows the slots only.

#include <cstdint>

#include "platform/com.h"

namespace vegas {

TERVOLIN_COM_DERIVED_BEGIN

class ISfFileClass : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE SetHostValue(std::int32_t value) = 0;    // 3
    virtual HRESULT STDMETHODCALLTYPE GetHostValue(std::int32_t* value) = 0;   // 4
    virtual HRESULT STDMETHODCALLTYPE SetHostObject(IUnknown* host) = 0;       // 5
    virtual HRESULT STDMETHODCALLTYPE QueryHostObject(void** result) = 0;      // 6
    virtual HRESULT STDMETHODCALLTYPE GetReportedClassId(CLSID* classId) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE GetValue8(std::int32_t* value) = 0;      // 8
    virtual HRESULT STDMETHODCALLTYPE GetValue9(std::int32_t* value) = 0;      // 9

protected:
    ~ISfFileClass() = default;
};

TERVOLIN_COM_DERIVED_END

}  // namespace vegas
