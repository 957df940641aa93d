/*
 * A reference-counted property page that answers only IUnknown and IPropertyPage. It owns a dialog
 * window, a host object, a site and a copied source template, and frees them when the last
 * reference goes. SetObjects hands the single edited object to the OnConnect hook and reports a
 * clear with OnDisconnect, while Deactivate calls OnDeactivate before destroying the window.
 */
#include "kit/base_property_page.h"

#include <cstdlib>

#include "platform/dialogs.h"

namespace vegas {

CBasePropertyPage::CBasePropertyPage(void* moduleInstance, int dialogId)
    : moduleInstance_(moduleInstance), dialogId_(dialogId) {}

CBasePropertyPage::~CBasePropertyPage() {
    // The dialog is detached first, because messages sent while it is being destroyed must not
    // reach a page already being torn down.
    if (window_ != nullptr) {
        // The dialog must not reach a page that is gone.
        platform::detachDialogClient(window_);
        platform::destroyDialog(window_);
    }
    if (hostObject_ != nullptr) hostObject_->Release();
    if (site_ != nullptr) site_->Release();
    std::free(sourceTemplate_);
}

HRESULT CBasePropertyPage::QueryInterface(REFIID iid, void** result) {
    if (result == nullptr) return E_POINTER;
    // Any other IID, the host's page extension included, gets E_NOINTERFACE.
    if (iid != IID_IUnknown && iid != kIidPropertyPage) {
        *result = nullptr;
        return E_NOINTERFACE;
    }
    *result = static_cast<IPropertyPage*>(this);
    AddRef();
    return S_OK;
}

ULONG CBasePropertyPage::AddRef() {
    return ++references_;
}

ULONG CBasePropertyPage::Release() {
    const ULONG count = --references_;
    if (count == 0) delete this;
    return count;
}

HRESULT CBasePropertyPage::Deactivate() {
    if (window_ == nullptr) return E_UNEXPECTED;
    OnDeactivate();
    // WM_DESTROY makes the page forget the window.
    platform::destroyDialog(window_);
    // With the window cleared, Show, Move and a second Deactivate return E_UNEXPECTED until
    // another window is made.
    window_ = nullptr;
    return S_OK;
}

HRESULT CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
    // A count of 0 disconnects, and OnDisconnect releases the host object.
    if (count == 0) {
        objectsSet_ = false;
        return OnDisconnect();
    }
    // Only one object can be set; a count of 2 fails and leaves objectsSet_ unchanged.
    if (count != 1 || objects == nullptr || objects[0] == nullptr) return E_INVALIDARG;
    objectsSet_ = true;
    return OnConnect(objects[0]);
}

HRESULT CBasePropertyPage::Show(UINT command) {
    if (window_ == nullptr) return E_UNEXPECTED;
    platform::showDialog(window_, static_cast<int>(command));
    return S_OK;
}

HRESULT CBasePropertyPage::Move(LPCRECT rect) {
    if (rect == nullptr) return E_POINTER;
    if (window_ == nullptr) return E_UNEXPECTED;
    // Turns the corners into a size: the rectangle {10, 20, 110, 70} becomes position 10, 20 with
    // size 100 by 50.
    platform::moveDialog(window_, rect->left, rect->top, rect->right - rect->left,
                         rect->bottom - rect->top);
    return S_OK;
}

HRESULT CBasePropertyPage::OnDisconnect() {
    if (hostObject_ != nullptr) hostObject_->Release();
    hostObject_ = nullptr;
    connected_ = nullptr;
    return S_OK;
}

}  // namespace vegas
