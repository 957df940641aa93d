#pragma once
// One render as the host runs it: a template of the render class, a render
// file made with the host's streams, Render, and the file given back.

#include <cstdlib>
#include <string>

#include "harness/read_host.h"
#include "harness/render_host.h"
#include "host/render_interfaces.h"
#include "text/utf.h"

namespace vegas_harness {

inline vegas::ISfRenderFileClass* createRenderClass() {
    return createFileClass<vegas::ISfRenderFileClass>(vegas::kIidRenderFileClass);
}

// Renders through template `templateIndex` (-1: no template) into `path`;
// `audio` and `progress` may be null. Returns Render's result.
inline HRESULT renderFile(vegas::ISfRenderFileClass* renderClass, std::int32_t templateIndex,
                          const std::string& path, VideoRenderHost* video, AudioRenderHost* audio,
                          ProgressHost* progress) {
    vegas::SfTemplateRecord* templ = nullptr;
    if (templateIndex >= 0 && renderClass->GetTemplate(&templ, templateIndex) != S_OK) {
        return E_UNEXPECTED;
    }
    IUnknown* streams[2] = {video, audio};
    const std::int32_t count = (video != nullptr ? 1 : 0) + (audio != nullptr ? 1 : 0);
    if (video == nullptr) streams[0] = audio;
    void* made = nullptr;
    const std::u16string wide = text::utf8ToUtf16(path);
    HRESULT result = renderClass->CreateRenderFile(&made, wide.c_str(), count, streams, templ);
    if (result == S_OK) {
        auto* file = static_cast<vegas::ISfRenderFile*>(made);
        result = file->Render(progress, nullptr, nullptr);
        file->Release();
    }
    std::free(templ);
    return result;
}

}  // namespace vegas_harness
