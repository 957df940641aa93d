// Read-back speed of the Vegas plug-in: 1920 x 1080 frames of an 8-bit RGBA
// file (COMP_RGBA, made from the bench tool's generated picture with a
// matte as alpha) read and decoded into BGRA host tokens through the
// plug-in's exports, as the host asks for them, beside the same chunks
// decoded into the same memory through the library's exports alone (the
// decode figure the plug-in is measured against). The plug-in leaves the
// library's thread count alone, so the library uses every processor the
// process may run on: pin the process for one thread,
//   taskset -c 0 build/release/bin/bench_vegas_read
// and run it unpinned for all. Before timing, every frame read is checked
// against the picture it was compressed from.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "avi/avi_writer.h"
#include "bench_image.h"
#include "codec/frame_types.h"
#include "codec/tervolin_codec.h"
#include "fileio/win_file.h"
#include "host/file_io_ids.h"
#include "host/read_interfaces.h"
#include "platform/modules.h"
#include "riff/fourcc.h"
#include "text/utf.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 8;
constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight * 4;

// The bench tool's picture as BGRA with a luma-like matte as alpha, rows
// bottom-up as the host lays them out.
std::vector<std::uint8_t> hostPicture() {
    return bench::HostBgraPicture(kWidth, kHeight);
}

struct Stream {
    std::vector<std::uint8_t> header;
    std::vector<std::vector<std::uint8_t>> chunks;
};

Stream writeFile(const std::string& path, const std::vector<std::uint8_t>& pixels) {
    Stream stream;
    TervolinCodec codec;
    TervolinFrameTypeEx in = extendedFrameType(kWidth, kHeight, TERVOLIN_BGRA, TERVOLIN_FLAG_FLIP);
    TervolinFrameTypeEx out = extendedFrameType(0, 0, TERVOLIN_COMP_RGBA);
    const void* header = nullptr;
    std::int32_t headerSize = 0, maxFrame = 0;
    codec.compressBegin(asFrameType(&in), asFrameType(&out), &header, &headerSize, &maxFrame);
    stream.header.assign(static_cast<const std::uint8_t*>(header),
                         static_cast<const std::uint8_t*>(header) + headerSize);
    fileio::WinFile file;
    if (!file.open(text::utf8ToUtf16(path), fileio::kOpenWrite)) throw std::runtime_error(path);
    AviWriter writer(file);
    writer.setMainHeader(kWidth, kHeight, 40000);
    const std::size_t video = writer.addStream(avi::kVideo);
    writer.stream(video).setVideoFormat(kWidth, kHeight, 32, riff::makeFourcc("T8RA"), 25, 1,
                                        kFrameBytes, static_cast<std::uint32_t>(headerSize),
                                        header);
    writer.writeHeader();
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(maxFrame));
    TervolinPlanes planes{};
    planes.plane[0] = {const_cast<std::uint8_t*>(pixels.data()), kWidth * 4,
                       static_cast<std::int32_t>(kFrameBytes)};
    for (int i = 0; i < kFrames; ++i) {
        std::int32_t size = 0;
        codec.compress(&planes, chunk.data(), &size);
        writer.writeChunk(video, chunk.data(), static_cast<std::uint64_t>(size), 1, true);
        stream.chunks.emplace_back(chunk.begin(), chunk.begin() + size);
    }
    writer.finalize();
    return stream;
}

void setRateCounters(benchmark::State& state) {
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFrameBytes));
}

// The same chunks through the library's exports into a bottom-up BGRA frame.
void BM_LibraryDecode(benchmark::State& state) {
    const std::vector<std::uint8_t> pixels = hostPicture();
    const std::string path =
        (std::filesystem::temp_directory_path() / "tervolin_vegas_read_bench_lib.avi").u8string();
    const Stream stream = writeFile(path, pixels);
    std::filesystem::remove(path);
    TervolinCodec codec;
    TervolinFrameTypeEx out = extendedFrameType(0, 0, TERVOLIN_BGRA, TERVOLIN_FLAG_FLIP);
    codec.decompressBegin(stream.header.data(), static_cast<std::int32_t>(stream.header.size()),
                          asFrameType(&out), nullptr);
    std::vector<std::uint8_t> memory(kFrameBytes);
    TervolinPlanes planes{};
    planes.plane[0] = {memory.data(), kWidth * 4, static_cast<std::int32_t>(kFrameBytes)};
    codec.decompress(stream.chunks[0].data(), static_cast<std::int32_t>(stream.chunks[0].size()),
                     &planes);
    if (memory != pixels) {
        state.SkipWithError("the frame decoded differs from its picture");
        return;
    }
    std::size_t frame = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t>& chunk = stream.chunks[frame];
        codec.decompress(chunk.data(), static_cast<std::int32_t>(chunk.size()), &planes);
        frame = (frame + 1) % stream.chunks.size();
        benchmark::ClobberMemory();
    }
    setRateCounters(state);
}

void BM_VegasReadFrame(benchmark::State& state) {
    const std::vector<std::uint8_t> pixels = hostPicture();
    const std::string path =
        (std::filesystem::temp_directory_path() / "tervolin_vegas_read_bench.avi").u8string();
    writeFile(path, pixels);

    void* module = platform::loadModule(text::utf8ToUtf16(TERVOLIN_VEGAS_PLUGIN));
    if (module == nullptr) {
        state.SkipWithError("cannot load the plug-in");
        return;
    }
    using GetClassObject = HRESULT(STDMETHODCALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject =
        reinterpret_cast<GetClassObject>(platform::moduleExport(module, "DllGetClassObject"));
    void* factory = nullptr;
    void* readClass = nullptr;
    getClassObject(vegas::kPluginClassId, IID_IClassFactory, &factory);
    static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, vegas::kIidReadFileClass,
                                                         &readClass);
    static_cast<IClassFactory*>(factory)->Release();
    auto* files = static_cast<vegas::ISfReadFileClass*>(readClass);
    void* object = nullptr;
    const std::u16string widePath = text::utf8ToUtf16(path);
    void* stream = nullptr;
    if (files->OpenReadFile(&object, nullptr, nullptr, widePath.c_str(), 1) != S_OK ||
        static_cast<vegas::ISfReadFile*>(object)->GetStream(0, &stream, nullptr) != S_OK) {
        state.SkipWithError("cannot open the file");
        return;
    }
    auto* video = static_cast<vegas::ISfReadVideoStream*>(stream);

    std::vector<std::uint8_t> memory(kFrameBytes);
    vegas::SfMemoryToken token{};
    token.mode = vegas::kTokenDirect;
    token.data = memory.data();
    token.dataSize = static_cast<std::int64_t>(memory.size());
    vegas::HostFrameRecord record{};
    for (int frame = 0; frame < kFrames; ++frame) {
        std::memset(memory.data(), 0x5A, memory.size());
        if (video->ReadFrame(frame, nullptr, &token, &record, nullptr) != S_OK ||
            memory != pixels) {
            state.SkipWithError("a frame read back differs from its picture");
            return;
        }
    }
    std::int64_t frame = 0;
    for (auto _ : state) {
        video->ReadFrame(frame, nullptr, &token, &record, nullptr);
        frame = (frame + 1) % kFrames;
        benchmark::ClobberMemory();
    }
    setRateCounters(state);
    video->Release();
    static_cast<vegas::ISfReadFile*>(object)->Release();
    files->Release();
    std::filesystem::remove(path);
}

BENCHMARK(BM_LibraryDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VegasReadFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
