#pragma once
// The kit's property page: reference counting, the page's state, and the
// slots whose default behaviour the plug-in's pages keep (QueryInterface,
// Deactivate, SetObjects, Show, Move, Refresh, OnDisconnect, OnActivate,
// OnDeactivate). Slots 15 to 23 follow IPropertyPage and the host's
// extension in this order; the destructor comes last.

#include <atomic>
#include <cstdint>

#include "host/property_page_interfaces.h"

namespace vegas {

TERVOLIN_COM_DERIVED_BEGIN

class CBasePropertyPage : public ISfFileIOPropertyPage {
public:
    CBasePropertyPage(const CBasePropertyPage&) = delete;
    CBasePropertyPage& operator=(const CBasePropertyPage&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    // Frees the page when the count reaches zero.
    ULONG STDMETHODCALLTYPE Release() override;
    // Closes the dialog; E_UNEXPECTED when it is not open.
    HRESULT STDMETHODCALLTYPE Deactivate() override;
    // One object: sets objectsSet and connects to it. No objects:
    // disconnects. More than one: E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
    // E_UNEXPECTED while the dialog is not open.
    HRESULT STDMETHODCALLTYPE Show(UINT command) override;
    HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override;

    virtual HRESULT STDMETHODCALLTYPE Refresh() { return S_OK; }        // 15
    virtual HRESULT STDMETHODCALLTYPE OnConnect(IUnknown* object) = 0;  // 16
    // Releases the host object and forgets the connected object.
    virtual HRESULT STDMETHODCALLTYPE OnDisconnect();                  // 17
    virtual HRESULT STDMETHODCALLTYPE OnActivate() { return S_OK; }    // 18
    virtual HRESULT STDMETHODCALLTYPE OnDeactivate() { return S_OK; }  // 19
    virtual HRESULT STDMETHODCALLTYPE OnReceiveMessage(std::intptr_t first,
                                                       std::intptr_t second) = 0;  // 20
    virtual std::intptr_t STDMETHODCALLTYPE OnDialogMessage(void* window, std::uint32_t message,
                                                            std::uintptr_t wparam,
                                                            std::intptr_t lparam) = 0;  // 21
    virtual std::intptr_t STDMETHODCALLTYPE OnWriteToTemplate() = 0;                    // 22
    virtual std::intptr_t STDMETHODCALLTYPE OnReadFromTemplate(void* window,
                                                               std::uint32_t notification,
                                                               int controlId) = 0;  // 23
    // Releases the host object, the page site and the source copy, and
    // closes a dialog still open.
    virtual ~CBasePropertyPage();

protected:
    CBasePropertyPage(void* moduleInstance, int dialogId);

    void* const moduleInstance_;
    std::atomic<ULONG> references_{0};
    void* window_ = nullptr;
    bool objectsSet_ = false;
    const int dialogId_;
    IPropertyPageSite* site_ = nullptr;
    bool dirty_ = false;
    ISfPageHostObject* hostObject_ = nullptr;
    IUnknown* connected_ = nullptr;  // no reference held
    SfTemplateRecord* sourceTemplate_ = nullptr;
    SfFormatLimits sourceLimits_{};
    SfTemplateRecord* template_ = nullptr;  // the host's
};

TERVOLIN_COM_DERIVED_END

}  // namespace vegas
