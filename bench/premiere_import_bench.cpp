// The Premiere importer's frame path through its entry point, against the
// library's own decode of the same frames: 1080p T8RA and T8RG frames
// imported as bgra and bgrx through imGetSourceVideo, and through the
// asynchronous importer with several frames in flight. The frames are made
// by the fake host, as the host would make them (allocated and zeroed per
// frame), so the import figures include that host work.

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fake_host/fake_host.h"
#include "fake_host/importer_host.h"
#include "fake_host/plugin_module.h"
#include "plugins/common/support/temp_folder.h"
#include "plugins/premiere/importer/importer_files.h"
#include "support/format_tables.h"

namespace {

using namespace premiere;
using importer_test::Bytes;
using importer_test::VideoFile;
using importer_test::Written;

constexpr std::uint32_t kFrames = 8;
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

fake_host::ImportEntry importEntry() {
    static fake_host::PluginModule module(TERVOLIN_IMPORTER_MODULE);
    static const auto entry = module.entry<fake_host::ImportEntry>("xImportEntry");
    return entry;
}

// One 1080p file per route, written once.
struct RouteFile {
    VideoFile spec;
    Written written;
    std::u16string path;
};
RouteFile& routeFile(int route) {
    static plugin_test::TempFolder folder;
    static RouteFile files[2];
    RouteFile& file = files[route];
    if (file.path.empty()) {
        file.spec.width = 1920;
        file.spec.height = 1080;
        file.spec.fourcc = kRoutes[route].fourcc;
        file.spec.inputFormat = kRoutes[route].input;
        file.spec.compressed = kRoutes[route].compressed;
        file.spec.frames = kFrames;
        const std::string path = folder.file(std::string(kRoutes[route].fourcc) + ".avi");
        file.written = importer_test::writeVideoFile(path, file.spec);
        file.path = std::u16string(path.begin(), path.end());
    }
    return file;
}

// The library's decode of every frame into a host-shaped bgra frame.
void BM_LibraryDecode(benchmark::State& state) {
    const RouteFile& file = routeFile(static_cast<int>(state.range(0)));
    TervolinCodec codec;
    TervolinFrameType out{1920, 1080, kRoutes[state.range(0)].input};
    codec.decompressBegin(file.written.streamHeader.data(),
                          static_cast<std::int32_t>(file.written.streamHeader.size()), &out,
                          nullptr);
    Bytes pixels(1920 * 1080 * 4);
    TervolinPlanes planes{};
    planes.plane[0] = {pixels.data(), 1920 * 4, static_cast<std::int32_t>(pixels.size())};
    std::uint32_t frame = 0;
    for (auto _ : state) {
        const Bytes& data = file.written.compressed[frame++ % kFrames];
        codec.decompress(data.data(), static_cast<std::int32_t>(data.size()), &planes);
    }
    codec.decompressEnd();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(kRoutes[state.range(0)].fourcc);
}

// A host session: init, open, parse.
struct Session {
    explicit Session(int route) : driver(host, importEntry()) {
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
    }
    fake_host::FakeHost host;
    fake_host::ImporterDriver driver;
};

void BM_ImportSync(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)));
    const PrPixelFormat bgra = hostFormat(static_cast<int>(state.range(0)));
    std::uint32_t frame = 0;
    for (auto _ : state) {
        PPixHandle handle = nullptr;
        if (session.driver.getSourceVideo((frame++ % kFrames) * kTicksPerFrame, {{0, 0, bgra}},
                                          &handle) != imNoErr) {
            state.SkipWithError("import failed");
            break;
        }
        session.driver.disposeFrame(handle);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(kRoutes[state.range(0)].fourcc);
}

// Announces `inFlight` frames ahead of the one collected.
void BM_ImportAsync(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)));
    const auto inFlight = static_cast<std::uint32_t>(state.range(1));
    AsyncCreationRecord record{};
    session.driver.createAsync(record);
    fake_host::AsyncDriver async(record.entry, record.asyncImporter);
    const PrPixelFormat bgra = hostFormat(static_cast<int>(state.range(0)));
    std::uint32_t announced = 0;
    std::uint32_t collected = 0;
    for (auto _ : state) {
        while (announced < collected + inFlight)
            async.initiate((announced++ % kFrames) * kTicksPerFrame, {{0, 0, bgra}});
        PPixHandle handle = nullptr;
        if (async.getFrame((collected++ % kFrames) * kTicksPerFrame, {{0, 0, bgra}}, &handle) !=
            aiNoError) {
            state.SkipWithError("import failed");
            break;
        }
        session.driver.disposeFrame(handle);
    }
    async.close();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(kRoutes[state.range(0)].fourcc);
}

BENCHMARK(BM_LibraryDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportSync)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportAsync)->Args({0, 4})->Args({1, 4})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
