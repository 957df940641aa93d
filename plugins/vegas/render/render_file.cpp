/*
 * Keeps what one render needs: the output path, the host's streams and the host's template, which
 * it does not own. Render hands these, with the module's format tables, to the render loop. Each
 * method turns exceptions into HRESULTs, so none crosses the host interface.
 */
#include "render/render_file.h"

#include "host/file_io_ids.h"
#include "module_tables.h"
#include "text/wide_copy.h"

namespace vegas {

CRenderFile::CRenderFile(ISfRenderFileClass* fileClass, SfTemplateRecord* templ)
    : ComObject(0),
      fileClass_(fileClass),
      streams_(std::make_unique<SfReadStreams>()),
      templ_(templ) {
    if (fileClass_ != nullptr) fileClass_->AddRef();
}

CRenderFile::~CRenderFile() {
    streams_.reset();
    if (fileClass_ != nullptr) fileClass_->Release();
}

HRESULT CRenderFile::QueryInterface(REFIID iid, void** result) {
    return answerQuery(result, iid == IID_IUnknown || iid == kIidRenderFile);
}

HRESULT CRenderFile::GetFileClass(void** result) {
    if (result == nullptr) return E_INVALIDARG;
    // The caller gets its own reference to release; with no class it gets null and S_OK.
    if (fileClass_ != nullptr) fileClass_->AddRef();
    *result = fileClass_;
    return S_OK;
}

HRESULT CRenderFile::SetPath(const char16_t* path) {
    try {
        path_ = path != nullptr ? path : u"";
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CRenderFile::GetPath(char16_t* buffer, std::int32_t capacity) {
    if (buffer == nullptr) return E_INVALIDARG;
    // A capacity of zero or less copies nothing and still succeeds.
    if (capacity > 0) text::copyWideTruncating(path_, buffer, static_cast<std::size_t>(capacity));
    return S_OK;
}

HRESULT CRenderFile::GetStreamCount(std::int32_t* count) {
    if (count == nullptr) return E_INVALIDARG;
    if (templ_ == nullptr) return E_FAIL;
    *count = templ_->value260 + templ_->hasAudio;
    return S_OK;
}

HRESULT CRenderFile::SetStream(std::int32_t index, IUnknown* stream) {
    if (streams_ == nullptr) return E_UNEXPECTED;
    try {
        // Any exception while storing the stream becomes E_OUTOFMEMORY.
        return streams_->Set(index, stream);
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CRenderFile::Render(ISfRenderProgress* progress, void* /*unused1*/, void* /*unused2*/) {
    try {
        const RenderRequest request{streams_.get(), templ_, path_, progress,
                                    &builtModuleTables().formatTables()};
        return renderResult(request);
    } catch (const std::exception&) {
        // renderResult is noexcept and maps its own failures, so this catches only failures while
        // the request is built.
        return E_FAIL;
    }
}

}  // namespace vegas
