// Compression speed of whole 1920 x 1080 frames of natural-looking content
// (planar 4:4:4 and 4:2:0). Before timing, each benchmark decodes its frame
// block by block (Huffman decode, reconstruction) and compares it with the
// picture, so it times a codec that works. Counters: frame_counters.h.
#include <benchmark/benchmark.h>
#include <tervolin.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/entropy/huff_coder.h"
#include "engine/format/stream_header.h"
#include "engine/tervolin_engine.h"
#include "frame_counters.h"
#include "support/natural_image.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
// 1080 / 28 rounds up to 39 slices, and the last one holds 1080 - 38 × 28 = 16 rows.
constexpr int32_t kSliceHeight = 28;

struct Layout {
    int32_t pixelFormat;
    int32_t compressedFormat;
    int32_t chromaShift;  // 0: 4:4:4, 1: 4:2:0
};

int32_t PlaneWidth(const Layout& layout, int p) {
    // 4:2:0 chroma planes are 960 × 540; 4:4:4 keeps 1920 × 1080.
    return p == 0 ? kWidth : kWidth >> layout.chromaShift;
}
int32_t PlaneHeight(const Layout& layout, int p) {
    return p == 0 ? kHeight : kHeight >> layout.chromaShift;
}

std::vector<uint8_t> StreamHeaderFor(const Layout& layout) {
    // A 32-byte header starting with the tag and its own length; only byte 9, the compressed
    // format, differs between the two layouts.
    std::vector<uint8_t> h(32, 0);
    const uint32_t length = 32, flags = (2u << 20) | (1u << 17);
    // Width, height, width again and slice height, stored from offset 16 in host byte order.
    const int32_t fields[4] = {kWidth, kHeight, kWidth, kSliceHeight};
    std::memcpy(h.data(), "TRVN", 4);
    std::memcpy(&h[4], &length, 4);
    h[8] = 7;
    h[9] = static_cast<uint8_t>(layout.compressedFormat);
    h[10] = 12;
    h[11] = 2;
    std::memcpy(&h[12], &flags, 4);
    std::memcpy(&h[16], fields, sizeof fields);
    return h;
}

// Decodes every block of `frame` and compares it with the picture's planes
// (work plane order Y, U, V; the YV12 caller's chroma planes swapped).
bool RoundTrips(const Tervolin& engine, const std::vector<uint8_t>& frame,
                const std::vector<std::vector<uint8_t>>& planes, const Layout& layout) {
    // 39 slices in each of 3 planes gives 117 blocks.
    const int slices = (kHeight + kSliceHeight - 1) / kSliceHeight;
    const size_t blocks = 3 * static_cast<size_t>(slices);
    // Skips the 32-byte header; all offsets below are relative to d.
    const uint8_t* d = frame.data() + 32;
    const size_t dataSize = frame.size() - 32;
    // Past the first 4 bytes and the 4-byte start offset of each block lies the byte giving the
    // table count.
    size_t position = 4 + 4 * blocks;
    const int coders = d[position];
    // Skips the count byte and one byte per block.
    position += 1 + blocks;
    std::vector<std::unique_ptr<HuffCoder8>> decoders;
    for (int c = 0; c < coders; ++c) {
        int32_t lengths[256];
        const size_t used =
            code_length_table::Read(d + position, dataSize - position, 256, lengths);
        // A result of 0 bytes used means the table did not parse.
        if (used == 0) return false;
        position += used;
        decoders.push_back(std::make_unique<HuffCoder8>());
        if (!decoders.back()->InitFromCodeLengths(256, lengths, false)) return false;
    }
    const bool swap = layout.pixelFormat == TERVOLIN_YV12;
    const ImgProcBackend& backend = *engine.frontendI444.activeBackend;  // 8-bit operations
    for (size_t k = 0; k < blocks; ++k) {
        // Blocks run plane by plane: with 39 slices, k = 40 is plane 1, slice 1.
        const int p = static_cast<int>(k) / slices, s = static_cast<int>(k) % slices;
        uint32_t start, next;
        std::memcpy(&start, d + 4 + 4 * k, 4);
        next = static_cast<uint32_t>(dataSize);
        // The last block ends at the end of the data.
        if (k + 1 < blocks) std::memcpy(&next, d + 8 + 4 * k, 4);
        const int32_t width = PlaneWidth(layout, p);
        const int32_t blockRows = p == 0 ? kSliceHeight : kSliceHeight >> layout.chromaShift;
        const int32_t first = s * blockRows;
        // Clips the last slice: luma slice 38 starts at row 1064 and keeps 16 rows, and 4:2:0
        // chroma starts at row 532 and keeps 540 - 532 = 8.
        const int32_t rows = std::min(PlaneHeight(layout, p), first + blockRows) - first;
        std::vector<uint8_t> block(static_cast<size_t>(width) * rows);
        // Bit 0 of a block's first byte marks stored samples; either way the samples start 2 bytes
        // in, and the second byte is the predictor passed to Unpredict.
        if (d[start] & 1) {
            std::memcpy(block.data(), d + start + 2, block.size());
        } else {
            BitReader reader;
            InitBitStream(reader, d + start + 2, next - start - 2);
            // The tables are indexed by plane, so plane p decodes with table p.
            decoders[static_cast<size_t>(p)]->DecodeSymbols(reader, block.data(),
                                                            static_cast<uint32_t>(block.size()));
            if (reader.corrupt) return false;
        }
        backend.Unpredict(PlaneRef{block.data(), width}, width, rows, d[start + 1]);
        // For YV12, work plane 1 (U) is caller plane 2 and the other way round; 3 - p maps 1 to 2
        // and 2 to 1.
        const std::vector<uint8_t>& plane = planes[static_cast<size_t>(swap && p ? 3 - p : p)];
        if (std::memcmp(block.data(), &plane[static_cast<size_t>(first) * width], block.size()) !=
            0) {
            return false;
        }
    }
    return true;
}

