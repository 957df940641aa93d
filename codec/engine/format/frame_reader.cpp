/*
 * Finds where a frame's data part begins, past an optional header copy that must match the stream.
 * It then resolves each block's byte range, prefix bytes and coder index and, in per-frame-table
 * streams, decodes the coder tables. ReadBlocks counts every offset from the dataStart that
 * LocateDataPart produces.
 */
#include "engine/format/frame_reader.h"

#include <cstring>

namespace frame_reader {

namespace {

// Copies through memcpy because offsets in the frame need not be 4-byte aligned; the word is taken
// in host order, which matches the format's little-endian words on the target.
uint32_t LoadLe32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The header fields a frame's copy must share with its stream.
bool SameStream(const StreamHeader& copy, const StreamHeader& stream) {
    using namespace stream_header;
    // Of the flags only range and interlacing are compared bit for bit; the entropy-mode bits of
    // either header version are compared through EntropyMode below.
    constexpr uint32_t kCompared = kFlagFullRange | kFlagInterlaced;
    return copy.compressedFormat == stream.compressedFormat &&
           copy.maxCodeLength == stream.maxCodeLength &&
           NormalizedColorSpace(copy) == NormalizedColorSpace(stream) &&
           (copy.flags & kCompared) == (stream.flags & kCompared) && copy.width == stream.width &&
           copy.height == stream.height && copy.sliceHeight == stream.sliceHeight &&
           EntropyMode(copy) == EntropyMode(stream);
}

}  // namespace

Result LocateDataPart(const uint8_t* frame, uint64_t size, const StreamHeader& stream,
                      uint64_t* dataStart) {
    // Rejected before HasMagic, which reads 4 bytes.
    if (size <= 3) return kCorrupt;
    *dataStart = 0;
    if (!stream_header::HasMagic(frame)) return kOk;  // the copy is optional
    if (size < stream_header::kSize) return kCorrupt;
    const StreamHeader copy = stream_header::Read(frame);
    // A length past the frame would place the data part outside it.
    if (copy.length > size) return kCorrupt;
    if (copy.version > stream_header::kVersion || !SameStream(copy, stream)) return kStreamMismatch;
    *dataStart = copy.length;
    return kOk;
}

Result ReadBlocks(const uint8_t* frame, uint64_t size, uint64_t dataStart, int entropyMode,
                  int symbolsPerTable, std::vector<BlockState>& blocks, CoderTables& tables) {
    const uint64_t count = blocks.size();
    const uint64_t offsetTable = dataStart + 4;
    const uint64_t offsetTableEnd = offsetTable + 4 * count;
    // With no blocks the offset table is never read, so it is not required to fit.
    if (count > 0 && offsetTableEnd > size) return kCorrupt;

    // Extents first: a block runs to the next block's start. Offsets are
    // unsigned and counted from the data part, so no block starts before it.
    for (uint64_t k = 0; k < count; ++k) {
        BlockState& block = blocks[k];
        // With dataStart 32 and offsets 12 and 40, block 0 spans frame bytes 44 to 72, 28 bytes.
        const uint64_t start = dataStart + LoadLe32(frame + offsetTable + 4 * k);
        const uint64_t end =
            k + 1 < count ? dataStart + LoadLe32(frame + offsetTable + 4 * (k + 1)) : size;
        block.compressedData = nullptr;
        block.compressedSize = 0;
        // Empty blocks skip every check, so their offsets may hold any value.
        if (!HasSamples(block)) continue;
        // Positions are 64-bit and cannot wrap, so this also rejects a start that lies past the
        // end.
        if (start + 2 > end || end > size) return kCorrupt;
        block.compressedData = frame + start;
        block.compressedSize = end - start;
        block.flags = block.compressedData[0];
        block.predictor = block.compressedData[1];
        const uint64_t samples =
            static_cast<uint64_t>(block.rows) * static_cast<uint64_t>(block.width);
        // compressedSize is at least 2 here, so the subtraction cannot wrap.
        if ((block.flags & kBlockRaw) && block.compressedSize - 2 < samples) return kCorrupt;
    }

    // Cleared first so that a count left from an earlier frame is never taken for this one's.
    tables.count = 0;
    if (entropyMode != stream_header::kEntropyFrameTables) return kOk;

    uint64_t cursor = offsetTableEnd;
    if (cursor + 1 > size) return kCorrupt;
    // M is a single byte, so at most 255 coders, which the reserve below allows for.
    const int32_t coderCount = frame[cursor++];
    if (cursor + count > size) return kCorrupt;
    for (uint64_t k = 0; k < count; ++k) {
        const int32_t coder = frame[cursor++];
        // With M = 0 every block's index fails, so such a frame is corrupt whenever it has blocks.
        if (coder >= coderCount) return kCorrupt;
        blocks[k].coder = coder;
    }
    // Room for the most coders a frame can name, so that no later frame
    // allocates.
    const size_t symbols = static_cast<size_t>(symbolsPerTable);
    tables.lengths.reserve(255 * symbols);
    tables.lengths.resize(static_cast<size_t>(coderCount) * symbols);
    for (int32_t coder = 0; coder < coderCount; ++coder) {
        // Each table is read from the bytes the previous ones left; a return of 0 means they ran
        // out and rejects the frame.
        const size_t used = code_length_table::Read(frame + cursor, size - cursor, symbolsPerTable,
                                                    tables.lengths.data() + coder * symbols);
        if (used == 0) return kCorrupt;
        cursor += used;
    }
    tables.count = coderCount;
    return kOk;
}

}  // namespace frame_reader
