#pragma once
// What the render tests share: the plug-in's render and read classes with a
// folder for the files rendered, and the chunks a render wrote.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "avi/avi_reader.h"
#include "fileio/win_file.h"
#include "harness/render_run.h"
#include "plugins/common/support/temp_folder.h"

namespace vegas_harness {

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
