// The Premiere exporter's export through its entry point, with the fake host
// of the plug-in tests: 1080p frames of the bench tool's photograph (the
// picture tervolin_bench measures with --image) rendered by the host as
// bgra, exported to T8RA and to T8RG (which compresses them as bgrx), the
// output kept in the host's memory. The host's frames are
// rendered once, before the timing, so the figures are the exporter's:
// compressing, writing the AVI and talking to the host. Compare them with
// tervolin_bench's encode figures for BGRA -> COMP_RGBA and BGRX -> COMP_RGB
// at 1920x1080; BM_LibraryEncode runs the tool's encode loop on the same
// picture in this program, so that on a shared machine both figures meet
// the same load (run with --benchmark_repetitions=3
// --benchmark_enable_random_interleaving=true).
//
// The exporter is linked in, so that its test seam can set one thread; at
// "all threads" nothing is set, as in the module. Each iteration is one
// whole export of kFrames frames; the last export's file is checked: every
// frame in it.
//
// Usage: bench_premiere_export --image build/bench-data/seeding.ppm
// [benchmark flags] (bench/run_bench.sh prepares the photograph). Without
// --image the picture is the tool's generated one, and the label says so.

#include <benchmark/benchmark.h>
#include <tervolin.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_formats.h"
#include "bench_image.h"
#include "checked_frame.h"
#include "export_fixture.h"
#include "exporter/export_job.h"

extern "C" std::int32_t xSDKExport(std::int32_t selector, premiere::StandardParms* parms,
                                   void* param1, void* param2);

namespace {

using namespace export_test;

constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
// An export is seconds to hours long, and what it pays once (opening the
// codec and its worker threads, beginning it, faulting in fresh buffers) is
// spread over all its frames. At all threads 32 frames left that cost near
// a fifth of the figure; ten seconds of 30p bring it to a few percent (the
// output, about 600 MB, stays in the host's memory).
constexpr std::int64_t kFrames = 300;

// The picture: the photograph cropped to the frame size as the tool crops
// it, or the tool's generated picture when no photograph was given.
bench::RgbImage gPicture;
const char* gPictureName = "generated picture";

// The picture as the fake host lays out bgra rows: top row first, packed
// (the host frame stores them bottom-up), filled as the tool fills its BGRA
// frames.
std::vector<char> toolPicture() {
    const bench::FormatRecipe& recipe = *bench::FindRecipe(TERVOLIN_BGRA);
    bench::CheckedFrame frame(recipe, kWidth, kHeight);
    recipe.fill(gPicture, frame);
    const std::size_t rowBytes = std::size_t(kWidth) * 4;
    std::vector<char> rows(rowBytes * kHeight);
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(rows.data() + rowBytes * std::size_t(y), frame.Row(0, y), rowBytes);
    return rows;
}

void setOneThread(TervolinCodec& codec) {
    tervolin_set_param_value(static_cast<std::int32_t>(codec.handle()), TERVOLIN_NUM_THREADS, 1);
}

// The tool's encode: one frame filled by the tool's recipe for the route's
// input (BGRA, or BGRX for T8RG), compressed again and again into one
// buffer. Arguments as BM_Export's.
void BM_LibraryEncode(benchmark::State& state) {
    const bool alpha = state.range(0) == 0;
    const bench::FormatRecipe& recipe = *bench::FindRecipe(alpha ? TERVOLIN_BGRA : TERVOLIN_BGRX);
    bench::CheckedFrame frame(recipe, kWidth, kHeight);
    recipe.fill(gPicture, frame);
    TervolinCodec codec;
    if (state.range(1) == 1) setOneThread(codec);
    const TervolinFrameType in = {kWidth, kHeight, alpha ? TERVOLIN_BGRA : TERVOLIN_BGRX};
    TervolinFrameType out = {kWidth, kHeight, alpha ? TERVOLIN_COMP_RGBA : TERVOLIN_COMP_RGB};
    const void* header = nullptr;
    std::int32_t headerSize = 0;
    std::int32_t maxFrameSize = 0;
    codec.compressBegin(&in, &out, &header, &headerSize, &maxFrameSize);
    std::vector<std::uint8_t> compressed(static_cast<std::size_t>(maxFrameSize));
    for (auto _ : state) {
        std::int32_t size = 0;
        codec.compress(&frame.Planes(), compressed.data(), &size);
        benchmark::DoNotOptimize(size);
    }
    state.counters["MB/s"] = benchmark::Counter(double(frame.RawBytes()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(std::string(alpha ? "BGRA -> COMP_RGBA" : "BGRX -> COMP_RGB") +
                   (state.range(1) == 1 ? ", 1 thread, " : ", all threads, ") + gPictureName);
}
BENCHMARK(BM_LibraryEncode)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: sub type (0 T8RA, 1 T8RG), threads (1, or 0 for all).
void BM_Export(benchmark::State& state) {
    const bool alpha = state.range(0) == 0;
    premiere::ExportJobTestSeam::onCodecOpened = state.range(1) == 1 ? setOneThread : nullptr;
    fake_host::FakeHost host;
    fake_host::ExportLoopScript script;
    script.pictures = {toolPicture()};
    script.distinctPictures = 1;
    fake_host::setExportLoopScript(script);
    VideoExport video;
    video.subType = premiere::multiCharConstant(alpha ? "T8RA" : "T8RG");
    video.renderFormat = format("bgra");
    video.width = kWidth;
    video.height = kHeight;
    video.frames = kFrames;
    ExportSession session(host, xSDKExport);
    // Untimed: the host renders its frame and its output grows to size.
    if (session.exportVideo(video) != 0) {
        state.SkipWithError("the export failed");
        return;
    }
    for (auto _ : state) {
        if (session.exportVideo(video) != 0) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    premiere::ExportJobTestSeam::onCodecOpened = nullptr;
    // The last export's file: every frame in it, each the library's frame of
    // the picture.
    ExportedFile file(host.exportFile().bytes);
    if (!file.parsed || file.chunks().size() != std::size_t(kFrames)) {
        state.SkipWithError("the file does not hold every frame");
        return;
    }
    std::uint64_t compressedBytes = 0;
    for (const AviChunkEntry& chunk : file.chunks())
        compressedBytes += chunk.size;
    const double rawBytes = double(kWidth) * kHeight * 4 * kFrames;
    state.counters["MB/s"] =
        benchmark::Counter(rawBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["frames/s"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio"] = rawBytes / double(compressedBytes);
    state.SetLabel(std::string(alpha ? "bgra -> T8RA" : "bgra -> T8RG") +
                   (state.range(1) == 1 ? ", 1 thread, " : ", all threads, ") + gPictureName);
}
BENCHMARK(BM_Export)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bench::RgbImage photo;
    if (!bench::TakeImageOption(&argc, argv, &photo)) return 1;
    if (photo.rgb.empty()) {
        gPicture = bench::GeneratedImage(kWidth, kHeight);
    } else {
        gPicture = bench::Crop(photo, kWidth, kHeight);
        gPictureName = "photograph";
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
