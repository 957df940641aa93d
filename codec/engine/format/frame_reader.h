// The reader side of the compressed frame: every check that decides whether
// a frame's bytes may be decoded into the stream's planes, made before any
// sample is written. A frame comes from a file, so nothing in it is trusted.
//
//   D = 0, or the copy's `length` when the frame begins with "TRVN"
//   0      L    copy of the stream header (optional)
//   D      4    first block offset (not read)
//   D+4    4N   offset of block k, counted from D
//   entropy mode 2 only:
//   D+4+4N 1    M, the number of coders
//          N    coder index of block k (< M)
//          ...  M code-length tables, run-length coded, back to back
//   D+off  1    block flags (bit 0: payload stored raw)
//          1    block predictor
//          ...  payload up to the next block's start (the last: frame end)
//
// All positions are computed in 64 bits, so no offset, count or header
// length can wrap around.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine_records.h"
#include "engine/format/stream_header.h"

namespace frame_reader {

// The engine's internal results of a decompression.
enum Result : int32_t {
    kOk = 0,
    kPlanesMismatch = -1,  // the caller's planes do not fit the stream
    kStreamMismatch = -2,  // the frame's header copy names another stream
    kCorrupt = -3,         // the frame cannot be decoded
    kOutOfMemory = -4,     // the engine could not have the memory it needed
};

constexpr uint8_t kBlockRaw = 1;  // block flags bit 0

// Where a frame's data part begins, after comparing its header copy (if any)
// with the stream header. kCorrupt for a frame of 3 bytes or fewer, a copy
// shorter than 32 bytes or one whose `length` passes the frame's end;
// kStreamMismatch for a copy that differs in version (above 7), format,
// code-length limit, normalised colour space, range, interlacing, width,
// height, slice height or entropy mode.
Result LocateDataPart(const uint8_t* frame, uint64_t size, const StreamHeader& stream,
                      uint64_t* dataStart);

// What a frame's coder section held.
struct CoderTables {
    int32_t count = 0;  // M; 0 when the stream has no per-frame tables
    // M x symbols lengths, coder 0 first. Keeps its capacity between frames.
    std::vector<int32_t> lengths;
};

// Reads the offset table and, in streams of entropy mode 2, the coder
// section of a frame whose data part begins at `dataStart`, and checks every
// non-empty block (rows x width > 0): it must start at or after the data
// part, hold its two prefix bytes, end within the frame (a block ends where
// the next one starts, the last at the frame's end) and, when raw, hold
// rows x width payload bytes. Coder indices must be below M, and every table
// must end within the frame (a run that passes the last symbol is cut).
//
// On kOk every block has `compressedData`, `compressedSize`, `flags`,
// `predictor` and, with a coder section, `coder` set; empty blocks get a
// null `compressedData` and are never read. On failure the blocks and the
// tables may be partly written.
Result ReadBlocks(const uint8_t* frame, uint64_t size, uint64_t dataStart, int entropyMode,
                  int symbolsPerTable, std::vector<BlockState>& blocks, CoderTables& tables);

// A block that holds samples: empty blocks are neither read nor decoded.
inline bool HasSamples(const BlockState& block) {
    return block.rows > 0 && block.width > 0;
}

}  // namespace frame_reader
