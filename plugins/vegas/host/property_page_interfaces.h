#pragma once
// The property-page side of COM and of the host: IPropertyPage and its site
// (the system's on Windows, the same binary shapes declared here
// elsewhere), the host's page extension and the host object a page edits
// its template through.

#include <cstdint>

#include "host/template_record.h"
#include "platform/com.h"
#include "platform/guid_literal.h"

#ifdef _WIN32
#include <ocidl.h>
#else

using HWND = void*;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using LCID = std::uint32_t;
using LPOLESTR = char16_t*;
using LPCOLESTR = const char16_t*;

struct RECT {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};
using LPCRECT = const RECT*;

struct SIZE {
    std::int32_t cx;
    std::int32_t cy;
};

struct PROPPAGEINFO {
    ULONG cb;
    LPOLESTR pszTitle;
    SIZE size;
    LPOLESTR pszDocString;
    LPOLESTR pszHelpFile;
    DWORD dwHelpContext;
};
using LPPROPPAGEINFO = PROPPAGEINFO*;

struct MSG;

class IPropertyPageSite : public IUnknown {
public:
    virtual HRESULT OnStatusChange(DWORD flags) = 0;
    virtual HRESULT GetLocaleID(LCID* locale) = 0;
    virtual HRESULT GetPageContainer(IUnknown** container) = 0;
    virtual HRESULT TranslateAccelerator(MSG* message) = 0;

protected:
    ~IPropertyPageSite() = default;
};

class IPropertyPage : public IUnknown {
public:
    virtual HRESULT SetPageSite(IPropertyPageSite* site) = 0;
    virtual HRESULT Activate(HWND parent, LPCRECT rect, BOOL modal) = 0;
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT GetPageInfo(LPPROPPAGEINFO info) = 0;
    virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
    virtual HRESULT Show(UINT command) = 0;
    virtual HRESULT Move(LPCRECT rect) = 0;
    virtual HRESULT IsPageDirty() = 0;
    virtual HRESULT Apply() = 0;
    virtual HRESULT Help(LPCOLESTR helpDirectory) = 0;
    virtual HRESULT TranslateAccelerator(MSG* message) = 0;

protected:
    ~IPropertyPage() = default;
};

#endif

static_assert(sizeof(void*) != 8 || sizeof(PROPPAGEINFO) == 48, "page information record");

namespace vegas {

constexpr IID kIidPropertyPage =
    platform::guidFromRegistryForm("{B196B28D-BAB4-101A-B69C-00AA00341D07}");
// The host object a page edits its template through.
constexpr IID kIidPageHostObject =
    platform::guidFromRegistryForm("{2F5F5809-AE7E-44DF-83A7-76E60CE44EC5}");

// The 32-byte source format limits the host passes with a source template;
// the pages keep them and read nothing in them.
struct SfFormatLimits {
    std::uint8_t bytes[32];
};

TERVOLIN_COM_DERIVED_BEGIN

// The host's extension of IPropertyPage.
class ISfFileIOPropertyPage : public IPropertyPage {
public:
    virtual HRESULT STDMETHODCALLTYPE SetSourceFormat(const SfTemplateRecord* source,
                                                      const SfFormatLimits* limits) = 0;  // 14

protected:
    ~ISfFileIOPropertyPage() = default;
};

// The host object of a page: gives the template record being edited (slot 3)
// and takes it back when the user applies (slot 4). The record stays the
// host's.
class ISfPageHostObject : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetTemplate(SfTemplateRecord** templ, std::intptr_t reserved,
                                                  std::uintptr_t wparam) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE PutTemplate(SfTemplateRecord* templ, std::intptr_t first,
                                                  std::intptr_t second) = 0;  // 4

protected:
    ~ISfPageHostObject() = default;
};

TERVOLIN_COM_DERIVED_END

}  // namespace vegas
