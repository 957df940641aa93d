#include "engine/entropy/huff_decode_group.h"

#include <algorithm>
#include <cstring>

#include "engine/entropy/huff_decode_step.h"

namespace {

using Tables = HuffCoder8::Tables;
constexpr uint32_t kLookupBits = 12;
// Fast steps stop this many symbols before a row's end: the row's tail goes
// through the single-stream decoder's surplus buffer, as it would there.
constexpr uint32_t kRowTailSymbols = 16;

struct Lane {
    // The fast path's state.
    uint64_t bits = 0;      // the next stream bits, left-aligned
    uint64_t position = 0;  // stream bits consumed
    uint8_t* out = nullptr;
    const uint8_t* data = nullptr;
    const Tables* tables = nullptr;
    // Fast steps run while out < goal and position < fastEnd.
    uint8_t* goal = nullptr;
    uint64_t fastEnd = 0;
    bool stuck = false;  // the last run of steps did not move the stream

    BlockDecode* block = nullptr;  // null: the lane needs a block
    uint8_t* rowStart = nullptr;
    uint32_t rowsLeft = 0;  // rows after the current one
    BitReader reader;       // the single-stream decoder's state between rows
};

// Fast steps a lane may take before it needs the single-stream decoder: each
// must start short of its goal (a step yields at most kMaxStepSymbols) and
// read whole words within the stream (a step consumes at most three codes).
uint64_t FastSteps(const Lane& lane) {
    if (lane.stuck || lane.out >= lane.goal || lane.position >= lane.fastEnd) return 0;
    constexpr uint64_t kStepBits = huff_decode::kStepLookups * kLookupBits;
    const uint64_t byOutput =
        (static_cast<uint64_t>(lane.goal - lane.out) + huff_decode::kMaxStepSymbols - 1) /
        huff_decode::kMaxStepSymbols;
    const uint64_t byInput = (lane.fastEnd - 1 - lane.position) / kStepBits + 1;
    return std::min(byOutput, byInput);
}

// Starts the lane's current row at `rowStart`. The reader's surplus is handed
// out first, all but the row's last symbol: the single-stream call at the
// row's end hands out the rest, so its end-of-row check runs as it would for
// the whole row.
void BeginRow(Lane& lane) {
    const BlockDecode& block = *lane.block;
    BitReader& r = lane.reader;
    const uint32_t kept = std::min(r.surplusCount - r.surplusIndex, block.rowBytes - 1);
    std::memcpy(lane.rowStart, r.surplus + r.surplusIndex, kept);
    r.surplusIndex += kept;
    lane.out = lane.rowStart + kept;
    lane.goal = block.rowBytes > kRowTailSymbols
                    ? lane.rowStart + (block.rowBytes - kRowTailSymbols)
                    : lane.rowStart;
    lane.position = r.position;
    lane.stuck = false;
    lane.bits = lane.position < lane.fastEnd
                    ? LoadBigEndian64(lane.data + (lane.position >> 3)) << (lane.position & 7)
                    : 0;
}

void BeginBlock(Lane& lane, BlockDecode& block) {
    lane.block = &block;
    block.corrupt = false;
    InitBitStream(lane.reader, block.stream, block.streamSize);
    const Tables* tables = block.coder ? block.coder->DecodeTablesOrNull() : nullptr;
    lane.tables = tables;
    lane.data = block.stream;
    // Fast steps need whole words, and tables: a block without them goes
    // through the single-stream decoder, which finds it corrupt.
    lane.fastEnd = tables && block.streamSize >= huff_decode::kStepReadBytes
                       ? (block.streamSize - huff_decode::kStepReadBytes + 1) * 8
                       : 0;
    lane.rowStart = block.firstRow;
    lane.rowsLeft = block.rowCount - 1;
    BeginRow(lane);
}

void EndBlock(Lane& lane, BlockDoneCallback done, void* context) {
    BlockDecode& block = *lane.block;
    block.corrupt = lane.reader.corrupt;
    lane.block = nullptr;
    if (done) done(context, block);
}

// The rest of the lane's row through the single-stream decoder, then the next
// row or the end of the block.
void FinishRow(Lane& lane, BlockDoneCallback done, void* context) {
    BlockDecode& block = *lane.block;
    BitReader& r = lane.reader;
    r.position = lane.position;
    const uint8_t* rowEnd = lane.rowStart + block.rowBytes;
    if (block.coder) {
        block.coder->DecodeSymbols(r, lane.out, static_cast<uint32_t>(rowEnd - lane.out));
    } else {
        r.corrupt = true;
    }
    if (r.corrupt || lane.rowsLeft == 0) return EndBlock(lane, done, context);
    --lane.rowsLeft;
    lane.rowStart += block.pitch;
    BeginRow(lane);
}

// Brings the lane to where it can take fast steps: finishes rows and blocks
// and takes the next block as needed. False when no block is left for it.
bool Prepare(Lane& lane, BlockDecode* blocks, size_t count, size_t& next, BlockDoneCallback done,
             void* context) {
    for (;;) {
        if (!lane.block) {
            if (next == count) return false;
            BeginBlock(lane, blocks[next++]);
        }
        if (FastSteps(lane) > 0) return true;
        FinishRow(lane, done, context);
    }
}

// `steps` fast steps on each of K lanes, round robin. The lanes' state lives
// in local arrays so that it stays in registers as far as they reach.
template <int K>
void RunSteps(Lane* const* lanes, uint64_t steps) {
    uint64_t bits[K], position[K];
    uint8_t* out[K];
    const uint8_t* data[K];
    const Tables* tables[K];
    for (int i = 0; i < K; ++i) {
        bits[i] = lanes[i]->bits;
        position[i] = lanes[i]->position;
        out[i] = lanes[i]->out;
        data[i] = lanes[i]->data;
        tables[i] = lanes[i]->tables;
    }
    for (uint64_t s = 0; s < steps; ++s) {
        for (int i = 0; i < K; ++i) {
            huff_decode::DecodeStep(*tables[i], bits[i], position[i], out[i],
                                    [d = data[i]](uint64_t b) { return LoadBigEndian64(d + b); });
        }
    }
    for (int i = 0; i < K; ++i) {
        lanes[i]->stuck = position[i] == lanes[i]->position;
        lanes[i]->bits = bits[i];
        lanes[i]->position = position[i];
        lanes[i]->out = out[i];
    }
}

// RunSteps for the `active` first lanes, active <= K.
template <int K>
void RunActiveSteps(Lane* const* lanes, int active, uint64_t steps) {
    if constexpr (K > 1) {
        if (active < K) return RunActiveSteps<K - 1>(lanes, active, steps);
    }
    RunSteps<K>(lanes, steps);
}

}  // namespace

template <int Lanes>
void DecodeBlockGroup(BlockDecode* blocks, size_t count, BlockDoneCallback done, void* context) {
    static_assert(Lanes >= 1);
    Lane lanes[Lanes];
    size_t next = 0;
    for (;;) {
        // Lanes finish rows and take new blocks as they need; a lane left
        // without a block sits out.
        Lane* ready[Lanes];
        int active = 0;
        uint64_t steps = UINT64_MAX;
        for (Lane& lane : lanes) {
            if (!Prepare(lane, blocks, count, next, done, context)) continue;
            steps = std::min(steps, FastSteps(lane));
            ready[active++] = &lane;
        }
        if (active == 0) return;
        RunActiveSteps<Lanes>(ready, active, steps);
    }
}

template void DecodeBlockGroup<1>(BlockDecode*, size_t, BlockDoneCallback, void*);
template void DecodeBlockGroup<2>(BlockDecode*, size_t, BlockDoneCallback, void*);
template void DecodeBlockGroup<3>(BlockDecode*, size_t, BlockDoneCallback, void*);
template void DecodeBlockGroup<4>(BlockDecode*, size_t, BlockDoneCallback, void*);
