// Huffman coding speed on residual-like data (two-sided geometric, about 3,
// 4.5 and 6 bits per symbol of entropy): encoding through the pair table and
// through single codes, decoding a block in one call and row by row, decoding
// the three planes of a slice one after the other (the single-stream path)
// and interleaved in groups of 1 to 4 lanes, and building a plane's code. A
// block is one plane of a 1920-wide, 28-row slice.
// Every coding benchmark checks its round trip before timing; the counter
// "time/sym" is the time per symbol (1n = 1 ns).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "codec/engine/predict/residual_data.h"
#include "engine/entropy/huff_coder.h"
#include "engine/entropy/huff_decode_group.h"

namespace {

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kRows = 28;
constexpr uint32_t kBlock = kWidth * kRows;

double EntropyArg(const benchmark::State& state) {
    return double(state.range(0)) / 10.0;
}

struct Block {
    std::vector<uint8_t> symbols;
    std::vector<uint64_t> counts;
    std::vector<uint8_t> stream;
};

Block MakeBlock(double bits, HuffCoder8& encoder, uint32_t seed = 1234) {
    Block b;
    b.symbols = residual_data::Residuals(kBlock, bits, seed);
    b.counts = residual_data::CountsOf(b.symbols);
    encoder.BuildFromCounts(256, b.counts.data(), true);
    b.stream.resize(MaxCodedBytes(kBlock));
    BitWriter w;
    InitBitStream(w, b.stream.data());
    encoder.EncodeSymbols(w, b.symbols.data(), kBlock);
    b.stream.resize(FlushBitWriter(w));
    return b;
}

void SetCounters(benchmark::State& state, const Block& b) {
    state.counters["time/sym"] =
        benchmark::Counter(double(kBlock), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
    state.counters["bits/sym"] = double(b.stream.size()) * 8 / kBlock;
}

void Fail(benchmark::State& state, const char* what) {
    state.SkipWithError(what);
}

template <typename Coder>
void BM_Encode(benchmark::State& state) {
    HuffCoder8 reference;
    const Block b = MakeBlock(EntropyArg(state), reference);
    Coder coder;
    coder.InitFromCodeLengths(256, reference.CodeLengths().data(), true);
    std::vector<uint8_t> out(MaxCodedBytes(kBlock));
    size_t size = 0;
    for (auto _ : state) {
        BitWriter w;
        InitBitStream(w, out.data());
        coder.EncodeSymbols(w, b.symbols.data(), kBlock);
        size = FlushBitWriter(w);
        benchmark::DoNotOptimize(out.data());
    }
    if (size != b.stream.size() || !std::equal(b.stream.begin(), b.stream.end(), out.begin())) {
        Fail(state, "encoded bytes differ");
    }
    SetCounters(state, b);
}
void BM_EncodePairs(benchmark::State& state) {
    BM_Encode<HuffCoder8>(state);
}
void BM_EncodeSingles(benchmark::State& state) {
    BM_Encode<HuffCoderT<unsigned char, unsigned short, 8u, 12u, 12u>>(state);
}

// Decodes the block in calls of `request` symbols.
void Decode(benchmark::State& state, uint32_t request) {
    HuffCoder8 encoder, decoder;
    const Block b = MakeBlock(EntropyArg(state), encoder);
    decoder.InitFromCodeLengths(256, encoder.CodeLengths().data(), false);
    std::vector<uint8_t> out(kBlock);
    bool corrupt = false;
    for (auto _ : state) {
        BitReader r;
        InitBitStream(r, b.stream.data(), b.stream.size());
        for (uint32_t done = 0; done < kBlock; done += request) {
            decoder.DecodeSymbols(r, out.data() + done, request);
        }
        corrupt = r.corrupt;
        benchmark::DoNotOptimize(out.data());
    }
    if (corrupt || out != b.symbols) Fail(state, "decoded symbols differ");
    SetCounters(state, b);
}
void BM_DecodeBlock(benchmark::State& state) {
    Decode(state, kBlock);
}
void BM_DecodeRows(benchmark::State& state) {
    Decode(state, kWidth);
}

// The three planes of range(2) slices (1 or 3), each plane with its own
// code (range(1) 0) or all with the first plane's (range(1) 1, as the same
// plane of consecutive slices). Planes differ in entropy around the
// argument, as luma and chroma do. Blocks run slice by slice, plane by
// plane, as the engine hands them to the group decoder.
struct SlicePlanes {
    HuffCoder8 decoders[3];
    std::vector<Block> blocks;
    std::vector<uint8_t> out;
    std::vector<uint8_t> expected;
};

void MakeSlicePlanes(const benchmark::State& state, SlicePlanes& planes) {
    const double bits = EntropyArg(state);
    const bool shared = state.range(1) != 0;
    const int slices = static_cast<int>(state.range(2));
    const double planeBits[3] = {bits + 0.3, bits - 0.2, bits - 0.1};
    HuffCoder8 encoders[3];
    for (int p = 0; p < 3; ++p) {
        const double codeBits = shared ? bits : planeBits[p];
        encoders[p].BuildFromCounts(
            256, residual_data::CountsOf(residual_data::Residuals(kBlock, codeBits, 5 + p)).data(),
            true);
        planes.decoders[p].InitFromCodeLengths(256, encoders[p].CodeLengths().data(), false);
    }
    for (int k = 0; k < 3 * slices; ++k) {
        const int p = k % 3;
        const HuffCoder8& encoder = encoders[shared ? 0 : p];
        Block b;
        b.symbols = residual_data::Residuals(kBlock, shared ? bits : planeBits[p], 77 + k);
        b.stream.resize(MaxCodedBytes(kBlock));
        BitWriter w;
        InitBitStream(w, b.stream.data());
        encoder.EncodeSymbols(w, b.symbols.data(), kBlock);
        b.stream.resize(FlushBitWriter(w));
        planes.expected.insert(planes.expected.end(), b.symbols.begin(), b.symbols.end());
        planes.blocks.push_back(std::move(b));
    }
    planes.out.resize(planes.expected.size());
}

const HuffCoder8& DecoderOf(const SlicePlanes& planes, size_t block, bool shared) {
    return planes.decoders[shared ? 0 : block % 3];
}

void SetSliceCounters(benchmark::State& state, const SlicePlanes& planes) {
    const double symbols = double(planes.expected.size());
    state.counters["time/sym"] = benchmark::Counter(
        symbols, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    size_t bytes = 0;
    for (const Block& b : planes.blocks)
        bytes += b.stream.size();
    state.counters["bits/sym"] = double(bytes) * 8 / symbols;
}

void BM_DecodeSliceSingle(benchmark::State& state) {
    SlicePlanes planes;
    MakeSlicePlanes(state, planes);
    const bool shared = state.range(1) != 0;
    bool corrupt = false;
    for (auto _ : state) {
        for (size_t k = 0; k < planes.blocks.size(); ++k) {
            BitReader r;
            InitBitStream(r, planes.blocks[k].stream.data(), planes.blocks[k].stream.size());
            DecoderOf(planes, k, shared)
                .DecodeSymbols(r, planes.out.data() + k * size_t{kBlock}, kBlock);
            corrupt = corrupt || r.corrupt;
        }
        benchmark::DoNotOptimize(planes.out.data());
    }
    if (corrupt || planes.out != planes.expected) Fail(state, "decoded symbols differ");
    SetSliceCounters(state, planes);
}

template <int Lanes>
void BM_DecodeSliceGroup(benchmark::State& state) {
    SlicePlanes planes;
    MakeSlicePlanes(state, planes);
    const bool shared = state.range(1) != 0;
    bool corrupt = false;
    std::vector<BlockDecode> group(planes.blocks.size());
    for (auto _ : state) {
        for (size_t k = 0; k < group.size(); ++k) {
            group[k].coder = &DecoderOf(planes, k, shared);
            group[k].stream = planes.blocks[k].stream.data();
            group[k].streamSize = planes.blocks[k].stream.size();
            group[k].firstRow = planes.out.data() + k * size_t{kBlock};
            group[k].pitch = kBlock;
            group[k].rowBytes = kBlock;
            group[k].rowCount = 1;
        }
        DecodeBlockGroup<Lanes>(group.data(), group.size());
        for (const BlockDecode& b : group)
            corrupt = corrupt || b.corrupt;
        benchmark::DoNotOptimize(planes.out.data());
    }
    if (corrupt || planes.out != planes.expected) Fail(state, "decoded symbols differ");
    SetSliceCounters(state, planes);
}

// Encoder side: package-merge, codes and pair table from a plane's counts.
void BM_BuildFromCounts(benchmark::State& state) {
    const std::vector<uint64_t> counts =
        residual_data::CountsOf(residual_data::Residuals(kBlock * 39, EntropyArg(state), 99));
    HuffCoder8 coder;
    for (auto _ : state) {
        coder.BuildFromCounts(256, counts.data(), true);
        benchmark::DoNotOptimize(coder.Codes().data());
    }
}

// Decoder side: codes and decode lookup from a frame's code lengths.
void BM_InitForDecoding(benchmark::State& state) {
    HuffCoder8 encoder, decoder;
    encoder.BuildFromCounts(
        256,
        residual_data::CountsOf(residual_data::Residuals(kBlock * 39, EntropyArg(state), 99))
            .data(),
        true);
    for (auto _ : state) {
        decoder.InitFromCodeLengths(256, encoder.CodeLengths().data(), false);
        benchmark::DoNotOptimize(decoder.DecodeTablesOrNull());
    }
}

// Arguments: entropy in tenths of a bit per symbol.
#define HUFF_ARGS ->Arg(30)->Arg(45)->Arg(60)
BENCHMARK(BM_EncodePairs) HUFF_ARGS;
BENCHMARK(BM_EncodeSingles) HUFF_ARGS;
BENCHMARK(BM_DecodeBlock) HUFF_ARGS;
BENCHMARK(BM_DecodeRows) HUFF_ARGS;
// Arguments: entropy in tenths of a bit per symbol; 1 when the planes share
// one table; slices.
#define SLICE_ARGS \
    ->Args({45, 0, 1})->Args({45, 1, 1})->Args({45, 0, 3})->Args({30, 0, 3})->Args({60, 0, 3})
BENCHMARK(BM_DecodeSliceSingle) SLICE_ARGS;
BENCHMARK_TEMPLATE(BM_DecodeSliceGroup, 1) SLICE_ARGS;
BENCHMARK_TEMPLATE(BM_DecodeSliceGroup, 2) SLICE_ARGS;
BENCHMARK_TEMPLATE(BM_DecodeSliceGroup, 3) SLICE_ARGS;
BENCHMARK_TEMPLATE(BM_DecodeSliceGroup, 4) SLICE_ARGS;
BENCHMARK(BM_BuildFromCounts) HUFF_ARGS->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InitForDecoding) HUFF_ARGS->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
