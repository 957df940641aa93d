// Without the log switch the importer module writes no log: a whole import,
// a failure in the guard and the module's unload create nothing. (With the
// switch, the entry tests read the module's lines back.)

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_host/fake_host.h"
#include "fake_host/importer_host.h"
#include "fake_host/logged_module.h"
#include "importer/importer_files.h"
#include "plugins/common/support/temp_folder.h"

namespace {

using namespace premiere;

TEST(ImporterLogSwitch, OffCreatesNothing) {
    fake_host::LoggedModule module(TERVOLIN_IMPORTER_MODULE, "tervolin_pr_importer",
                                   fake_host::LogSwitch::off);
    plugin_test::TempFolder folder;
    const std::string path = folder.file("clip.avi");
    importer_test::writeVideoFile(path, importer_test::VideoFile{});
    {
        fake_host::FakeHost host;
        fake_host::ImporterDriver driver(host,
                                         module.entry<fake_host::ImportEntry>("xImportEntry"));
        SourceVideoRecord noImporter{};
        EXPECT_EQ(driver.call(imGetSourceVideo, nullptr, &noImporter), imFatal);
        ImporterInfoRecord info{};
        ASSERT_EQ(driver.call(imInit, &info, nullptr), imNoErr);
        ASSERT_EQ(driver.open(std::filesystem::u8path(path).u16string(), 0), imNoErr);
        FileInfoRecord fileInfo{};
        EXPECT_EQ(driver.getInfo(0, fileInfo), imNoErr);
        PPixHandle frame = nullptr;
        EXPECT_EQ(driver.getSourceVideo(0, {{0, 0, pixelFormatCode("bgra")}}, &frame), imNoErr);
        driver.disposeFrame(frame);
        EXPECT_EQ(driver.close(), imNoErr);
        EXPECT_EQ(driver.call(imShutdown, nullptr, nullptr), imNoErr);
    }
    module.unload();
    EXPECT_TRUE(module.logLines().empty());
#ifndef _WIN32
    // The program's own profile: not even the log folder was made.
    EXPECT_TRUE(std::filesystem::is_empty(module.profile()));
#endif
}

}  // namespace
