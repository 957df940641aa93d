#include "riff/chunk_tree.h"

#include <cstring>
#include <exception>

namespace {

class TreeWalk {
public:
    TreeWalk(fileio::File& file, const std::set<std::uint32_t>& descend,
             const std::set<std::uint32_t>& stop)
        : file_(file), descend_(descend), stop_(stop) {}

    // Throws for a header that cannot be read and a position that cannot be
    // reached; returns false for a malformed list.
    bool walk(std::vector<RiffChunk>& children, std::uint64_t length, int depth) {
        bool ok = true;
        std::uint64_t walked = 0;
        while (walked < length) {
            const std::int64_t position = file_.tell();
            unsigned char header[8];
            file_.readChecked(header, 8);
            RiffChunk chunk;
            std::memcpy(&chunk.fourcc, header, 4);
            std::memcpy(&chunk.size, header + 4, 4);
            chunk.position = position;
            // A list too small for its type has no children; the four bytes
            // after its header belong to whatever follows.
            const bool hasListType = chunk.isList() && chunk.size >= 4;
            if (chunk.isList() && !hasListType) ok = false;
            if (hasListType) file_.readChecked(&chunk.listType, 4);
            children.push_back(std::move(chunk));
            RiffChunk& added = children.back();

            const std::uint64_t extent = 8 + std::uint64_t{added.size} + (added.size & 1);
            if (hasListType && (descend_.empty() || descend_.count(added.listType))) {
                // The list's children lie within both its own extent and
                // what is left of its parent.
                const std::uint64_t room = length - walked;
                std::uint64_t childLength = added.size - 4;
                if (12 + childLength > room) {
                    ok = false;
                    childLength = room > 12 ? room - 12 : 0;
                }
                if (depth >= kMaxChunkTreeDepth) {
                    ok = false;
                } else {
                    ok = walk(added.children, childLength, depth + 1) && ok;
                }
            }
            if (stop_.count(added.id())) break;
            const std::uint64_t next = static_cast<std::uint64_t>(position) + extent;
            file_.seekChecked(static_cast<std::int64_t>(next));
            walked += extent;
        }
        return ok;
    }

private:
    fileio::File& file_;
    const std::set<std::uint32_t>& descend_;
    const std::set<std::uint32_t>& stop_;
};

}  // namespace

bool readChunkTree(std::vector<RiffChunk>& children, fileio::File& file, std::uint64_t length,
                   const std::set<std::uint32_t>& descend, const std::set<std::uint32_t>& stop) {
    try {
        return TreeWalk(file, descend, stop).walk(children, length, 0);
    } catch (const std::exception&) {
        return false;
    }
}
