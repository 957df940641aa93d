// The interleaved group decoder against the single-stream decoder: for every
// block of a group, whatever its lane and position and whatever the other
// blocks hold, the same bytes in its rows, the same corrupt verdict, and
// nothing read or written outside its stream and rows. Streams and rows sit
// in allocations of exactly their size (AddressSanitizer sees any access
// past them); the gaps between rows are guards that must stay unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/engine/predict/residual_data.h"
#include "engine/entropy/huff_decode_group.h"

namespace {

constexpr uint8_t kGuard = 0xA5;

std::vector<int32_t> CodeOf(double bits, uint32_t seed) {
    HuffCoder8 builder;
    builder.BuildFromCounts(
        256, residual_data::CountsOf(residual_data::Residuals(20000, bits, seed)).data(), true);
    return builder.CodeLengths();
}

// One block of a group as the test holds it: its coder, its stream and the
// shape of its rows.
struct BlockCase {
    std::string what;
    const HuffCoder8* coder;
    std::vector<uint8_t> stream;
    uint32_t rowBytes;
    uint32_t rowCount;
    uint32_t gap;  // guard bytes between rows
};

// A block's rows in an exact-size allocation: rows of rowBytes, `gap` guard
// bytes between them, a decode of the block's stream into it.
struct Rows {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size;
    std::unique_ptr<uint8_t[]> stream;
    BlockDecode job;
};

Rows Prepare(const BlockCase& c) {
    Rows r;
    r.size = size_t{c.rowBytes} * c.rowCount + size_t{c.gap} * (c.rowCount - 1);
    r.bytes.reset(new uint8_t[r.size]);
    std::fill(r.bytes.get(), r.bytes.get() + r.size, kGuard);
    r.stream.reset(new uint8_t[std::max<size_t>(c.stream.size(), 1)]);
    std::copy(c.stream.begin(), c.stream.end(), r.stream.get());
    r.job.coder = c.coder;
    r.job.stream = r.stream.get();
    r.job.streamSize = c.stream.size();
    r.job.firstRow = r.bytes.get();
    r.job.pitch = static_cast<intptr_t>(c.rowBytes) + c.gap;
    r.job.rowBytes = c.rowBytes;
    r.job.rowCount = c.rowCount;
    return r;
}

// The reference: one reader per block, one DecodeSymbols call per row, rows
// after a corrupt one left alone (as the engine's single-stream path does).
// A block without a coder is corrupt and not written.
Rows DecodeSingle(const BlockCase& c) {
    Rows r = Prepare(c);
    BitReader reader;
    InitBitStream(reader, r.job.stream, r.job.streamSize);
    reader.corrupt = c.coder == nullptr;
    uint8_t* row = r.job.firstRow;
    for (uint32_t y = 0; y < c.rowCount && !reader.corrupt; ++y, row += r.job.pitch)
        c.coder->DecodeSymbols(reader, row, c.rowBytes);
    r.job.corrupt = reader.corrupt;
    return r;
}

struct Done {
    std::vector<const BlockDecode*> order;
};

template <int Lanes>
std::vector<Rows> DecodeGroup(const std::vector<BlockCase>& cases, Done& done) {
    std::vector<Rows> rows;
    for (const BlockCase& c : cases)
        rows.push_back(Prepare(c));
    std::vector<BlockDecode> jobs;
    for (const Rows& r : rows)
        jobs.push_back(r.job);
    DecodeBlockGroup<Lanes>(
        jobs.data(), jobs.size(),
        [](void* context, BlockDecode& block) {
            static_cast<Done*>(context)->order.push_back(&block);
        },
        &done);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].job.corrupt = jobs[i].corrupt;
        // Every block is handed back once; `order` then holds its job.
        EXPECT_EQ(std::count(done.order.begin(), done.order.end(), &jobs[i]), 1) << cases[i].what;
    }
    return rows;
}

