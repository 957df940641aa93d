// Interleaved decoding of independent Huffman bit streams.
//
// A single stream's decoder is bound by the latency of one chain of
// dependent steps (look up 12 bits, shift them out, look up again): the core
// idles between them. Every block of a frame is a bit stream of its own, so
// the decoder here runs several of them in one loop, each lane with its own
// bit buffer, position and output, and their chains overlap.
//
// Lanes take the blocks in list order; a lane whose block ends takes the next
// one, so planes of unequal entropy do not leave one lane running alone for
// long. Each lane runs fast steps only while it is at least 16 symbols short
// of its row's end and at least 11 bytes short of its stream's end; the rest
// of each row, the surplus between rows and every bounds-safe load near a
// stream's end go through the single-stream decoder (DecodeSymbols), so
// every block decodes to exactly the bytes, and is found corrupt exactly
// when, the single-stream decoder would. A lane that makes no progress over
// a run of steps sits on bits that begin no code; the single-stream decoder
// then marks its block corrupt.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/entropy/huff_coder.h"

// One block for the group decoder: its coded stream and the rows its symbols
// go to. Rows are decoded in order through one reader, as the single-stream
// decoder would be called once per row; a block whose rows are contiguous is
// best given as one row of all its symbols.
struct BlockDecode {
    const HuffCoder8* coder = nullptr;  // built for decoding (else the block is corrupt)
    const uint8_t* stream = nullptr;    // the coded payload
    size_t streamSize = 0;
    uint8_t* firstRow = nullptr;
    intptr_t pitch = 0;     // bytes from one row to the next
    uint32_t rowBytes = 0;  // symbols per row, >= 1
    uint32_t rowCount = 0;  // >= 1
    bool corrupt = false;   // out: decoding stopped at the first row found corrupt
};

// Called once per block as soon as its last row is decoded (or it is found
// corrupt), while its rows are still in the cache.
using BlockDoneCallback = void (*)(void* context, BlockDecode& block);

// Decodes `count` blocks with `Lanes` streams in flight (instances for 1 to
// 4). The blocks' rows must not overlap each other; the decoder writes
// nothing outside them and reads nothing outside the streams.
template <int Lanes>
void DecodeBlockGroup(BlockDecode* blocks, size_t count, BlockDoneCallback done = nullptr,
                      void* context = nullptr);

// The group size the engine uses. Three lanes keep their state in registers
// on x86-64 and four spill some of it, but a fourth lane still pays on the
// groups of several slices the engine forms (measured with bench_decompress
// on one thread).
constexpr int kDecodeLanes = 4;
