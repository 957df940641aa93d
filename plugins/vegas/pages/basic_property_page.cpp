/*
 * Implements the property page methods shared by the video and audio pages. OnConnect queries the
 * connected object for a host object; Activate creates the dialog, whose init message fetches the
 * host's template record into template_ and lets the derived page fill its controls. Command
 * messages reach OnReadFromTemplate, which edits the record; Apply hands a dirty record back
 * through OnReceiveMessage.
 */
#include "pages/basic_property_page.h"

#include <cstring>
#include <string>

#include "kit/sf_template.h"

namespace vegas {

CBasicPropertyPage::CBasicPropertyPage(void* moduleInstance, int dialogId, const char16_t* title)
    : CBasePropertyPage(moduleInstance, dialogId), title_(title) {}

HRESULT CBasicPropertyPage::SetPageSite(IPropertyPageSite* site) {
    if (site != nullptr) {
        // One site at a time: a second non-null site is refused and the first is kept.
        if (site_ != nullptr) return E_UNEXPECTED;
        site->AddRef();
        site_ = site;
        return S_OK;
    }
    if (site_ == nullptr) return E_UNEXPECTED;
    site_->Release();
    site_ = nullptr;
    return S_OK;
}

HRESULT CBasicPropertyPage::Activate(HWND parent, LPCRECT rect, BOOL /*modal*/) {
    if (rect == nullptr) return E_POINTER;
    // Needs a prior SetObjects with one object; a second Activate while the dialog exists is
    // refused.
    if (!objectsSet_ || window_ != nullptr) return E_UNEXPECTED;
    OnActivate();
    void* window = platform::createDialog(moduleInstance_, dialogId_, parent,
                                          static_cast<platform::DialogClient*>(this));
    if (window == nullptr) return E_OUTOFMEMORY;
    // window_ is set before Show, which refuses a page without an open dialog.
    window_ = window;
    return Show(1);
}

HRESULT CBasicPropertyPage::GetPageInfo(LPPROPPAGEINFO info) {
    if (info == nullptr) return E_INVALIDARG;
    std::memset(info, 0, sizeof(*info));
    info->cb = sizeof(*info);
    // Counts the terminator: "Video" needs 6 units, 12 bytes.
    const std::size_t bytes = (std::char_traits<char16_t>::length(title_) + 1) * sizeof(char16_t);
    void* title = CoTaskMemAlloc(bytes);
    if (title == nullptr) return E_OUTOFMEMORY;
    std::memcpy(title, title_, bytes);
    info->pszTitle = static_cast<LPOLESTR>(title);
    info->size.cx = 300;
    info->size.cy = 150;
    return S_OK;
}

HRESULT CBasicPropertyPage::Apply() {
    // A clean page has nothing to send and only checks that it has objects and a site.
    if (dirty_) return OnReceiveMessage(0, 0);
    if (!objectsSet_ || site_ == nullptr) return E_UNEXPECTED;
    return S_OK;
}

HRESULT CBasicPropertyPage::SetSourceFormat(const SfTemplateRecord* source,
                                            const SfFormatLimits* limits) {
    if (source == nullptr || limits == nullptr) return E_INVALIDARG;
    const HRESULT copied = SfFio_SetTemplate(&sourceTemplate_, source, kSetTemplateCopy);
    if (copied == S_OK) sourceLimits_ = *limits;
    return copied;
}

HRESULT CBasicPropertyPage::OnConnect(IUnknown* object) {
    if (object == nullptr) return E_POINTER;
    // The same object again only refreshes; a different one first drops the old host object.
    if (object != connected_) {
        if (hostObject_ != nullptr) OnDisconnect();
        void* host = nullptr;
        const HRESULT queried = object->QueryInterface(kIidPageHostObject, &host);
        // On a failed query the page is left with no connection and the query's error is returned.
        if (queried != S_OK) {
            hostObject_ = nullptr;
            connected_ = nullptr;
            return queried;
        }
        hostObject_ = static_cast<ISfPageHostObject*>(host);
        connected_ = object;
    }
    return Refresh();
}

HRESULT CBasicPropertyPage::OnReceiveMessage(std::intptr_t first, std::intptr_t second) {
    if (template_ == nullptr) return E_POINTER;
    if (hostObject_ == nullptr) {
        dirty_ = false;
        return S_FALSE;
    }
    const HRESULT taken = hostObject_->PutTemplate(template_, first, second);
    // Any success code, S_FALSE included, counts as taken.
    if (taken >= 0) dirty_ = false;
    return taken;
}

std::intptr_t CBasicPropertyPage::OnDialogMessage(void* window, std::uint32_t message,
                                                  std::uintptr_t wparam, std::intptr_t /*lparam*/) {
    switch (message) {
        case platform::kMessageDestroy:
            window_ = nullptr;
            return 1;
        case platform::kMessageInitDialog: {
            window_ = window;
            std::intptr_t result = 0;
            // The host object writes its record pointer into template_, and its result becomes the
            // message's result; dirty is cleared after the controls are filled.
            if (hostObject_ != nullptr) result = hostObject_->GetTemplate(&template_, 0, wparam);
            OnWriteToTemplate();
            dirty_ = false;
            return result;
        }
        case platform::kMessageCommand:
            if (hostObject_ == nullptr) return 0;
            // The high word is the notification and the low word the control: wparam 0x000103E9
            // gives notification 1 from control 1001.
            return OnReadFromTemplate(window, static_cast<std::uint32_t>((wparam >> 16) & 0xFFFF),
                                      static_cast<int>(wparam & 0xFFFF));
        case platform::kMessageHelp:
            return 0;
        default:
            return 1;
    }
}

}  // namespace vegas
