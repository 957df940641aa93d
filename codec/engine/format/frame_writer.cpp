// The compressed frame: what every compression call writes.
//
//   +-----------------------+  0
//   | stream header copy    |  L bytes (L = the header's length, 32)
//   +-----------------------+  D = L; positions below count from D
//   | firstBlockOffset  u32 |  equal to blockOffset[0]; readers ignore it
//   | blockOffset[N]    u32 |  block k starts at D + blockOffset[k]
//   +-----------------------+  per-frame tables (entropy mode 2) only:
//   | coder count Q      u8 |    one coder per plane
//   | blockCoder[N]      u8 |    the coder of each block (its plane)
//   | Q code-length tables  |    run-length coded, coder 0 first, no gaps
//   +-----------------------+  D + blockOffset[0]
//   | block 0               |  flags u8 (bit 0: stored raw), predictor u8
//   |   ...                 |  (1 left, 2 gradient, 3 median), payload
//   | block N-1             |
//   +-----------------------+  D + E
//   | zero padding          |  15 bytes, 16 when that makes the size even
//   +-----------------------+
//
// N = planes x slices; blocks run plane by plane and, within a plane, slice
// by slice from the top, contiguous and in index order. A payload is the
// Huffman bit stream of the block's residuals or, stored raw, the residuals
// themselves (rows x width bytes). All words are little-endian.
#include <algorithm>
#include <cstring>

#include "engine/entropy/huff_coder.h"
#include "engine/format/stream_header.h"
#include "engine/profile_timing.h"
#include "engine/tervolin_engine.h"

namespace {

// Below this many bytes of blocks, waking the workers costs more than the
// copy they would share (a copy of this size takes a few microseconds).
constexpr uint32_t kPooledCopyBytes = 64 * 1024;

void PutU32(uint8_t* out, uint32_t value) {
    std::memcpy(out, &value, sizeof value);
}

}  // namespace

int32_t Tervolin::WriteFrame(CompressInfo& info) {
    ScopedTiming timing(profileSections[kProfileCompressFinalize], 0);
    const uint32_t headerLength = info.header->length;
    std::memcpy(info.data, info.headerCopy.bytes.data(), headerLength);
    uint8_t* const d = info.data + headerLength;

    const uint32_t blockCount = static_cast<uint32_t>(blocks.size());
    uint32_t position = 4 + 4 * blockCount;
    if (stream_header::EntropyMode(*info.header) == stream_header::kEntropyFrameTables) {
        d[position++] = static_cast<uint8_t>(coders.size());
        for (const BlockState& block : blocks)
            d[position++] = static_cast<uint8_t>(block.coder);
        for (const auto& coder : coders) {
            const std::vector<int32_t>& lengths = coder->CodeLengths();
            uint8_t table[256];
            const int symbols = static_cast<int>(std::min<size_t>(lengths.size(), 256));
            for (int s = 0; s < symbols; ++s)
                table[s] = static_cast<uint8_t>(lengths[static_cast<size_t>(s)]);
            position +=
                static_cast<uint32_t>(code_length_table::Write(table, symbols, d + position));
        }
    }
    PutU32(d, position);

    // The offsets are a running sum, written here; the blocks themselves are
    // copied to the offsets their entries hold, on the worker pool when they
    // are worth a hand-off: the copy is most of the bytes of a large frame,
    // which the calling thread would otherwise move alone while every worker
    // waits for the next frame.
    const uint32_t blocksStart = position;
    for (uint32_t k = 0; k < blockCount; ++k) {
        PutU32(d + 4 + 4 * k, position);
        position += 2 + static_cast<uint32_t>(blocks[k].encodedSize);
    }
    auto copyBlock = [&](int k, int /*thread*/) {
        const BlockState& block = blocks[static_cast<size_t>(k)];
        uint32_t start;
        std::memcpy(&start, d + 4 + 4 * static_cast<size_t>(k), sizeof start);
        d[start] = static_cast<uint8_t>(block.flags);
        d[start + 1] = static_cast<uint8_t>(block.predictor);
        std::memcpy(d + start + 2, block.encoded.data(), static_cast<size_t>(block.encodedSize));
    };
    if (position - blocksStart < kPooledCopyBytes) {
        for (uint32_t k = 0; k < blockCount; ++k)
            copyBlock(static_cast<int>(k), 0);
    } else {
        auto work = threading::MakeWork(static_cast<int32_t>(blockCount), copyBlock);
        workers.Run(&work);
    }

    const uint32_t end = headerLength + position;
    const uint32_t padding = end % 2 == 0 ? 16 : 15;
    std::memset(d + position, 0, padding);
    return static_cast<int32_t>(end + padding);
}
