#pragma once
// The host's side of a property page: its page site and the host object a
// page edits a template through. Reference counts are kept for checks; the
// host object hands out the template it is given and records what comes
// back.

#include <cstdint>
#include <vector>

#include "host/property_page_interfaces.h"

namespace vegas_harness {

// Slots of a page as the host calls them, and the render class's pages.
namespace page_slots {
enum PageSlot {
    kRelease = 2,
    kSetPageSite = 3,
    kActivate = 4,
    kDeactivate = 5,
    kGetPageInfo = 6,
    kSetObjects = 7,
    kIsPageDirty = 10,
    kApply = 11,
    kSetSourceFormat = 14,
    kOnConnect = 16,
};
enum PageIndex { kVideoPage = 0, kAudioPage = 1 };
}  // namespace page_slots

TERVOLIN_COM_DERIVED_BEGIN
class FakePageSite final : public IPropertyPageSite {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** result) override {
        *result = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetLocaleID(LCID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

    ULONG references = 0;
};
TERVOLIN_COM_DERIVED_END

class FakePageHost final : public vegas::ISfPageHostObject {
public:
    explicit FakePageHost(vegas::SfTemplateRecord* templ) : templ_(templ) {}

    // Answers the host object IID only when `answers` is set.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override {
        if (iid == IID_IUnknown || (answers && iid == vegas::kIidPageHostObject)) {
            *result = static_cast<vegas::ISfPageHostObject*>(this);
            AddRef();
            return S_OK;
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetTemplate(vegas::SfTemplateRecord** templ, std::intptr_t,
                                          std::uintptr_t) override {
        *templ = templ_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PutTemplate(vegas::SfTemplateRecord* templ, std::intptr_t,
                                          std::intptr_t) override {
        taken.push_back(templ);
        return putResult;
    }

    bool answers = true;
    ULONG references = 0;
    HRESULT putResult = S_OK;
    std::vector<vegas::SfTemplateRecord*> taken;

private:
    vegas::SfTemplateRecord* templ_;
};

}  // namespace vegas_harness
