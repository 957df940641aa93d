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
using riff_bytes::put;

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

// A super index of `entries` entries, every one naming the same standard
// index of 4000 entries.
inline Bytes oneIndexNamedOften(std::uint32_t entries) {
    constexpr std::uint32_t kIxEntries = 4000;
    const std::uint32_t ixBytes = 32 + 8 * kIxEntries;
    auto header = [&](std::uint64_t ixAt) {
        Bytes indx;
        put(indx, AviSuperIndexHeader{4, 0, 0, entries, riff::makeFourcc("00dc"), {}});
        for (std::uint32_t i = 0; i < entries; ++i) put(indx, AviSuperIndexEntry{ixAt, ixBytes, 1});
        return strl(join({leaf("strh", videoStrh()), leaf("strf", Bytes(40, 0)), leaf("indx", indx)}));
    };
    const std::uint64_t moviAt = handMadeAvi(header(0)).size();
    Bytes ix;
    put(ix, AviStdIndexHeader{2, 0, 1, kIxEntries, riff::makeFourcc("00dc"), moviAt, 0});
    for (std::uint32_t i = 0; i < kIxEntries; ++i) put(ix, AviStdIndexEntry{12, 4});
    return handMadeAvi(header(moviAt + 12), list("LIST", "movi", leaf("ix00", ix)));
}

inline Bytes deeplyNested(int depth) {
    Bytes inner;
    for (int i = 0; i < depth; ++i) inner = list("LIST", "hdrl", inner);
    return list("RIFF", "AVI ", inner);
}

// A file laid out as GStreamer's avimux writes it: 'JUNK' where 'indx' would
// be and 'idx1' offsets counted from the start of the file.
inline Bytes absoluteIdx1File(bool absolute, std::uint32_t firstOffsetDelta = 0) {
    const Bytes hdrlChildren = strl(join({leaf("strh", videoStrh()), leaf("strf", Bytes(40, 0)), leaf("JUNK", Bytes(256, 0))}));
    const Bytes header = handMadeAvi(hdrlChildren);  // to learn where 'movi' lands
    const std::uint32_t moviAt = static_cast<std::uint32_t>(header.size());
    const Bytes movi = list("LIST", "movi", join({leaf("00dc", Bytes(10, 1)), leaf("00dc", Bytes(5, 2))}));
    const std::uint32_t base = absolute ? 0 : moviAt + 8;
    const std::uint32_t first = moviAt + 12 - base + firstOffsetDelta;
    const Bytes idx1 = leaf("idx1", join({indexEntry("00dc", 0x10, first, 10),
                                          indexEntry("00dc", 0, first + 18, 5)}));
    return handMadeAvi(hdrlChildren, join({movi, idx1}));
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
