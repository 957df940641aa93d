// Huffman coding speed on residual-like data (two-sided geometric, about 3,
// 4.5 and 6 bits per symbol of entropy): encoding through the pair table and
// through single codes, decoding a block in one call and row by row, and
// building a plane's code. A block is one plane of a 1920-wide, 28-row slice.
// Every coding benchmark checks its round trip before timing; the counter
// "time/sym" is the time per symbol (1n = 1 ns).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "codec/engine/predict/residual_data.h"
#include "engine/entropy/huff_coder.h"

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

Block MakeBlock(double bits, HuffCoder8& encoder) {
    Block b;
    b.symbols = residual_data::Residuals(kBlock, bits, 1234);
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
        benchmark::DoNotOptimize(decoder.Lookup().data());
    }
}

// Arguments: entropy in tenths of a bit per symbol.
#define HUFF_ARGS ->Arg(30)->Arg(45)->Arg(60)
BENCHMARK(BM_EncodePairs) HUFF_ARGS;
BENCHMARK(BM_EncodeSingles) HUFF_ARGS;
BENCHMARK(BM_DecodeBlock) HUFF_ARGS;
BENCHMARK(BM_DecodeRows) HUFF_ARGS;
BENCHMARK(BM_BuildFromCounts) HUFF_ARGS->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InitForDecoding) HUFF_ARGS->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
