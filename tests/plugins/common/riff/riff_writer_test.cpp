/*
 * These tests check RiffWriter and RiffChunkScope over an in-memory file, through a file that
 * counts calls and injects failures. beginChunk writes a header with an announced size and write
 * counts payload bytes. endChunk pads odd payloads and patches the size with writeAt only when the
 * count differs from the announcement, then restores the position. A chunk is popped even when
 * closing it fails, and bytes that went out stay counted in its parents.
 */
#include "riff/riff_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/file_errors.h"
#include "plugins/common/support/file_doubles.h"

namespace {

using plugin_test::Fault;
using plugin_test::FaultFile;
using plugin_test::FaultOp;
using plugin_test::MemoryFile;
using riff::makeFourcc;

// Reads in host byte order, which matches the file's little-endian sizes on a little-endian host.
std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

std::string textAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t n) {
    return std::string(bytes.begin() + offset, bytes.begin() + offset + n);
}

TEST(Fourcc, ToString) {
    EXPECT_EQ(fourccToString(makeFourcc("00dc")), "00dc");
    // Printable bytes appear as characters and others as decimal in brackets. The lowest byte
    // comes first: 01, 41, 42, 43 gives "[1]ABC".
    EXPECT_EQ(fourccToString(0x43424101), "[1]ABC");
    EXPECT_EQ(fourccToString(1), "[1][0][0][0]");
    // A space counts as printable, but 127 does not.
    EXPECT_EQ(fourccToString(0x7F20FF7E), "~[255] [127]");
}

TEST(RiffWriter, PatchesListsPadsOddPayloads) {
    MemoryFile memory;
    FaultFile file(memory);  // counts the calls
    RiffWriter writer(file);
    writer.beginChunk(riff::kRiff, 4, true, makeFourcc("TEST"));
    writer.beginChunk(makeFourcc("exct"), 4);
    writer.write("abcd", 4);
    const RiffChunk exact = writer.endChunk();
    EXPECT_EQ(file.calls(FaultOp::writeAt), 0u);  // announced right: never patched
    writer.beginChunk(riff::kList, 4, true, makeFourcc("odds"));
    writer.beginChunk(makeFourcc("odd "), 3);
    writer.write("xyz", 3);
    const RiffChunk odd = writer.endChunk();
    const RiffChunk list = writer.endChunk();
    const RiffChunk riffChunk = writer.endChunk();

    EXPECT_EQ(exact.size, 4u);
    EXPECT_EQ(exact.position, 12);
    EXPECT_EQ(odd.size, 3u);
    // The odds list holds its type (4), the "odd " header (8), the payload (3) and the pad (1),
    // for 16.
    EXPECT_EQ(list.size, 4u + 12u);  // type + header + 3 bytes + pad
    EXPECT_EQ(list.id(), makeFourcc("odds"));
    // The RIFF size is the type (4), exct (8 + 4) and odds with its header (8 + 16), for 40.
    EXPECT_EQ(riffChunk.size, 4u + 12u + 24u);
    const std::vector<std::uint8_t>& bytes = memory.bytes();
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(textAt(bytes, 0, 4), "RIFF");
    EXPECT_EQ(u32At(bytes, 4), 40u);
    EXPECT_EQ(textAt(bytes, 8, 4), "TEST");
    EXPECT_EQ(u32At(bytes, 28), 16u);  // 'LIST' 'odds'
    EXPECT_EQ(u32At(bytes, 40), 3u);   // 'odd ' keeps its own size
    EXPECT_EQ(textAt(bytes, 44, 4), std::string("xyz\0", 4));
    // The patches leave the position at the end of the data.
    EXPECT_EQ(memory.tell(), 48);

    // endChunk with nothing open returns an empty, all-zero chunk.
    const RiffChunk none = writer.endChunk();
    EXPECT_EQ(none.fourcc, 0u);
    EXPECT_EQ(none.size, 0u);
    EXPECT_EQ(none.listType, 0u);
    EXPECT_EQ(none.position, 0);
    EXPECT_TRUE(none.children.empty());
}

