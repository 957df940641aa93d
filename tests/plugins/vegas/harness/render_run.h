#pragma once
// One render as the host runs it: a template of the render class, a render
// file made with the host's streams, Render, and the file given back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "avi/avi_reader.h"
#include "fileio/win_file.h"

#include "harness/read_host.h"
#include "harness/render_host.h"
#include "plugins/common/support/temp_folder.h"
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

// A render class and a read class of the plug-in, as the host makes them,
// and a folder for the files rendered.
class RenderAndRead : public ::testing::Test {
protected:
    void SetUp() override {
        renderClass_ = createRenderClass();
        readClass_ = createReadClass();
        ASSERT_NE(renderClass_, nullptr);
        ASSERT_NE(readClass_, nullptr);
    }
    void TearDown() override {
        if (renderClass_ != nullptr) renderClass_->Release();
        if (readClass_ != nullptr) readClass_->Release();
    }

    vegas::ISfRenderFileClass* renderClass_ = nullptr;
    vegas::ISfReadFileClass* readClass_ = nullptr;
    plugin_test::TempFolder folder_;
};

// The chunks of stream `number` of the file at `path`, in file order, as
// written.
inline std::vector<std::vector<std::uint8_t>> writtenChunks(const std::string& path,
                                                            std::size_t number) {
    fileio::WinFile file;
    EXPECT_TRUE(file.open(path.c_str(), fileio::kOpenRead));
    AviReader reader;
    EXPECT_TRUE(reader.parse(file, false)) << reader.errorText();
    std::vector<std::vector<std::uint8_t>> chunks;
    for (const AviChunkEntry& entry : reader.streams().at(number)->odmlChunks) {
        std::vector<std::uint8_t> bytes(entry.size);
        file.seekChecked(entry.offset);
        file.readChecked(bytes.data(), bytes.size());
        chunks.push_back(std::move(bytes));
    }
    return chunks;
}

}  // namespace vegas_harness
