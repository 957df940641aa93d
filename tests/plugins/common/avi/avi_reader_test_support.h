#pragma once
// What the AVI reader tests share: hand-made AVI files whose every field can
// lie, and a look-up of chunks in the bytes of a written file.

#include <cstdint>
#include <string>
#include <vector>

#include "avi/avi_reader.h"
#include "plugins/common/avi/avi_test_support.h"
#include "plugins/common/support/file_doubles.h"
#include "plugins/common/support/riff_bytes.h"

namespace avi_reader_test {

using riff_bytes::Bytes;
using riff_bytes::bytesOf;
using riff_bytes::join;
using riff_bytes::leaf;
using riff_bytes::list;

inline Bytes videoStrh() {
    AviStreamHeader strh{};
    strh.fccType = avi::kVideo;
    strh.dwLength = 2;
    return bytesOf(strh);
}

inline Bytes strl(const Bytes& children) { return list("LIST", "strl", children); }

// 'RIFF' 'AVI ' with 'hdrl' ('avih' of two streams, then `hdrlChildren`)
// and whatever follows the header list at the top level.
inline Bytes handMadeAvi(const Bytes& hdrlChildren, const Bytes& after = {}) {
    AviMainHeader avih{};
    avih.dwStreams = 2;
    const Bytes hdrl = list("LIST", "hdrl", join({leaf("avih", bytesOf(avih)), hdrlChildren}));
    return list("RIFF", "AVI ", join({hdrl, after}));
}

inline Bytes indexEntry(const char (&id)[5], std::uint32_t flags, std::uint32_t offset,
                        std::uint32_t length) {
    return bytesOf(AviIndexEntry{riff::makeFourcc(id), flags, offset, length});
}

struct Parsed {
    bool ok;
    std::string text;
};

inline Parsed parseBytes(AviReader& reader, const Bytes& bytes, bool headersOnly = false) {
    plugin_test::MemoryFile file(bytes);
    Parsed parsed{reader.parse(file, headersOnly), reader.errorText()};
    return parsed;
}

// The first chunk with the id along a path of ids from the top of a fully
// walked tree, e.g. {"AVI ", "hdrl", "strl", "strf"}; the nth 'strl' with
// index.
inline const RiffChunk* find(const std::vector<RiffChunk>& tree,
                             std::initializer_list<const char*> path, int strlIndex = 0) {
    const std::vector<RiffChunk>* level = &tree;
    const RiffChunk* found = nullptr;
    for (const char* id : path) {
        const std::uint32_t code = std::uint32_t(std::uint8_t(id[0])) |
                                   std::uint32_t(std::uint8_t(id[1])) << 8 |
                                   std::uint32_t(std::uint8_t(id[2])) << 16 |
                                   std::uint32_t(std::uint8_t(id[3])) << 24;
        found = nullptr;
        int skip = code == riff::makeFourcc("strl") ? strlIndex : 0;
        for (const RiffChunk& chunk : *level) {
            if (chunk.id() == code && skip-- == 0) {
                found = &chunk;
                break;
            }
        }
        if (!found) return nullptr;
        level = &found->children;
    }
    return found;
}

}  // namespace avi_reader_test
