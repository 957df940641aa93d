// The importer on a file whose 200 video streams all answer to the chunk ids
// of stream 0 (stream numbers wrap every 2560 'strl' lists): opening it
// with its file information, and an asynchronous importer of its own (each
// parses the file once) each allocate within a few times the file's size,
// and the video stream has the entries of 'idx1' once. The importer is linked in and driven through
// xImportEntry; this binary counts every operator new (counting_new.cpp).

#include <gtest/gtest.h>

#include "fake_host/fake_host.h"
#include "fake_host/importer_host.h"
#include "plugins/common/support/counting_new.h"
#include "plugins/common/support/fan_out_avi.h"
#include "plugins/common/support/temp_folder.h"

extern "C" std::int32_t xImportEntry(std::int32_t selector, premiere::StandardParms* parms,
                                     void* param1, void* param2);

namespace {

using namespace premiere;

TEST(ImporterFanOut, OpenAndInfoWithinTheFilesMeans) {
    plugin_test::TempFolder folder;
    riff_bytes::Bytes bytes;
    const std::u16string path = plugin_test::writeFanOutFile(folder, bytes);

    fake_host::FakeHost host;
    fake_host::ImporterDriver driver(host, xImportEntry);
    ImporterInfoRecord init{};
    ASSERT_EQ(driver.call(imInit, &init, nullptr), imNoErr);
    FileInfoRecord info{};
    AsyncCreationRecord async{};
    const std::uint64_t budget = 16 * bytes.size() + 65536;
    {
        plugin_test::AllocationCount count;
        ASSERT_EQ(driver.open(path, 0), imNoErr);
        ASSERT_EQ(driver.getInfo(0, info), imNoErr);
        EXPECT_LE(count.bytes(), budget) << "open of a file of " << bytes.size() << " bytes";
    }
    {
        plugin_test::AllocationCount count;
        ASSERT_EQ(driver.createAsync(async), imNoErr);
        EXPECT_LE(count.bytes(), budget) << "asynchronous open of a file of " << bytes.size() << " bytes";
    }
    EXPECT_EQ(+info.duration, static_cast<std::int32_t>(plugin_test::FanOut().idx1Entries));  // at 25 / 1
    EXPECT_EQ(fake_host::AsyncDriver(async.entry, async.asyncImporter).close(), aiNoError);
    EXPECT_EQ(driver.close(), imNoErr);
    EXPECT_EQ(driver.call(imShutdown, nullptr, nullptr), imNoErr);
}

}  // namespace
