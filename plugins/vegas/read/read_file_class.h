#pragma once
// The class through which the host asks whether the plug-in can read a file
// (the probe) and creates the file objects that read it.

#include <cstdint>

#include "host/read_interfaces.h"
#include "platform/com_object.h"

namespace vegas {

class CReadFileClass final : public platform::ComObject<ISfReadFileClass> {
public:
    CReadFileClass() : ComObject(0) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    HRESULT STDMETHODCALLTYPE SetHostValue(std::int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetHostValue(std::int32_t* value) override;
    HRESULT STDMETHODCALLTYPE SetHostObject(IUnknown* host) override;
    HRESULT STDMETHODCALLTYPE QueryHostObject(void** result) override;
    HRESULT STDMETHODCALLTYPE GetReportedClassId(CLSID* classId) override;
    HRESULT STDMETHODCALLTYPE GetValue8(std::int32_t* value) override;
    HRESULT STDMETHODCALLTYPE GetValue9(std::int32_t* value) override;
    // E_NOTIMPL: this build offers no render class.
    HRESULT STDMETHODCALLTYPE CreateRenderClass(void** result) override;
    HRESULT STDMETHODCALLTYPE GetInfoStrings(const std::int32_t* ids, std::int32_t count,
                                             BSTR* strings) override;
    // S_OK when the file is an AVI the plug-in can decode, E_FAIL otherwise.
    // The handle stays open and, once the probe has moved it, goes back to
    // where it stood.
    HRESULT STDMETHODCALLTYPE ProbeHandle(platform::FileHandle handle, const std::uint8_t* header,
                                          std::int32_t headerCount) override;
    HRESULT STDMETHODCALLTYPE ProbeName(const char16_t* path) override;
    HRESULT STDMETHODCALLTYPE Unused14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenReadFile(void** result, void* unused1, void* unused2,
                                           const char16_t* path, std::uint32_t flags) override;
    HRESULT STDMETHODCALLTYPE Prepare16() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE About(void* ownerWindow) override;
    HRESULT STDMETHODCALLTYPE Unused18() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateReadFile(void** result) override;

private:
    ~CReadFileClass() override;

    std::atomic<std::int32_t> hostValue_{-1};
    IUnknown* host_ = nullptr;
};

}  // namespace vegas
