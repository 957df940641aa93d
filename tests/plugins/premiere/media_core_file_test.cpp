// The exporter's output file over the fake host's Export File Suite.

#include <gtest/gtest.h>

#include "exporter/media_core_file.h"
#include "fake_host/fake_host.h"
#include "support/suite_holder.h"

namespace {

using fake_host::FakeHost;

// The constructor opens the fake export file object through the suite before each test. host_ is
// declared before suite_, so it exists when suite_ takes its basic suite.
class MediaCoreFileTest : public ::testing::Test {
protected:
    MediaCoreFileTest() : suite_(host_.basicSuite()) {
        suite_.get()->open(FakeHost::kExportFileObject);
    }

    FakeHost host_;
    premiere::HostSuite<premiere::ExportFileSuite> suite_;
};

TEST_F(MediaCoreFileTest, WritesSeeksAndKeepsThePosition) {
    // Trace: "abcdef" leaves the position at 6. seek(2) moves it to 2. writeAt puts "XY" at offset
    // 4 and leaves the position at 2. "z" then lands at 2, giving "abzdXY".
    fileio::MediaCoreFile file(suite_.get(), FakeHost::kExportFileObject, true);
    EXPECT_EQ(file.write("abcdef", 6), 6u);
    EXPECT_TRUE(file.seek(2));
    EXPECT_EQ(file.size(), 6);
    EXPECT_EQ(file.tell(), 2);
    EXPECT_EQ(file.writeAt("XY", 2, 4), 2u);
    EXPECT_EQ(file.tell(), 2);
    EXPECT_EQ(file.write("z", 1), 1u);
    EXPECT_EQ(std::string(host_.exportFile().bytes.data(), 6), "abzdXY");

    char buffer[4];
    // The file only writes: read returns 0 and open refuses a path. A negative seek is refused
    // too.
    EXPECT_EQ(file.read(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(file.open("x.avi", fileio::kOpenWrite));
    EXPECT_FALSE(file.seek(-1));
}

TEST_F(MediaCoreFileTest, FailingSeeksGiveZero) {
    fileio::MediaCoreFile file(suite_.get(), FakeHost::kExportFileObject, true);
    file.write("abcdef", 6);
    // Once the host's seeks fail, position and size report 0, and writeAt writes nothing.
    host_.setExportFileSeekFailing(true);
    EXPECT_EQ(file.tell(), 0);
    EXPECT_EQ(file.size(), 0);
    EXPECT_FALSE(file.seek(1));
    EXPECT_EQ(file.writeAt("X", 1, 0), 0u);
}

TEST_F(MediaCoreFileTest, ClosesTheFileObjectOnce) {
    {
        // Closing twice and then destroying the file closes the host object only once.
        fileio::MediaCoreFile file(suite_.get(), FakeHost::kExportFileObject, true);
        file.close();
        file.close();
    }
    EXPECT_EQ(host_.exportFile().closes, 1);
    { fileio::MediaCoreFile file(suite_.get(), FakeHost::kExportFileObject, true); }
    EXPECT_EQ(host_.exportFile().closes, 2);
    // Not open: nothing to give back.
    { fileio::MediaCoreFile file(suite_.get(), FakeHost::kExportFileObject, false); }
    EXPECT_EQ(host_.exportFile().closes, 2);
}

}  // namespace
