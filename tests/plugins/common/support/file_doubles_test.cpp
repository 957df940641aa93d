/*
 * Checks FaultFile's offset faults, one-shot and sticky, and its call counts for each op, then
 * DiscardingSparseFile's mix of kept writes, dropped writes and writeAt patches.
 */
#include "plugins/common/support/file_doubles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using plugin_test::DiscardingSparseFile;
using plugin_test::Fault;
using plugin_test::FaultFile;
using plugin_test::FaultOp;
using plugin_test::MemoryFile;

TEST(FileDoubles, FaultAtAByteOffsetMovesTheBytesBeforeIt) {
    MemoryFile memory;
    FaultFile file(memory);
    // nthCall is 0, so this write fault is chosen by byte offset 10.
    file.inject(Fault{FaultOp::write, 0, 10});
    EXPECT_EQ(file.write("0123456", 7), 7u);
    // The write starts at 7, so only bytes 7 to 9 move.
    EXPECT_EQ(file.write("789abc", 6), 3u);  // reaches byte 10: short
    EXPECT_EQ(file.write("x", 1), 1u);       // fired once
    EXPECT_TRUE(file.fired());
    // Sticky seek fault at 100: 99 passes, and 100 and everything beyond fail.
    file.inject(Fault{FaultOp::seek, 0, 100, 0, true});
    EXPECT_TRUE(file.seek(99));
    EXPECT_FALSE(file.seek(100));
    EXPECT_FALSE(file.seek(200));
    // The counts include calls that were cut short or failed.
    EXPECT_EQ(file.calls(FaultOp::write), 3u);
    EXPECT_EQ(file.calls(FaultOp::seek), 3u);
}

TEST(FileDoubles, DiscardingSparseFileKeepsSmallWritesAndPatches) {
    DiscardingSparseFile file(4);
    EXPECT_EQ(file.write("head", 4), 4u);
    const std::vector<char> large(100, 'L');
    EXPECT_EQ(file.write(large.data(), large.size()), 100u);
    EXPECT_EQ(file.writeAt("PP", 2, 50), 2u);
    EXPECT_EQ(file.write("tail", 4), 4u);
    // The size is 4 + 100 + 4. writeAt does not move the position.
    EXPECT_EQ(file.size(), 108);
    EXPECT_EQ(file.tell(), 108);
    const std::vector<std::uint8_t> bytes = file.bytesAt(2, 106);
    // Index i holds file offset i + 2: "ad" is kept, then the zeros of the dropped write.
    // bytes[48] is offset 50, the patch, and bytes[47] is offset 49.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("ad\0\0", 4));
    EXPECT_EQ(bytes[48], 'P');
    EXPECT_EQ(bytes[47], 0);
    EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "tail");
    EXPECT_EQ(file.writeAt("x", 1, -1), 0u);
}

}  // namespace
