// The interface's own operations, on a file whose seeks fail on demand.

#include "fileio/file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fileio/file_errors.h"
#include "plugins/common/support/file_doubles.h"

namespace {

using plugin_test::Fault;
using plugin_test::FaultFile;
using plugin_test::FaultOp;
using plugin_test::MemoryFile;

// A memory file that keeps the interface's writeAt and fails its n-th seek.
class SeekFailingFile : public MemoryFile {
public:
    explicit SeekFailingFile(int failingSeek) : failingSeek_(failingSeek) {}
    bool seek(std::int64_t position) override {
        return ++seeks_ != failingSeek_ && MemoryFile::seek(position);
    }

private:
    int failingSeek_;
    int seeks_ = 0;
};

TEST(File, WriteAtRestoresThePositionOrReportsNothingWritten) {
    struct Case {
        const char* name;
        int failingSeek;  // 1: the seek to the position, 2: the seek back
        std::uint64_t result;
        const char* contents;
    };
    const Case cases[] = {
        {"no failure", 0, 2, "abXYef"},
        {"position unreachable", 1, 0, "abcdef"},
        // The bytes went out, but every later write would land in the wrong
        // place: the caller must hear of the failure.
        {"seek back fails", 2, 0, "abXYef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeekFailingFile file(c.failingSeek);
        file.bytes().assign({'a', 'b', 'c', 'd', 'e', 'f'});
        EXPECT_EQ(file.writeAt("XY", 2, 2), c.result);
        EXPECT_EQ(std::string(file.bytes().begin(), file.bytes().end()), c.contents);
        if (c.failingSeek == 0) {
            EXPECT_EQ(file.tell(), 0);
        }
    }
}

TEST(File, CheckedReadAndSeekThrowTheirErrors) {
    MemoryFile memory;
    memory.bytes().assign(10, 7);
    FaultFile file(memory);
    file.inject(Fault{FaultOp::read, 2, -1, 3});
    char buffer[8];
    file.readChecked(buffer, 4);
    try {
        file.readChecked(buffer, 4);
        ADD_FAILURE() << "no error";
    } catch (const fileio::ReadError& error) {
        EXPECT_EQ(error.size, 4u);
        EXPECT_EQ(error.read, 3u);
    }
    file.seekChecked(3);
    EXPECT_THROW(file.seekChecked(-5), fileio::SeekError);
}

}  // namespace