void BM_Compress(benchmark::State& state, Layout layout) {
    // The worker thread count comes from the registration.
    const int threads = static_cast<int>(state.range(0));
    std::vector<std::vector<uint8_t>> planes;
    size_t rawBytes = 0;
    for (int p = 0; p < 3; ++p) {
        const int32_t w = PlaneWidth(layout, p), h = PlaneHeight(layout, p);
        planes.emplace_back(static_cast<size_t>(w) * h);
        natural_image::FillPlane(planes.back().data(), w, w, h, static_cast<uint32_t>(p),
                                 1 << (p ? layout.chromaShift : 0));
        rawBytes += planes.back().size();
    }

    Tervolin engine(true, true);
    engine.workers.SetThreadCount(threads);
    engine.predictionMode = kPredictMedian;  // as the interface compresses
    const std::vector<uint8_t> header = StreamHeaderFor(layout);
    Tervolin::CompressInfo info;
    if (!engine.BeginCompress(info, header.data(), layout.pixelFormat)) {
        state.SkipWithError("begin failed");
        return;
    }
    // The output buffer holds the raw size plus a fixed margin.
    std::vector<uint8_t> frame(262144 + rawBytes + 4);
    for (int p = 0; p < 3; ++p) {
        info.planes[p] =
            PlaneInfo{planes[static_cast<size_t>(p)].data(), PlaneWidth(layout, p),
                      static_cast<int32_t>(planes[static_cast<size_t>(p)].size()), false};
    }
    info.data = frame.data();
    const int32_t size = engine.Compress(info);
    if (size <= 0) {
        state.SkipWithError("compression failed");
        return;
    }
    // RoundTrips takes the vector's size as the end of the data, so the vector is trimmed to the
    // compressed size first.
    frame.resize(static_cast<size_t>(size));
    if (!RoundTrips(engine, frame, planes, layout)) {
        state.SkipWithError("the frame does not decode to the picture");
        return;
    }
    // Shrinking kept the capacity, so growing back reuses the same storage, and info.data stays
    // valid for the timed calls.
    frame.resize(262144 + rawBytes + 4);

    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.Compress(info));
        benchmark::ClobberMemory();
    }
    // Reports from the raw bytes, the verified compressed size and the pixel count of one frame.
    frame_counters::Set(state, static_cast<int64_t>(rawBytes), size, int64_t{kWidth} * kHeight);
}

// Wall time, because the work is spread over worker threads whose time the calling thread's CPU
// time would miss.
BENCHMARK_CAPTURE(BM_Compress, I444, Layout{TERVOLIN_I444, TERVOLIN_COMP_YUV444, 0})
    ->Apply(frame_counters::ThreadCounts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, YV12, Layout{TERVOLIN_YV12, TERVOLIN_COMP_YUV420, 1})
    ->Apply(frame_counters::ThreadCounts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Expands to main, which runs every registration above.
BENCHMARK_MAIN();