template <int Lanes>
void ExpectSameAsSingle(const std::vector<BlockCase>& cases) {
    Done done;
    const std::vector<Rows> group = DecodeGroup<Lanes>(cases, done);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Rows reference = DecodeSingle(cases[i]);
        SCOPED_TRACE(std::to_string(Lanes) + " lanes, block " + std::to_string(i) + " of " +
                     std::to_string(cases.size()) + ": " + cases[i].what);
        EXPECT_EQ(group[i].job.corrupt, reference.job.corrupt);
        const auto mismatch = std::mismatch(
            reference.bytes.get(), reference.bytes.get() + reference.size, group[i].bytes.get());
        EXPECT_EQ(mismatch.first, reference.bytes.get() + reference.size)
            << "first difference at byte " << (mismatch.first - reference.bytes.get());
    }
}

void ExpectSameAsSingleInEveryGroupSize(const std::vector<BlockCase>& cases) {
    ExpectSameAsSingle<1>(cases);
    ExpectSameAsSingle<2>(cases);
    ExpectSameAsSingle<3>(cases);
    ExpectSameAsSingle<4>(cases);
}

class HuffDecodeGroup : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<std::vector<int32_t>> lengths = {
            CodeOf(4.5, 1), CodeOf(2.0, 2), CodeOf(6.5, 3), std::vector<int32_t>(256, 8),
            std::vector<int32_t>(256, 12)};  // the last code is incomplete
        for (size_t i = 0; i < lengths.size(); ++i) {
            ASSERT_TRUE(encoders[i].InitFromCodeLengths(256, lengths[i].data(), true));
            ASSERT_TRUE(decoders[i].InitFromCodeLengths(256, lengths[i].data(), false));
        }
        ASSERT_TRUE(encodeOnly.InitFromCodeLengths(256, lengths[0].data(), true));
    }

    // A valid block of `code`: residual-like symbols for rowCount rows.
    BlockCase Intact(int code, uint32_t rowBytes, uint32_t rowCount, uint32_t gap,
                     uint32_t seed) const {
        const size_t count = size_t{rowBytes} * rowCount;
        std::vector<uint8_t> symbols = residual_data::Residuals(count, 4.5, seed);
        if (code == 4) {  // the incomplete code has only 256 12-bit codes
            std::mt19937 rng(seed);
            for (auto& s : symbols)
                s = uint8_t(rng());
        }
        std::vector<uint8_t> stream(MaxCodedBytes(count));
        BitWriter w;
        InitBitStream(w, stream.data());
        encoders[code].EncodeSymbols(w, symbols.data(), static_cast<uint32_t>(count));
        stream.resize(FlushBitWriter(w));
        return {"intact code " + std::to_string(code) + " " + std::to_string(rowBytes) + "x" +
                    std::to_string(rowCount) + " gap " + std::to_string(gap),
                &decoders[code],
                stream,
                rowBytes,
                rowCount,
                gap};
    }

    // The ways a block can be broken, each applied to an intact block.
    std::vector<BlockCase> Broken(const BlockCase& intact, uint32_t seed) const {
        std::vector<BlockCase> broken;
        const size_t size = intact.stream.size();
        for (size_t cut : {size_t{0}, size_t{1}, size_t{10}, size_t{11}, size_t{12}, size_t{40},
                           size / 2, size - 1}) {
            if (cut >= size) continue;
            BlockCase c = intact;
            c.what = "cut to " + std::to_string(cut) + " bytes: " + intact.what;
            c.stream.resize(cut);
            broken.push_back(c);
        }
        // Bits that begin no code, early and late in the stream.
        for (size_t at : {size_t{3}, size / 2, size > 20 ? size - 20 : 0}) {
            BlockCase c = intact;
            c.what = "no code at byte " + std::to_string(at) + ": " + intact.what;
            c.coder = &decoders[4];
            std::mt19937 rng(seed);
            for (size_t i = at; i < c.stream.size(); ++i)
                c.stream[i] = uint8_t(rng() | 0x80);  // 1 bits lead into the gaps
            broken.push_back(c);
        }
        BlockCase notForDecoding = intact;
        notForDecoding.what = "coder built for encoding: " + intact.what;
        notForDecoding.coder = &encodeOnly;
        broken.push_back(notForDecoding);
        BlockCase noCoder = intact;
        noCoder.what = "no coder: " + intact.what;
        noCoder.coder = nullptr;
        broken.push_back(noCoder);
        return broken;
    }

    HuffCoder8 encoders[5];
    HuffCoder8 decoders[5];
    HuffCoder8 encodeOnly;
};

