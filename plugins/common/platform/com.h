#pragma once
// The COM basics an in-process server and its host share: GUID, HRESULT and
// the standard results, IUnknown and IClassFactory, BSTR and task memory.
//
// Windows builds take them from the system headers; elsewhere this file
// declares the same binary shapes, so that plug-ins and the test programs
// that play their hosts compile and run natively.

#include <cstdint>

#ifdef _WIN32
#include <objbase.h>
#include <unknwn.h>
#else

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = std::int32_t;
using BSTR = char16_t*;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// {00000000-0000-0000-C000-000000000046}, {00000001-0000-0000-C000-000000000046}
constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Interfaces in slot order. The destructor is not a slot: objects free
// themselves in Release.
class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** result) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** result) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// BSTR: a 4-byte length prefix in bytes before the text and a terminator
// after it. Null text gives a string of `length` zero characters.
BSTR SysAllocStringLen(const char16_t* text, std::uint32_t length);
std::uint32_t SysStringLen(BSTR text);
void SysFreeString(BSTR text);

void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* memory);

#endif

// The system's interfaces have public non-virtual destructors; classes that
// derive from them are wrapped in these so that -Wnon-virtual-dtor stays on
// for everything else. Our own declarations keep protected destructors.
#ifdef _WIN32
#define TERVOLIN_COM_DERIVED_BEGIN \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wnon-virtual-dtor\"")
#define TERVOLIN_COM_DERIVED_END _Pragma("GCC diagnostic pop")
#else
#define TERVOLIN_COM_DERIVED_BEGIN
#define TERVOLIN_COM_DERIVED_END
#endif

// STDMETHODCALLTYPE is empty on x86-64; kept so that Windows declarations match.
#ifndef STDMETHODCALLTYPE
#define STDMETHODCALLTYPE
#endif

namespace platform {

// The module's own handle (the DLL's instance handle on Windows; the address
// of a symbol inside the module elsewhere). Set when the module is loaded.
void* moduleHandle();
void setModuleHandle(void* handle);

// A BSTR of exactly `length` UTF-16 units copied from `text`; null when memory
// runs out. The text type of BSTR differs between systems (wchar_t, char16_t);
// both are 16-bit.
BSTR allocBString(const char16_t* text, std::uint32_t length);
// The text of a BSTR as UTF-16 units (null for a null BSTR).
const char16_t* bStringText(BSTR text);

}  // namespace platform
