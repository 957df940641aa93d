/*
 * These tests check readChunkTree. The raw byte builders below write chunk headers directly, so
 * sizes can be wrong on purpose. The walk helpers run the reader over an in-memory file,
 * optionally through a fault-injecting file. The tests check positions and sizes, which lists are
 * descended, where reading stops, and what is kept when the input is truncated, lies about sizes
 * or nests too deep. The result is false on any such problem, but every chunk read before it stays
 * in the tree.
 */
#include "riff/chunk_tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/common/support/file_doubles.h"

namespace {

using plugin_test::Fault;
using plugin_test::FaultFile;
using plugin_test::FaultOp;
using plugin_test::MemoryFile;
using riff::makeFourcc;
using Bytes = std::vector<std::uint8_t>;

// Raw chunk bytes, built without the writer so that sizes can lie.
void put32(Bytes& out, std::uint32_t value) {
    // Little-endian, lowest byte first.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putCode(Bytes& out, const char (&code)[5]) {
    put32(out, makeFourcc(code));
}

// The size field holds the payload length. An odd payload gets one pad byte that the size does not
// count.
Bytes leaf(const char (&code)[5], const std::string& payload) {
    Bytes out;
    putCode(out, code);
    put32(out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() & 1) out.push_back(0);
    return out;
}

// The size covers the list type plus the children. sizeDelta makes it claim more or fewer bytes
// than it holds.
Bytes list(const char (&code)[5], const char (&type)[5], const Bytes& children,
           std::int64_t sizeDelta = 0) {
    Bytes out;
    putCode(out, code);
    put32(out, static_cast<std::uint32_t>(4 + children.size() + sizeDelta));
    putCode(out, type);
    out.insert(out.end(), children.begin(), children.end());
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct Walk {
    bool ok;
    std::vector<RiffChunk> tree;
};

// An empty descend set means every list is descended, as the first test shows.
Walk walk(fileio::File& file, std::uint64_t length, const std::set<std::uint32_t>& descend = {},
          const std::set<std::uint32_t>& stop = {}) {
    Walk result;
    result.ok = readChunkTree(result.tree, file, length, descend, stop);
    return result;
}

Walk walk(const Bytes& bytes, const std::set<std::uint32_t>& descend = {},
          const std::set<std::uint32_t>& stop = {}) {
    MemoryFile file(bytes);
    return walk(file, bytes.size(), descend, stop);
}

// The layout is RIFF at 0, hdrl at 12, avih at 24, "odd " at 36 (3 bytes plus a pad), movi at 48,
// 00dc at 60, and tail at 74, for 82 bytes in all.
const Bytes kSample = join({
    list("RIFF", "AVI ",
         join({list("LIST", "hdrl", join({leaf("avih", "abcd"), leaf("odd ", "xyz")})),
               list("LIST", "movi", leaf("00dc", "frame"))})),
    leaf("tail", ""),
});

TEST(ChunkTree, ReadsHeadersPositionsAndNesting) {
    const Walk got = walk(kSample);
    ASSERT_TRUE(got.ok);
    ASSERT_EQ(got.tree.size(), 2u);
    const RiffChunk& riffChunk = got.tree[0];
    // For a list, id() is its list type.
    EXPECT_EQ(riffChunk.id(), makeFourcc("AVI "));
    // The RIFF size is 82 - 16 = 66: the type plus hdrl (36) and movi (26).
    EXPECT_EQ(riffChunk.size, kSample.size() - 16);
    ASSERT_EQ(riffChunk.children.size(), 2u);
    const RiffChunk& hdrl = riffChunk.children[0];
    EXPECT_EQ(hdrl.position, 12);
    ASSERT_EQ(hdrl.children.size(), 2u);
    EXPECT_EQ(hdrl.children[1].fourcc, makeFourcc("odd "));
    // The size is the unpadded 3, while movi still starts after the pad byte, at 48.
    EXPECT_EQ(hdrl.children[1].size, 3u);
    EXPECT_EQ(hdrl.children[1].position, 36);
    EXPECT_EQ(hdrl.children[1].listType, 0u);
    const RiffChunk& movi = riffChunk.children[1];
    EXPECT_EQ(movi.position, 48);
    EXPECT_EQ(movi.children.at(0).size, 5u);
    EXPECT_EQ(got.tree[1].position, 74);
    EXPECT_EQ(got.tree[1].size, 0u);
}

TEST(ChunkTree, DescendAndStopSets) {
    // A non-empty descend set opens only lists whose type is in it, so movi is kept without
    // children.
    const Walk headers = walk(kSample, {makeFourcc("AVI "), makeFourcc("hdrl")});
    ASSERT_TRUE(headers.ok);
    EXPECT_EQ(headers.tree[0].children[0].children.size(), 2u);
    EXPECT_TRUE(headers.tree[0].children[1].children.empty());  // 'movi' skipped

    // Reading stops after a chunk whose id is in the stop set. The chunk keeps its children, and
    // tail is never read.
    const Walk stopped = walk(kSample, {makeFourcc("AVI ")}, {makeFourcc("AVI ")});
    ASSERT_TRUE(stopped.ok);
    ASSERT_EQ(stopped.tree.size(), 1u);  // kept, nothing after it read
    EXPECT_EQ(stopped.tree[0].children.size(), 2u);
}

TEST(ChunkTree, TruncatedFileKeepsTheCompleteChunks) {
    // The cuts fall inside tail's header (79), inside the "odd " payload (40) and inside movi's
    // header (58). The claimed length stays 82. The RIFF chunk is kept even when the cut falls
    // inside it.
    for (const std::size_t cut : {kSample.size() - 3, std::size_t{40}, std::size_t{58}}) {
        SCOPED_TRACE(cut);
        const Bytes truncated(kSample.begin(), kSample.begin() + cut);
        MemoryFile file(truncated);
        const Walk got = walk(file, kSample.size());
        EXPECT_FALSE(got.ok);
        ASSERT_EQ(got.tree.size(), 1u);
    }
    const Bytes cutInTail(kSample.begin(), kSample.end() - 3);
    const Walk got = walk(cutInTail);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.tree[0].children[1].children.size(), 1u);  // everything before the cut
}

TEST(ChunkTree, FailedSeekIsFalse) {
    MemoryFile memory(kSample);
    FaultFile file(memory);
    file.inject(Fault{FaultOp::seek, 2});  // past 'odd ', the second chunk of 'hdrl'
    const Walk got = walk(file, kSample.size());
    EXPECT_FALSE(got.ok);
    ASSERT_EQ(got.tree.at(0).children.size(), 1u);
    EXPECT_EQ(got.tree[0].children[0].children.size(), 2u);
}

TEST(ChunkTree, ListTooSmallForItsTypeIsNotDescended) {
    // 'LIST' of size 2: without the check its size - 4 wraps and the
    // siblings are read as its children.
    Bytes tiny;
    putCode(tiny, "LIST");
    // Sizes: tiny takes 10 bytes and sib1 takes 12, so sib2 starts at 22.
    put32(tiny, 2);
    tiny.insert(tiny.end(), {'a', 'b'});
    const Bytes bytes = join({tiny, leaf("sib1", "1234"), leaf("sib2", "")});
    const Walk got = walk(bytes);
    EXPECT_FALSE(got.ok);
    ASSERT_EQ(got.tree.size(), 3u);
    EXPECT_EQ(got.tree[0].size, 2u);
    EXPECT_EQ(got.tree[0].listType, 0u);
    EXPECT_TRUE(got.tree[0].children.empty());
    EXPECT_EQ(got.tree[1].fourcc, makeFourcc("sib1"));
    EXPECT_EQ(got.tree[2].position, 22);
}

TEST(ChunkTree, ChildListIsWalkedOnlyWithinItsParent) {
    // 'innr' claims 100 bytes more than 'outr' holds; the chunk after
    // 'outr' must not become its grandchild.
    const Bytes inner = list("LIST", "innr", leaf("kid1", "ab"), 100);
    const Bytes bytes = join({list("LIST", "outr", inner), leaf("next", "cd")});
    const Walk got = walk(bytes);
    EXPECT_FALSE(got.ok);
    ASSERT_EQ(got.tree.size(), 2u);
    const RiffChunk& innr = got.tree[0].children.at(0);
    EXPECT_EQ(innr.listType, makeFourcc("innr"));
    ASSERT_EQ(innr.children.size(), 1u);
    EXPECT_EQ(innr.children[0].fourcc, makeFourcc("kid1"));
    EXPECT_EQ(got.tree[1].fourcc, makeFourcc("next"));
}

// Wraps "core" in the given number of LIST levels, so the depth is lists + 1.
Bytes nested(int lists) {
    Bytes bytes = leaf("core", "");
    for (int i = 0; i < lists; ++i)
        bytes = list("LIST", "deep", bytes);
    return bytes;
}

int depthOf(const std::vector<RiffChunk>& tree) {
    return tree.empty() ? 0 : 1 + depthOf(tree[0].children);
}

TEST(ChunkTree, NestingIsBounded) {
    const Walk allowed = walk(nested(kMaxChunkTreeDepth));
    EXPECT_TRUE(allowed.ok);
    EXPECT_EQ(depthOf(allowed.tree), kMaxChunkTreeDepth + 1);  // the lists and 'core'

    const Walk tooDeep = walk(nested(kMaxChunkTreeDepth + 8));
    EXPECT_FALSE(tooDeep.ok);
    // The deep tree is cut at the allowed depth, not dropped.
    EXPECT_EQ(depthOf(tooDeep.tree), kMaxChunkTreeDepth + 1);
}

}  // namespace
