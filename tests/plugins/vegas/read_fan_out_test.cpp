// The read side on a file whose 200 video streams all answer to the chunk
// ids of stream 0 (stream numbers wrap every 2560 'strl' lists): the probe
// and the open, by path as the host makes them, each allocate within a few
// times the file's size, and the video stream has the entries of 'idx1'
// once.
// This binary counts every operator new (counting_new.cpp).

#include <gtest/gtest.h>

#include "module_tables.h"
#include "plugins/common/support/counting_new.h"
#include "plugins/common/support/fan_out_avi.h"
#include "plugins/common/support/temp_folder.h"
#include "read/read_file_class.h"

namespace {

TEST(VegasReadFanOut, ProbeAndOpenWithinTheFilesMeans) {
    vegas::builtModuleTables();  // built once per process, not the file's cost
    plugin_test::TempFolder folder;
    riff_bytes::Bytes bytes;
    const std::u16string widePath = plugin_test::writeFanOutFile(folder, bytes);

    auto* readClass = new vegas::CReadFileClass();
    readClass->AddRef();
    void* object = nullptr;
    const std::uint64_t budget = 16 * bytes.size() + 65536;
    {
        plugin_test::AllocationCount count;
        EXPECT_EQ(readClass->ProbeName(widePath.c_str()), S_OK);
        EXPECT_LE(count.bytes(), budget) << "probe of a file of " << bytes.size() << " bytes";
    }
    {
        plugin_test::AllocationCount count;
        ASSERT_EQ(readClass->OpenReadFile(&object, nullptr, nullptr, widePath.c_str(), 1), S_OK);
        EXPECT_LE(count.bytes(), budget) << "open of a file of " << bytes.size() << " bytes";
    }
    auto* file = static_cast<vegas::ISfReadFile*>(object);
    void* stream = nullptr;
    ASSERT_EQ(file->GetStream(0, &stream, nullptr), S_OK);
    auto* video = static_cast<vegas::ISfReadVideoStream*>(stream);
    std::int64_t frames = 0;
    EXPECT_EQ(video->GetFrameCount(&frames), S_OK);
    EXPECT_EQ(frames, plugin_test::FanOut().idx1Entries);
    video->Release();
    file->Release();
    readClass->Release();
}

}  // namespace
