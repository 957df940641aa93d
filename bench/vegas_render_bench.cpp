// Render speed of the Vegas plug-in: 1920 x 1080 BGRA frames (the bench
// tool's generated picture with a matte as alpha, rows bottom-up) rendered
// with the 8-bit RGBA template through the plug-in's exports into a file on
// tmpfs where there is one, beside the same picture compressed to COMP_RGBA
// through the library's exports alone (the encode figure the render is
// measured against). The library uses every processor the process may run
// on: pin the process for one thread,
//   taskset -c 0 build/release/bin/bench_vegas_render
// and run it unpinned for all. Before timing, a render is read back and
// checked against the picture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_image.h"
#include "codec/frame_types.h"
#include "codec/tervolin_codec.h"
#include "harness/host_token.h"
#include "harness/render_run.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::int64_t kFramesPerRender = 60;
constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight * 4;

std::vector<std::uint8_t> hostPicture() {
    return bench::HostBgraPicture(kWidth, kHeight);
}

std::string outputPath() {
    const std::filesystem::path shm("/dev/shm");
    const std::filesystem::path folder =
        std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
    return (folder / "tervolin_vegas_render_bench.avi").u8string();
}

void setRateCounters(benchmark::State& state, std::int64_t framesPerIteration) {
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * framesPerIteration), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * framesPerIteration *
                            static_cast<std::int64_t>(kFrameBytes));
}

void BM_LibraryEncode(benchmark::State& state) {
    std::vector<std::uint8_t> pixels = hostPicture();
    TervolinCodec codec;
    TervolinFrameTypeEx in = extendedFrameType(kWidth, kHeight, TERVOLIN_BGRA, TERVOLIN_FLAG_FLIP);
    TervolinFrameTypeEx out = extendedFrameType(0, 0, TERVOLIN_COMP_RGBA);
    const void* header = nullptr;
    std::int32_t headerSize = 0, maxFrame = 0;
    codec.compressBegin(asFrameType(&in), asFrameType(&out), &header, &headerSize, &maxFrame);
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(maxFrame));
    TervolinPlanes planes{};
    planes.plane[0] = {pixels.data(), kWidth * 4, static_cast<std::int32_t>(kFrameBytes)};
    for (auto _ : state) {
        std::int32_t size = 0;
        codec.compress(&planes, chunk.data(), &size);
        benchmark::DoNotOptimize(size);
    }
    setRateCounters(state, 1);
}

void BM_VegasRender(benchmark::State& state) {
    vegas_harness::VideoSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.alpha = true;
    spec.frames = kFramesPerRender;
    spec.picture = hostPicture();
    vegas::ISfRenderFileClass* renderClass = vegas_harness::createRenderClass();
    vegas::ISfReadFileClass* readClass = vegas_harness::createReadClass();
    if (renderClass == nullptr || readClass == nullptr) {
        state.SkipWithError("cannot load the plug-in");
        return;
    }
    const std::string path = outputPath();
    const std::int32_t rgbaTemplate = 2;
    // One host serves every render, as a host keeps its timeline between
    // renders: building its frames is not the plug-in's work.
    vegas_harness::VideoRenderHost video(spec);
    {
        if (vegas_harness::renderFile(renderClass, rgbaTemplate, path, &video, nullptr, nullptr) !=
            S_OK) {
            state.SkipWithError("the render failed");
            return;
        }
        vegas::ISfReadFile* file = vegas_harness::openReadFile(readClass, path);
        auto* stream = file != nullptr
                           ? vegas_harness::getStream<vegas::ISfReadVideoStream>(file, 0)
                           : nullptr;
        vegas_harness::HostToken token(vegas_harness::HostToken::Mode::direct, kFrameBytes);
        vegas::HostFrameRecord record{};
        const bool same = stream != nullptr &&
                          stream->ReadFrame(kFramesPerRender - 1, nullptr, token.token(), &record,
                                            nullptr) == S_OK &&
                          token.memory() == spec.picture;
        if (stream != nullptr) stream->Release();
        if (file != nullptr) file->Release();
        if (!same) {
            state.SkipWithError("the frame read back differs from its picture");
            return;
        }
    }
    for (auto _ : state) {
        // Each render goes to a new file: releasing the previous render's
        // pages when its file is truncated is not the plug-in's work.
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        if (vegas_harness::renderFile(renderClass, rgbaTemplate, path, &video, nullptr, nullptr) !=
            S_OK) {
            state.SkipWithError("the render failed");
            break;
        }
    }
    setRateCounters(state, kFramesPerRender);
    std::filesystem::remove(path);
    renderClass->Release();
    readClass->Release();
}

BENCHMARK(BM_LibraryEncode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_VegasRender)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
