// Decompression of 1920 x 1080 natural frames (I444 and YV12) at one thread
// and at every processor the process may use, through the interleaved block
// decoder (second argument 1) and the single-stream one (0) in the same run,
// with the time per frame of each stage on one thread. Each run first checks
// that the frame decodes to the picture it was compressed from. Counters:
// frame_counters.h.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/predict/img_proc_backend.h"
#include "engine/profile_timing.h"
#include "engine/tervolin_engine.h"
#include "frame_counters.h"
#include "support/frame_builder.h"
#include "support/natural_image.h"
#include "tervolin.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Layout {
    int pixelFormat;
    int compressedFormat;
    const ImgProcBackend* backend;
};

const Backend8_444 k444;
const Backend8_420 k420;

// A frame's planes in one buffer each, tightly packed.
struct Planes {
    std::vector<std::vector<uint8_t>> data;
    PlaneInfo info[4];
};

Planes MakePlanes(const ImgProcBackend& backend, bool fill) {
    Planes planes;
    for (int p = 0; p < backend.NumPlanes(); ++p) {
        const int w = backend.PlaneWidth(p, kWidth), h = backend.PlaneHeight(p, kHeight);
        planes.data.emplace_back(static_cast<size_t>(w) * h);
        if (fill) {
            natural_image::FillPlane(planes.data.back().data(), w, w, h, static_cast<uint32_t>(p),
                                     kWidth / w);
        }
        planes.info[p] = PlaneInfo{planes.data.back().data(), w, w * h, false};
    }
    return planes;
}

void BM_Decompress(benchmark::State& state, Layout layout) {
    const int threads = static_cast<int>(state.range(0));
    const bool interleaved = state.range(1) != 0;
    const StreamHeader header = test_frames::MakeHeader(layout.compressedFormat, kWidth, kHeight);
    const std::vector<uint8_t> headerBytes = test_frames::HeaderBytes(header);

    Tervolin encoder(true, true);
    Tervolin::CompressInfo encodeInfo;
    const Planes source = MakePlanes(*layout.backend, true);
    std::vector<uint8_t> frame(262144 + 3 * static_cast<size_t>(kWidth) * kHeight);
    if (!encoder.BeginCompress(encodeInfo, headerBytes.data(), layout.pixelFormat)) {
        state.SkipWithError("no compression stream");
        return;
    }
    encodeInfo.data = frame.data();
    std::memcpy(encodeInfo.planes, source.info, sizeof source.info);
    const int32_t size = encoder.Compress(encodeInfo);
    if (size <= 0) {
        state.SkipWithError("compression failed");
        return;
    }

    Tervolin decoder(true, true);
    decoder.workers.SetThreadCount(threads);
    decoder.interleavedDecode = interleaved;
    Tervolin::CompressInfo info;
    if (!decoder.BeginDecompress(info, headerBytes.data(), 32, layout.pixelFormat)) {
        state.SkipWithError("no decompression stream");
        return;
    }
    Planes out = MakePlanes(*layout.backend, false);
    info.data = frame.data();
    info.dataSize = static_cast<uint32_t>(size);
    std::memcpy(info.planes, out.info, sizeof out.info);
    if (decoder.Decompress(info) != 0 || out.data != source.data) {
        state.SkipWithError("the round trip is not exact");
        return;
    }
    // On one thread, the engine's profiling records time the stages of every
    // frame; the counters give their share in microseconds per frame.
    const int stages[] = {kProfileHuffDecode, kProfileUnpredict, kProfileUndecorrJoin};
    for (int stage : stages) {
        ResetTimingRecord(decoder.profileSections[stage].perThread[0]);
        decoder.profileSections[stage].perThread[0].disabled = threads != 1;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(decoder.Decompress(info));
    if (threads == 1) {
        const auto perFrame = [&](int stage) {
            return double(decoder.profileSections[stage].perThread[0].total) /
                   double(state.iterations());
        };
        // The interleaved path reconstructs each block inside the decoding
        // of its group.
        state.counters["decode_us"] =
            perFrame(kProfileHuffDecode) - (interleaved ? perFrame(kProfileUnpredict) : 0);
        state.counters["reconstruct_us"] = perFrame(kProfileUnpredict);
        state.counters["join_us"] = perFrame(kProfileUndecorrJoin);
    }
    int64_t rawBytes = 0;
    for (const std::vector<uint8_t>& plane : source.data)
        rawBytes += static_cast<int64_t>(plane.size());
    frame_counters::Set(state, rawBytes, size, int64_t{kWidth} * kHeight);
}

// One thread and every processor, each through both decoders.
void ThreadsAndPaths(benchmark::internal::Benchmark* b) {
    const int64_t processors = WorkerPool::ProcessorCount();
    for (int64_t threads = 1; threads <= processors;
         threads = threads == 1 ? processors : threads + 1) {
        b->Args({threads, 0});
        b->Args({threads, 1});
    }
}

BENCHMARK_CAPTURE(BM_Decompress, I444, Layout{TERVOLIN_I444, TERVOLIN_COMP_YUV444, &k444})
    ->Apply(ThreadsAndPaths)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decompress, YV12, Layout{TERVOLIN_YV12, TERVOLIN_COMP_YUV420, &k420})
    ->Apply(ThreadsAndPaths)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
