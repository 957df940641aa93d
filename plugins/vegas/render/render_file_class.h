#pragma once
// The class through which the host renders into the plug-in's files: the
// render templates and their host records. Render files and property pages
// are not offered by this build.

#include <cstdint>

#include "file_class_base.h"
#include "host/render_interfaces.h"

namespace vegas {

class CRenderFileClass final : public FileClassBase<ISfRenderFileClass> {
public:
    CRenderFileClass();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    // A read class holding this class's host object.
    HRESULT STDMETHODCALLTYPE CreateReadClass(void** result) override;
    HRESULT STDMETHODCALLTYPE Prepare12() override { return S_OK; }
    // A render file holding this class, the path and the streams; the
    // template stays the host's.
    HRESULT STDMETHODCALLTYPE CreateRenderFile(void** result, const char16_t* path,
                                               std::int32_t streamCount, IUnknown** streams,
                                               SfTemplateRecord* templ) override;
    HRESULT STDMETHODCALLTYPE GetTemplateCount(std::int32_t* count) override;
    HRESULT STDMETHODCALLTYPE GetTemplate(SfTemplateRecord** result, std::int32_t index) override;
    // E_FAIL when no template has the GUID.
    HRESULT STDMETHODCALLTYPE FindTemplate(const GUID* guid, std::int32_t* index) override;
    HRESULT STDMETHODCALLTYPE Prepare17() override { return S_OK; }
    // Mode 2 only; E_POINTER for a null result, E_INVALIDARG for a record
    // whose sizes do not hold.
    HRESULT STDMETHODCALLTYPE ProjectTemplate(SfTemplateRecord** result,
                                              const SfTemplateRecord* host,
                                              std::int32_t mode) override;
    // Mode 2: S_FALSE and nothing else.
    HRESULT STDMETHODCALLTYPE ValidateTemplate(SfTemplateRecord** result,
                                               const SfTemplateRecord* templ,
                                               const SfTemplateRecord* source,
                                               std::int32_t mode) override;
    HRESULT STDMETHODCALLTYPE Unused20() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused21() override { return E_NOTIMPL; }
    // Two pages: 0 video, 1 audio; the second output is 0.
    HRESULT STDMETHODCALLTYPE GetPageCount(std::int32_t* count, std::int32_t* other) override;
    HRESULT STDMETHODCALLTYPE GetPage(std::int32_t index, void** result) override;
    HRESULT STDMETHODCALLTYPE Unused24() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Prepare25() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Unused27() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AllocTemplate(SfTemplateRecord** result, std::int32_t extraSize,
                                            const char16_t* name,
                                            const char16_t* description) override;
    // `info` is a TemplateInfo of the plug-in's own list.
    HRESULT STDMETHODCALLTYPE FillTemplate(SfTemplateRecord** result, const void* info,
                                           std::int32_t index) override;
};

}  // namespace vegas
