// The Premiere importer's frame path through its entry point, against the
// library's own decode of the same chunks: 1080p T8RA and T8RG frames of the
// bench tool's picture, imported as bgra and bgrx through
// imGetSourceVideo, and through the asynchronous importer with several
// frames in flight. Each runs at one codec thread and at the library's own
// choice (every processor the process may run on); the importer is linked
// statically for its thread-count seam, the module's code all the same.
//
// The fake host plays a host with a frame cache: a disposed frame's memory
// serves the next frame, as the host's cache hands memory out again. A host
// allocating and zeroing every frame afresh would add that work to every
// figure here. Its frame rows are 7680 bytes, the pixels' size, as a host
// lays out a 1080p frame, or 32 bytes longer, as the tests' host pads them:
// the codec then decodes every row on its own (its work rows pair with the
// frame's rows modulo 64 bytes), which costs the decode itself, not the
// importer. Before timing, the imported frame is checked against the
// library's decode of the same chunk.
//
// A second library figure decodes chunks that a thread copies in just ahead,
// as the importer reads them; the first decodes chunks untouched for many
// frames, as the bench tool does. The gap between the two is the read's,
// the gap from the second to the imports the importer's.
//
// With --image photo.ppm (as the bench tool takes it) the frames hold the
// photograph's centre and the bench tool's matte as alpha, so that the
// figures compare with the tool's decode of the same picture; without it,
// the generated picture.
//
// On a machine shared with other work, run with repetitions and read the
// minimum: --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_formats.h"
#include "bench_image.h"
#include "checked_frame.h"
#include "codec/frame_types.h"
#include "fake_host/fake_host.h"
#include "fake_host/importer_host.h"
#include "importer/video_info.h"
#include "plugins/common/support/temp_folder.h"
#include "plugins/premiere/importer/importer_files.h"
#include "support/format_tables.h"
#include "threads/task_queue.h"

extern "C" std::int32_t xImportEntry(std::int32_t selector, premiere::StandardParms* parms,
                                     void* param1, void* param2);

namespace {

using namespace premiere;
using importer_test::Bytes;
using importer_test::VideoFile;
using importer_test::Written;

constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
// Two seconds of 25p, played round and round. A host plays through a clip;
// a loop of a few frames would make every few frames a jump back to the
// first, whose chunk nobody read ahead, and would keep the library's
// decode of the same few chunks in the processor's cache.
constexpr std::uint32_t kFrames = 50;
constexpr std::int64_t kTicksPerFrame = fake_host::FakeHost::kTicksPerSecond / 25;

// Frames are made from and imported into the same 4-byte layout: with
// alpha as bgra, without as bgrx.
struct Route {
    const char* fourcc;
    std::int32_t input;
    std::int32_t compressed;
    const char* hostFormat;
};
const Route kRoutes[] = {{"T8RA", TERVOLIN_BGRA, TERVOLIN_COMP_RGBA, "bgra"},
                         {"T8RG", TERVOLIN_BGRX, TERVOLIN_COMP_RGB, "bgrx"}};

PrPixelFormat hostFormat(int route) {
    const char* code = kRoutes[route].hostFormat;
    return static_cast<PrPixelFormat>(
        std::uint32_t(std::uint8_t(code[0])) | std::uint32_t(std::uint8_t(code[1])) << 8 |
        std::uint32_t(std::uint8_t(code[2])) << 16 | std::uint32_t(std::uint8_t(code[3])) << 24);
}

// The --image photograph; empty for the generated picture.
bench::RgbImage gPhoto;

// The frames' BGRA pixels, top row first: the photograph as the bench tool
// makes its BGRA frames, or the generated picture.
std::vector<std::uint8_t> framePicture() {
    if (gPhoto.rgb.empty()) return bench::HostBgraPicture(kWidth, kHeight);
    const bench::FormatRecipe& recipe = *bench::FindRecipe(TERVOLIN_BGRA);
    bench::CheckedFrame frame(recipe, kWidth, kHeight);
    recipe.fill(bench::Crop(gPhoto, kWidth, kHeight), frame);
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t{kWidth} * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        pixels.insert(pixels.end(), frame.Row(0, y), frame.Row(0, y) + kWidth * 4);
    return pixels;
}

// One 1080p file per route, written once.
struct RouteFile {
    VideoFile recipe;
    Written written;
    std::u16string path;
};
RouteFile& routeFile(int route) {
    static plugin_test::TempFolder folder;
    static RouteFile files[2];
    RouteFile& file = files[route];
    if (file.path.empty()) {
        file.recipe.width = kWidth;
        file.recipe.height = kHeight;
        file.recipe.fourcc = kRoutes[route].fourcc;
        file.recipe.inputFormat = kRoutes[route].input;
        file.recipe.compressed = kRoutes[route].compressed;
        file.recipe.frames = kFrames;
        const std::vector<std::uint8_t> picture = framePicture();
        file.recipe.picture.assign(picture.begin(), picture.end());
        const std::string path = folder.file(std::string(kRoutes[route].fourcc) + ".avi");
        file.written = importer_test::writeVideoFile(path, file.recipe);
        file.path = std::u16string(path.begin(), path.end());
    }
    return file;
}

int routeOf(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}
std::int32_t threadsOf(const benchmark::State& state) {
    return static_cast<std::int32_t>(state.range(1));
}
// Bytes past the pixels in the host's frame rows (0 for the library's
// figures, whose frames have none).
std::int32_t rowPaddingOf(const benchmark::State& state) {
    return static_cast<std::int32_t>(state.range(2));
}

// Frames per second, and the compression ratio: how much of a frame each
// import reads from the file.
void label(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    double compressed = 0;
    for (const Bytes& chunk : routeFile(routeOf(state)).written.compressed)
        compressed += static_cast<double>(chunk.size());
    state.counters["ratio"] = double(kWidth) * kHeight * 4 * kFrames / compressed;
    state.SetLabel(std::string(kRoutes[routeOf(state)].fourcc) +
                   (threadsOf(state) == 1 ? " 1 thread" : " all threads") +
                   (rowPaddingOf(state) != 0 ? ", padded rows" : ""));
}

// Runs `next` (one frame; false when it fails) through the clip once
// untimed, then timed: a host's frame cache, the importer's buffers and the
// codec's working memory are then warm, as they are a moment into playback,
// rather than faulted in page by page during the first timed frames.
template <typename Next>
void playClip(benchmark::State& state, Next next) {
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        if (!next()) {
            state.SkipWithError("import failed");
            return;
        }
    }
    for (auto _ : state) {
        if (!next()) {
            state.SkipWithError("import failed");
            return;
        }
        benchmark::ClobberMemory();
    }
    label(state);
}