TEST_F(HuffDecodeGroup, IntactBlocksOfEveryShape) {
    // Row shapes: one contiguous row of a whole block, rows with gaps, rows
    // shorter than the 16-symbol tail, single symbols; and trailing bytes
    // after the coded data (a block's stream runs to the next block).
    struct Shape {
        uint32_t rowBytes, rowCount, gap;
    };
    const Shape shapes[] = {{1920 * 4, 1, 0}, {300, 7, 5}, {17, 9, 1},   {16, 3, 0},
                            {15, 5, 3},       {1, 40, 2},  {33, 28, 31}, {2000, 2, 0}};
    std::vector<BlockCase> cases;
    uint32_t seed = 10;
    for (const Shape& s : shapes) {
        for (int code = 0; code < 5; ++code)
            cases.push_back(Intact(code, s.rowBytes, s.rowCount, s.gap, seed++));
    }
    cases[3].stream.insert(cases[3].stream.end(), 50, 0xFF);
    cases[3].what += " with trailing bytes";
    std::mt19937 rng(3);
    std::shuffle(cases.begin(), cases.end(), rng);
    ExpectSameAsSingleInEveryGroupSize(cases);
    // Tables shared by every block of the group (the same plane of several
    // slices).
    std::vector<BlockCase> shared;
    for (uint32_t i = 0; i < 5; ++i)
        shared.push_back(Intact(0, 1920, 3, 0, 100 + i));
    ExpectSameAsSingleInEveryGroupSize(shared);
}

// Every kind of broken block at every position of a group of intact ones:
// the broken block is found corrupt exactly where the single-stream decoder
// finds it, and the blocks around it decode as if it were not there.
TEST_F(HuffDecodeGroup, BrokenBlocksInEveryPosition) {
    const BlockCase shapes[] = {Intact(0, 1920 * 2, 1, 0, 7), Intact(1, 200, 6, 4, 8)};
    for (const BlockCase& intact : shapes) {
        for (const BlockCase& bad : Broken(intact, 5)) {
            for (size_t position = 0; position < 5; ++position) {
                std::vector<BlockCase> group;
                for (size_t i = 0; i < 5; ++i) {
                    group.push_back(i == position ? bad
                                                  : Intact(int(i % 4), 500 + uint32_t(i) * 37, 3,
                                                           uint32_t(i % 2), 20 + uint32_t(i)));
                }
                ExpectSameAsSingleInEveryGroupSize(group);
            }
        }
    }
}

// Streams that end anywhere, and random bytes under every code: the lanes'
// fast steps near a stream's end and the stall on a pattern that is no code.
TEST_F(HuffDecodeGroup, RandomStreams) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<BlockCase> group;
        const size_t blocks = 1 + rng() % 6;
        for (size_t i = 0; i < blocks; ++i) {
            const int code = int(rng() % 5);
            std::vector<uint8_t> stream(rng() % 300);
            for (auto& b : stream)
                b = uint8_t(rng());
            group.push_back({"random code " + std::to_string(code), &decoders[code], stream,
                             1 + uint32_t(rng() % 700), 1 + uint32_t(rng() % 4),
                             uint32_t(rng() % 3)});
        }
        ExpectSameAsSingleInEveryGroupSize(group);
    }
}

TEST_F(HuffDecodeGroup, AnEmptyGroupDoesNothing) {
    ExpectSameAsSingleInEveryGroupSize({});
}

}  // namespace
