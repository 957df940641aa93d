// Fuzz target: arbitrary bytes as a RIFF file for the plug-ins' chunk-tree
// reader, walked once with every list descended and once as the AVI reader
// walks (header lists only, stopping after the first 'RIFF'). Any memory
// error, or a tree with a child outside its parent's extent or nested past
// the depth bound, is a finding.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fileio/file.h"
#include "riff/chunk_tree.h"

namespace {

// The input as a read-only file.
class InputFile : public fileio::File {
public:
    InputFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool open(const char*, std::uint32_t) override { return true; }
    void close() override {}
    std::int64_t size() override { return static_cast<std::int64_t>(size_); }
    std::int64_t tell() override { return position_; }
    bool seek(std::int64_t position) override {
        if (position < 0) return false;
        position_ = position;
        return true;
    }
    std::uint64_t read(void* buffer, std::uint64_t count) override {
        if (static_cast<std::uint64_t>(position_) >= size_) return 0;
        const std::uint64_t left = size_ - static_cast<std::uint64_t>(position_);
        const std::uint64_t got = count < left ? count : left;
        std::memcpy(buffer, data_ + position_, got);
        position_ += static_cast<std::int64_t>(got);
        return got;
    }
    std::uint64_t write(const void*, std::uint64_t) override { return 0; }

private:
    const uint8_t* data_;
    size_t size_;
    std::int64_t position_ = 0;
};

void checkTree(const std::vector<RiffChunk>& children, std::int64_t begin, std::int64_t end,
               int depth) {
    if (depth > kMaxChunkTreeDepth + 1) std::abort();
    for (const RiffChunk& chunk : children) {
        if (chunk.position < begin || chunk.position >= end) std::abort();
        if (chunk.children.empty()) continue;
        if (!chunk.isList() || chunk.size < 4) std::abort();
        checkTree(chunk.children, chunk.position + 12, chunk.position + 8 + chunk.size, depth + 1);
    }
}

void walk(const uint8_t* data, size_t size, const std::set<std::uint32_t>& descend,
          const std::set<std::uint32_t>& stop) {
    InputFile file(data, size);
    std::vector<RiffChunk> tree;
    readChunkTree(tree, file, size, descend, stop);
    checkTree(tree, 0, static_cast<std::int64_t>(size), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    walk(data, size, {}, {});
    const std::uint32_t avi = riff::makeFourcc("AVI ");
    walk(data, size,
         {avi, riff::makeFourcc("hdrl"), riff::makeFourcc("strl"), riff::makeFourcc("odml")},
         {avi});
    return 0;
}