// The library's decode of every chunk into a frame laid out as the host's.
class LibraryDecoder {
public:
    LibraryDecoder(int route, std::int32_t threads) : file_(routeFile(route)) {
        if (threads != 0) {
            tervolin_set_param_value(static_cast<std::int32_t>(codec_.handle()),
                                     TERVOLIN_NUM_THREADS, threads);
        }
        // bgra and bgrx frames are bottom-up on the host.
        TervolinFrameTypeEx out =
            extendedFrameType(kWidth, kHeight, kRoutes[route].input, TERVOLIN_FLAG_FLIP);
        codec_.decompressBegin(file_.written.streamHeader.data(),
                               static_cast<std::int32_t>(file_.written.streamHeader.size()),
                               asFrameType(&out), nullptr);
        planes_.plane[0] = {pixels_.data(), kWidth * 4, static_cast<std::int32_t>(pixels_.size())};
    }
    ~LibraryDecoder() { codec_.decompressEnd(); }

    const Bytes& decode(std::uint32_t frame) {
        return decodeChunk(file_.written.compressed[frame % kFrames]);
    }
    const Bytes& decodeChunk(const Bytes& data) {
        codec_.decompress(data.data(), static_cast<std::int32_t>(data.size()), &planes_);
        return pixels_;
    }

private:
    const RouteFile& file_;
    TervolinCodec codec_;
    Bytes pixels_ = Bytes(std::size_t{kWidth} * kHeight * 4);
    TervolinPlanes planes_{};
};

void BM_LibraryDecode(benchmark::State& state) {
    LibraryDecoder decoder(routeOf(state), threadsOf(state));
    std::uint32_t frame = 0;
    playClip(state, [&] {
        decoder.decode(frame++);
        return true;
    });
}

// The same decode of chunks that a kept thread copies into two buffers in
// turn, each while the frame before it decodes, as the importer reads ahead
// (a read from the system's file cache is such a copy). BM_LibraryDecode
// decodes chunks nobody has written for many frames; the difference is what
// reading the next chunk costs the decode beside it, before any of the
// importer's own work.
void BM_LibraryDecodeReadAhead(benchmark::State& state) {
    LibraryDecoder decoder(routeOf(state), threadsOf(state));
    const std::vector<Bytes>& chunks = routeFile(routeOf(state)).written.compressed;
    Bytes buffers[2];
    threads::TaskQueue reads;
    const auto readAhead = [&](std::uint32_t frame) {
        return reads.push([&buffers, &chunks, frame] {
            const Bytes& chunk = chunks[frame % kFrames];
            buffers[frame % 2].assign(chunk.begin(), chunk.end());
        });
    };
    threads::TaskQueue::Ticket read = readAhead(0);
    std::uint32_t frame = 0;
    playClip(state, [&] {
        reads.wait(read);
        read = readAhead(frame + 1);
        decoder.decodeChunk(buffers[frame % 2]);
        ++frame;
        return true;
    });
    reads.waitForAll();
}

