#pragma once
// What the read and render file classes share: the 32-bit value kept for
// the host, the host object they hold a reference on and the query they
// forward to it, their fixed answers, the information strings, the About
// box, and the making of each other.

#include <atomic>
#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "host/file_io_ids.h"
#include "platform/com_object.h"
#include "platform/message_box.h"
#include "plugin_info.h"

namespace vegas {

template <class Interface>
class FileClassBase : public platform::ComObject<Interface> {
public:
    HRESULT STDMETHODCALLTYPE SetHostValue(std::int32_t value) override {
        hostValue_.store(value);
        return S_OK;
    }
    // -1 until the host stores a value.
    HRESULT STDMETHODCALLTYPE GetHostValue(std::int32_t* value) override {
        if (value == nullptr) return E_INVALIDARG;
        *value = hostValue_.load();
        return S_OK;
    }
    // Keeps one reference on `host`; storing the object already held does
    // nothing.
    HRESULT STDMETHODCALLTYPE SetHostObject(IUnknown* host) override {
        if (host == host_) return S_OK;
        if (host != nullptr) host->AddRef();
        if (host_ != nullptr) host_->Release();
        host_ = host;
        return S_OK;
    }
    // The host object's answer for the class's host IID; E_UNEXPECTED
    // before the host stored an object.
    HRESULT STDMETHODCALLTYPE QueryHostObject(void** result) override {
        if (result == nullptr) return E_INVALIDARG;
        *result = nullptr;
        if (host_ == nullptr) return E_UNEXPECTED;
        return host_->QueryInterface(kIidReadClassHostQuery, result);
    }

    HRESULT STDMETHODCALLTYPE GetReportedClassId(CLSID* classId) override {
        return store(classId, reportedId_);
    }
    HRESULT STDMETHODCALLTYPE GetValue8(std::int32_t* value) override {
        return store(value, std::int32_t{3});
    }
    HRESULT STDMETHODCALLTYPE GetValue9(std::int32_t* value) override {
        return store(value, std::int32_t{0});
    }
    HRESULT STDMETHODCALLTYPE GetInfoStrings(const std::int32_t* ids, std::int32_t count,
                                             BSTR* strings) override {
        return getInfoStrings(ids, count, strings);
    }
    // A message box owned by the window: the class's text, caption "About".
    HRESULT STDMETHODCALLTYPE About(void* ownerWindow) override {
        try {
            platform::showMessageBox(ownerWindow, aboutText_, u"About");
        } catch (const std::exception&) {
            return E_FAIL;
        }
        return S_OK;
    }

protected:
    FileClassBase(const CLSID& reportedId, const char16_t* aboutText)
        : platform::ComObject<Interface>(0), reportedId_(reportedId), aboutText_(aboutText) {}

    // A new `Sibling` queried for `iid`, holding this class's host object.
    template <class Sibling>
    HRESULT createSibling(REFIID iid, void** result) {
        if (result == nullptr) return E_INVALIDARG;
        *result = nullptr;
        auto* sibling = new (std::nothrow) Sibling();
        if (sibling == nullptr) return E_OUTOFMEMORY;
        const HRESULT queried = sibling->QueryInterface(iid, result);
        if (queried == S_OK) sibling->SetHostObject(host_);
        return queried;
    }

    template <class T>
    static HRESULT store(T* output, const T& value) {
        if (output == nullptr) return E_INVALIDARG;
        *output = value;
        return S_OK;
    }
    ~FileClassBase() override {
        if (host_ != nullptr) host_->Release();
    }

private:
    const CLSID reportedId_;
    const char16_t* const aboutText_;
    std::atomic<std::int32_t> hostValue_{-1};
    IUnknown* host_ = nullptr;
};

}  // namespace vegas