TEST(RiffWriter, FailedPatchNamesTheChunk) {
    struct Case {
        bool isList;
        std::uint32_t code;
        const char* message;
    };
    const Case cases[] = {
        {false, makeFourcc("strf"), "Failed to close riff chunk: strf"},
        {true, makeFourcc("hdrl"), "Failed to close riff chunk: hdrl"},
    };
    for (const Case& c : cases) {
        MemoryFile memory;
        FaultFile file(memory);
        // The child announces 0 bytes (4 for a list) but gets 8 more, so closing needs a patch,
        // and that first writeAt fails.
        file.inject(Fault{FaultOp::writeAt, 1});
        RiffWriter writer(file);
        writer.beginChunk(riff::kList, 4, true, makeFourcc("strl"));
        writer.beginChunk(c.isList ? riff::kList : c.code, c.isList ? 4 : 0, c.isList, c.code);
        writer.write("12345678", 8);
        try {
            writer.endChunk();
            ADD_FAILURE() << "no error";
        } catch (const fileio::Error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        // Popped all the same; the parent counts it and closes cleanly.
        ASSERT_NE(writer.top(), nullptr);
        EXPECT_EQ(writer.top()->listType, makeFourcc("strl"));
        // The parent counts its type, the child's header (12 for a list, 8 otherwise) and the 8
        // payload bytes.
        EXPECT_EQ(writer.endChunk().size, 4u + (c.isList ? 12u : 8u) + 8u);
    }
}

TEST(RiffWriter, FailedPadIsAFailedClose) {
    MemoryFile memory;
    FaultFile file(memory);
    // The third write is the pad of the one-byte payload. Its failure also pops the chunk.
    file.inject(Fault{FaultOp::write, 3});  // header, payload, pad
    RiffWriter writer(file);
    writer.beginChunk(makeFourcc("odd "), 1);
    writer.write("x", 1);
    EXPECT_THROW(writer.endChunk(), fileio::Error);
    EXPECT_EQ(writer.top(), nullptr);
}

TEST(RiffWriter, ShortWrites) {
    MemoryFile memory;
    FaultFile file(memory);
    file.inject(Fault{FaultOp::write, 2, -1, 5});  // the list header gets 5 bytes out
    file.inject(Fault{FaultOp::write, 4, -1, 2});  // the payload 2 of 6
    RiffWriter writer(file);
    writer.beginChunk(riff::kRiff, 4, true, makeFourcc("AVI "));
    try {
        writer.beginChunk(riff::kList, 4, true, makeFourcc("hdrl"));
        ADD_FAILURE() << "no error";
    } catch (const fileio::WriteError& error) {
        EXPECT_EQ(error.size, 12u);
        EXPECT_EQ(error.written, 5u);
    }
    EXPECT_EQ(writer.top()->listType, makeFourcc("AVI "));  // nothing opened
    // The 5 stray header bytes are cut off, so data starts at 12.
    ASSERT_TRUE(memory.seek(12));
    memory.bytes().resize(12);
    writer.beginChunk(makeFourcc("data"), 6);
    try {
        writer.write("abcdef", 6);
        ADD_FAILURE() << "no error";
    } catch (const fileio::WriteError& error) {
        EXPECT_STREQ(error.what(), "Write error: size: 6, written: 2");
    }
    writer.closeAll();  // the two bytes that got out stay counted
    // data's size field at 16 holds the 2 bytes written, and RIFF's holds 4 + 8 + 2 = 14.
    EXPECT_EQ(u32At(memory.bytes(), 16), 2u);
    EXPECT_EQ(u32At(memory.bytes(), 4), 4u + 8u + 2u);
}

// The scope closes its chunk when left through an exception. After an explicit end() it does
// nothing.
TEST(RiffChunkScope, ClosesOnlyWhenLeftByAnException) {
    MemoryFile memory;
    RiffWriter writer(memory);
    writer.beginChunk(riff::kList, 4, true, makeFourcc("outr"));
    try {
        writer.beginChunk(riff::kList, 4, true, makeFourcc("innr"));
        RiffChunkScope scope(writer);
        writer.write("abc", 3);
        throw std::runtime_error("passing");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(writer.top()->listType, makeFourcc("outr"));
    // innr's size field sits at 16, right after outr's 12-byte header.
    EXPECT_EQ(u32At(memory.bytes(), 16), 4u + 3u);  // inner patched
    {
        writer.beginChunk(makeFourcc("leaf"), 0);
        RiffChunkScope scope(writer);
        EXPECT_EQ(scope.end().fourcc, makeFourcc("leaf"));
    }
    EXPECT_EQ(writer.top()->listType, makeFourcc("outr"));  // not closed twice
}

}  // namespace