// A host session at the state's codec thread count and row padding: init,
// open, parse.
struct Session {
    explicit Session(const benchmark::State& state) : driver(host, xImportEntry) {
        const int route = routeOf(state);
        host.recycleFrameMemory();
        host.setRowPadding(rowPaddingOf(state));
        VideoInfo::setCodecThreadsForTests(threadsOf(state));
        ImporterInfoRecord info{};
        driver.call(imInit, &info, nullptr);
        InitFormatTables(host.basicSuite());
        if (driver.open(routeFile(route).path, 0) != imNoErr) throw std::runtime_error("open");
        FileInfoRecord fileInfo{};
        if (driver.getInfo(0, fileInfo) != imNoErr) throw std::runtime_error("parse");
    }
    ~Session() {
        driver.close();
        driver.call(imShutdown, nullptr, nullptr);
        VideoInfo::setCodecThreadsForTests(0);
    }
    fake_host::FakeHost host;
    fake_host::ImporterDriver driver;
};

// Whether the frame the host received holds what the library decodes.
bool sameAsLibrary(PPixHandle frame, int route) {
    LibraryDecoder decoder(route, 0);
    const Bytes& expected = decoder.decode(0);
    for (std::int32_t row = 0; row < kHeight; ++row) {
        const char* got = frame->pixels.data() + std::size_t(row) * frame->rowBytes;
        if (std::memcmp(got, expected.data() + std::size_t(row) * kWidth * 4, kWidth * 4) != 0) {
            return false;
        }
    }
    return true;
}

void BM_ImportSync(benchmark::State& state) {
    Session session(state);
    const PrPixelFormat format = hostFormat(routeOf(state));
    PPixHandle first = nullptr;
    if (session.driver.getSourceVideo(0, {{0, 0, format}}, &first) != imNoErr ||
        !sameAsLibrary(first, routeOf(state))) {
        state.SkipWithError("the imported frame differs from the library's decode");
        return;
    }
    session.driver.disposeFrame(first);
    std::uint32_t frame = 0;
    playClip(state, [&] {
        PPixHandle handle = nullptr;
        if (session.driver.getSourceVideo((frame++ % kFrames) * kTicksPerFrame, {{0, 0, format}},
                                          &handle) != imNoErr) {
            return false;
        }
        session.driver.disposeFrame(handle);
        return true;
    });
}

// Announces kInFlight frames ahead of the one collected.
void BM_ImportAsync(benchmark::State& state) {
    constexpr std::uint32_t kInFlight = 4;
    Session session(state);
    AsyncCreationRecord record{};
    session.driver.createAsync(record);
    fake_host::AsyncDriver async(record.entry, record.asyncImporter);
    const PrPixelFormat format = hostFormat(routeOf(state));
    PPixHandle first = nullptr;
    if (async.getFrame(0, {{0, 0, format}}, &first) != aiNoError ||
        !sameAsLibrary(first, routeOf(state))) {
        state.SkipWithError("the imported frame differs from the library's decode");
        async.close();
        return;
    }
    session.driver.disposeFrame(first);
    std::uint32_t announced = 0;
    std::uint32_t collected = 0;
    playClip(state, [&] {
        while (announced < collected + kInFlight)
            async.initiate((announced++ % kFrames) * kTicksPerFrame, {{0, 0, format}});
        PPixHandle handle = nullptr;
        if (async.getFrame((collected++ % kFrames) * kTicksPerFrame, {{0, 0, format}}, &handle) !=
            aiNoError) {
            return false;
        }
        session.driver.disposeFrame(handle);
        return true;
    });
    async.close();
}

// With repetitions, the minimum beside the mean and median.
void Measured(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics("min", [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
        });
}

// Route x codec threads (1, or 0 for the library's own choice).
void RoutesAndThreads(benchmark::internal::Benchmark* b) {
    for (int route = 0; route < 2; ++route) {
        b->Args({route, 1, 0});
        b->Args({route, 0, 0});
    }
    Measured(b);
}

// The same x the host's row padding: none, then 32 bytes.
void RoutesThreadsAndRows(benchmark::internal::Benchmark* b) {
    for (int route = 0; route < 2; ++route) {
        for (int threads : {1, 0}) {
            b->Args({route, threads, 0});
            b->Args({route, threads, 32});
        }
    }
    Measured(b);
}

BENCHMARK(BM_LibraryDecode)->Apply(RoutesAndThreads);
BENCHMARK(BM_LibraryDecodeReadAhead)->Apply(RoutesAndThreads);
BENCHMARK(BM_ImportSync)->Apply(RoutesThreadsAndRows);
BENCHMARK(BM_ImportAsync)->Apply(RoutesThreadsAndRows);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::TakeImageOption(&argc, argv, &gPhoto)) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
