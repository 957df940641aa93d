#pragma once
// One render target: the output path, the host's read streams and the
// template chosen for it. Render runs the render loop.

#include <cstdint>
#include <memory>
#include <string>

#include "host/render_interfaces.h"
#include "kit/sf_read_streams.h"
#include "platform/com_object.h"
#include "render/render_loop.h"

namespace vegas {

class CRenderFile final : public platform::ComObject<ISfRenderFile> {
public:
    // Holds a reference on `fileClass` (may be null), which the host may
    // release before this object. `templ` stays the host's.
    CRenderFile(ISfRenderFileClass* fileClass, SfTemplateRecord* templ);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    HRESULT STDMETHODCALLTYPE GetFileClass(void** result) override;
    HRESULT STDMETHODCALLTYPE Prepare4() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Prepare5() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Prepare6() override { return S_OK; }
    // A null path stores an empty one.
    HRESULT STDMETHODCALLTYPE SetPath(const char16_t* path) override;
    // wcsncpy's contract: no terminator when the path fills the buffer.
    HRESULT STDMETHODCALLTYPE GetPath(char16_t* buffer, std::int32_t capacity) override;
    // The template's video flag plus its audio flag.
    HRESULT STDMETHODCALLTYPE GetStreamCount(std::int32_t* count) override;
    HRESULT STDMETHODCALLTYPE Prepare10() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Prepare11() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStream(std::int32_t index, IUnknown* stream) override;
    HRESULT STDMETHODCALLTYPE Prepare13() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Unused14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused15() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Render(ISfRenderProgress* progress, void* unused1,
                                     void* unused2) override;
    HRESULT STDMETHODCALLTYPE Unused17() override { return E_NOTIMPL; }

private:
    ~CRenderFile() override;

    ISfRenderFileClass* fileClass_;
    std::u16string path_;
    std::unique_ptr<SfReadStreams> streams_;
    SfTemplateRecord* templ_;
};

}  // namespace vegas
