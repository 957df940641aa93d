#pragma once
// One RIFF chunk as found in a file or as written.
//
// A chunk is an 8-byte header (four-character code, 32-bit little-endian
// payload size) followed by the payload and one zero pad byte when the size
// is odd; the size never counts the pad. 'RIFF' and 'LIST' chunks begin
// their payload with a four-character list type and hold further chunks:
//
//   'LIST' <size> 'hdrl' | 'avih' <56> <56 bytes> | 'LIST' <size> 'strl' ...
//          `-- covers the type and every child with its pad

#include <cstdint>
#include <vector>

#include "riff/fourcc.h"

struct RiffChunk {
    std::uint32_t fourcc = 0;
    // Payload bytes; for a list it includes the 4-byte list type.
    std::uint32_t size = 0;
    // List type of a 'RIFF' or 'LIST' chunk, 0 for any other.
    std::uint32_t listType = 0;
    // File offset of the chunk header.
    std::int64_t position = 0;
    // Sub-chunks in file order, filled only by the tree reader and only for
    // lists it descends into.
    std::vector<RiffChunk> children;

    bool isList() const { return fourcc == riff::kList || fourcc == riff::kRiff; }
    // The list type of a list, else the code.
    std::uint32_t id() const { return isList() ? listType : fourcc; }
};
