#pragma once
// The class through which the host asks whether the plug-in can read a file
// (the probe) and creates the file objects that read it.

#include <cstdint>

#include "file_class_base.h"
#include "host/read_interfaces.h"

namespace vegas {

class CReadFileClass final : public FileClassBase<ISfReadFileClass> {
public:
    CReadFileClass();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    // A render class holding this class's host object.
    HRESULT STDMETHODCALLTYPE CreateRenderClass(void** result) override;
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
    HRESULT STDMETHODCALLTYPE Unused18() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateReadFile(void** result) override;
};

}  // namespace vegas
