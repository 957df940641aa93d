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
//
// Two more figures split the render's time: the same render with its
// chunks sent to the null device (the render without the file system's
// cost), and the file write alone (chunks of the rendered frame's size
// written to a new file beside the render's).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_image.h"
#include "codec/frame_types.h"
#include "codec/tervolin_codec.h"
#include "fileio/file.h"
#include "fileio/win_file.h"
#include "harness/host_token.h"
#include "harness/render_run.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// A render of a timeline is minutes long, and what a render pays once
// (creating the file, beginning the codec, faulting in the codec's and the
// render's fresh buffers: tens of milliseconds on the VM this was tuned on)
// is spread over thousands of frames. Sixty frames, a tenth of a second of
// work at all cores, left that cost near a quarter of the figure; ten
// seconds of 60p bring it to a few percent. The file, 2.4 GB on tmpfs, is removed after
// each render.
constexpr std::int64_t kFramesPerRender = 600;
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

// The host's picture compressed to COMP_RGBA through the library's exports.
class PictureEncoder {
public:
    PictureEncoder() : pixels_(hostPicture()) {
        TervolinFrameTypeEx in =
            extendedFrameType(kWidth, kHeight, TERVOLIN_BGRA, TERVOLIN_FLAG_FLIP);
        TervolinFrameTypeEx out = extendedFrameType(0, 0, TERVOLIN_COMP_RGBA);
        const void* header = nullptr;
        std::int32_t headerSize = 0, maxFrame = 0;
        codec_.compressBegin(asFrameType(&in), asFrameType(&out), &header, &headerSize, &maxFrame);
        chunk_.resize(static_cast<std::size_t>(maxFrame));
        planes_.plane[0] = {pixels_.data(), kWidth * 4, static_cast<std::int32_t>(kFrameBytes)};
    }
    // The compressed frame's size; its bytes are chunk()'s first.
    std::int32_t encode() {
        std::int32_t size = 0;
        codec_.compress(&planes_, chunk_.data(), &size);
        return size;
    }
    const std::vector<std::uint8_t>& chunk() const { return chunk_; }

private:
    std::vector<std::uint8_t> pixels_;
    TervolinCodec codec_;
    std::vector<std::uint8_t> chunk_;
    TervolinPlanes planes_{};
};

void BM_LibraryEncode(benchmark::State& state) {
    PictureEncoder encoder;
    for (auto _ : state)
        benchmark::DoNotOptimize(encoder.encode());
    setRateCounters(state, 1);
}

// True when frame `index` of the AVI at `path`, read through the plug-in,
// is `picture`.
bool readsBack(vegas::ISfReadFileClass* readClass, const std::string& path, std::int64_t index,
               const std::vector<std::uint8_t>& picture) {
    vegas::ISfReadFile* file = vegas_harness::openReadFile(readClass, path);
    auto* stream =
        file != nullptr ? vegas_harness::getStream<vegas::ISfReadVideoStream>(file, 0) : nullptr;
    vegas_harness::HostToken token(vegas_harness::HostToken::Mode::direct, kFrameBytes);
    vegas::HostFrameRecord record{};
    const bool same = stream != nullptr &&
                      stream->ReadFrame(index, nullptr, token.token(), &record, nullptr) == S_OK &&
                      token.memory() == picture;
    if (stream != nullptr) stream->Release();
    if (file != nullptr) file->Release();
    return same;
}

// Renders into `path`: a new file each time, or the null device when
// `path` is "/dev/null".
void renderInto(benchmark::State& state, const std::string& path) {
    vegas_harness::VideoRecipe recipe;
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.alpha = true;
    recipe.frames = kFramesPerRender;
    recipe.picture = hostPicture();
    vegas::ISfRenderFileClass* renderClass = vegas_harness::createRenderClass();
    vegas::ISfReadFileClass* readClass = vegas_harness::createReadClass();
    if (renderClass == nullptr || readClass == nullptr) {
        state.SkipWithError("cannot load the plug-in");
        return;
    }
    const bool newFiles = path != "/dev/null";
    const std::int32_t rgbaTemplate = 2;
    // One host serves every render, as a host keeps its timeline between
    // renders: building its frames is not the plug-in's work.
    vegas_harness::VideoRenderHost video(recipe);
    const std::string checked = newFiles ? path : outputPath();
    if (vegas_harness::renderFile(renderClass, rgbaTemplate, checked, &video, nullptr, nullptr) !=
        S_OK) {
        state.SkipWithError("the render failed");
    } else if (!readsBack(readClass, checked, kFramesPerRender - 1, recipe.picture)) {
        state.SkipWithError("the frame read back differs from its picture");
    }
    std::filesystem::remove(checked);
    if (!state.error_occurred()) {
        for (auto _ : state) {
            if (vegas_harness::renderFile(renderClass, rgbaTemplate, path, &video, nullptr,
                                          nullptr) != S_OK) {
                state.SkipWithError("the render failed");
                break;
            }
            // Each render goes to a new file: releasing the previous
            // render's pages is not the plug-in's work.
            state.PauseTiming();
            if (newFiles) std::filesystem::remove(path);
            state.ResumeTiming();
        }
        setRateCounters(state, kFramesPerRender);
    }
    renderClass->Release();
    readClass->Release();
}

void BM_VegasRender(benchmark::State& state) {
    renderInto(state, outputPath());
}

void BM_VegasRenderDiscarded(benchmark::State& state) {
    renderInto(state, "/dev/null");
}

// The render's file writes alone: a render's worth of chunks of the
// compressed picture's size, one write each, into a new file beside the
// render's.
void BM_FileWrite(benchmark::State& state) {
    PictureEncoder encoder;
    const std::uint64_t size = static_cast<std::uint64_t>(encoder.encode());
    const std::uint8_t* chunk = encoder.chunk().data();
    const std::string path = outputPath();
    for (auto _ : state) {
        fileio::WinFile file;
        if (!file.open(path.c_str(), fileio::kOpenWrite)) {
            state.SkipWithError("cannot create the file");
            break;
        }
        for (std::int64_t i = 0; i < kFramesPerRender; ++i) {
            if (file.write(chunk, size) != size) {
                state.SkipWithError("a write failed");
                break;
            }
        }
        file.close();
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.counters["chunk MB"] = static_cast<double>(size) / 1e6;
    setRateCounters(state, kFramesPerRender);
}

BENCHMARK(BM_LibraryEncode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_VegasRender)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_VegasRenderDiscarded)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_FileWrite)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
