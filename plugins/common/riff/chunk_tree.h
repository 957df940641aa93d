#pragma once
// Reads the chunk headers of a RIFF file into a tree without reading
// payloads.

#include <cstdint>
#include <set>
#include <vector>

#include "fileio/file.h"
#include "riff/riff_chunk.h"

// Lists nested deeper than this are kept but not walked: a crafted file could
// otherwise nest lists until the stack runs out. AVI files nest three deep.
constexpr int kMaxChunkTreeDepth = 32;

// Walks `length` bytes of chunks from the file's current position, appending
// one record per chunk to `children`. Lists whose type is in `descend` (every
// list when `descend` is empty) are walked recursively, each only within its
// own extent and its parent's. At a chunk whose id is in `stop` the walk of
// that level ends, the chunk itself kept.
//
// Returns false, keeping every chunk read so far, when the file ends inside a
// header or cannot be read or positioned, when a list is too small for its
// type, reaches past its parent or nests deeper than kMaxChunkTreeDepth.
// Never throws.
bool readChunkTree(std::vector<RiffChunk>& children, fileio::File& file, std::uint64_t length,
                   const std::set<std::uint32_t>& descend, const std::set<std::uint32_t>& stop);
