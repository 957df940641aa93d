#pragma once
// What the video and audio pages share: the site, activation, the page
// information, applying through the host object, and the dialog's
// messages. A page edits the host's template record in place; the host
// object gives the record when the dialog opens and takes it back on Apply.

#include <cstdint>

#include "kit/base_property_page.h"
#include "platform/dialogs.h"

namespace vegas {

TERVOLIN_COM_DERIVED_BEGIN

class CBasicPropertyPage : public CBasePropertyPage, private platform::DialogClient {
public:
    // Holds a non-null site (E_UNEXPECTED when one is held); null releases
    // it (E_UNEXPECTED when none is).
    HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
    // Opens the dialog under `parent` and shows it.
    HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL modal) override;
    // Size 300 x 150 and the page's title in task memory (the caller frees it).
    HRESULT STDMETHODCALLTYPE GetPageInfo(LPPROPPAGEINFO info) override;
    HRESULT STDMETHODCALLTYPE IsPageDirty() override { return dirty_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE Apply() override;
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR /*helpDirectory*/) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* /*message*/) override { return E_NOTIMPL; }
    // Keeps a copy of the source template and the limits.
    HRESULT STDMETHODCALLTYPE SetSourceFormat(const SfTemplateRecord* source,
                                              const SfFormatLimits* limits) override;
    HRESULT STDMETHODCALLTYPE OnConnect(IUnknown* object) override;
    // Hands `template` back through the host object; `dirty` is cleared when
    // that succeeds (and without a host object, which gives S_FALSE).
    HRESULT STDMETHODCALLTYPE OnReceiveMessage(std::intptr_t first, std::intptr_t second) override;
    // 1 for a message the page leaves to the dialog manager.
    std::intptr_t STDMETHODCALLTYPE OnDialogMessage(void* window, std::uint32_t message,
                                                    std::uintptr_t wparam,
                                                    std::intptr_t lparam) override;

protected:
    CBasicPropertyPage(void* moduleInstance, int dialogId, const char16_t* title);

private:
    std::intptr_t onDialogMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                                  std::intptr_t lparam) override {
        return OnDialogMessage(window, message, wparam, lparam);
    }

    const char16_t* const title_;
};

TERVOLIN_COM_DERIVED_END

}  // namespace vegas
