// Fuzz target: arbitrary bytes as a file the Vegas plug-in is asked to read.
// Runs the probe, then the full open through the read class (the file
// object and its streams read the bytes through an in-memory file behind
// the plug-in's file opener), reads every frame of the video stream into a
// host token and a few sample ranges of every audio stream. Any crash,
// memory error, leak or allocation the input cannot justify is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "avi/avi_reader.h"
#include "kit/sf_read_streams.h"
#include "module_tables.h"
#include "plugins/common/support/file_doubles.h"
#include "read/file_opener.h"
#include "read/read_file_class.h"
#include "read/video_probe.h"

namespace {

// Frames read per input, and the largest decoded frame a token is made
// for: enough to reach every chunk of a small file without making big
// inputs slow or a huge frame size allocate host memory here.
constexpr std::int64_t kFramesRead = 64;
constexpr std::int32_t kLargestFrame = 1 << 22;
// The codec library sizes its buffers from the frame size the stream
// header declares, as it must for real frames; inputs declaring more pixels
// than this are probed but not opened, so that the target stays within the
// fuzzer's memory limit.
constexpr std::uint64_t kLargestPixels = 1 << 22;

// The frame size the first video stream's codec stream header declares (0
// when there is none).
std::uint64_t declaredPixels(plugin_test::MemoryFile& file) {
    AviReader reader;
    file.seek(0);
    if (!reader.parse(file, true)) return 0;
    const std::vector<std::size_t> videos = reader.findStreams(avi::kVideo);
    if (videos.empty()) return 0;
    const std::vector<std::uint8_t> header = reader.streams()[videos.front()]->formatExtraData();
    if (header.size() < 24) return 0;
    std::uint32_t width = 0, height = 0;
    std::memcpy(&width, header.data() + 16, 4);
    std::memcpy(&height, header.data() + 20, 4);
    return std::uint64_t{width} * height;
}

const std::vector<std::uint8_t>* gInput = nullptr;

vegas::SfMemoryToken directToken(std::vector<std::uint8_t>& memory) {
    vegas::SfMemoryToken token;
    vegas::SfInitLocalMemoryToken(&token, memory.data(), static_cast<std::int64_t>(memory.size()));
    return token;
}

void readVideo(vegas::ISfReadFile* file) {
    void* stream = nullptr;
    if (file->GetStream(0, &stream, nullptr) != S_OK) return;
    auto* video = static_cast<vegas::ISfReadVideoStream*>(stream);
    std::int64_t frames = 0;
    std::int32_t bytes = 0;
    if (video->GetFrameCount(&frames) == S_OK && video->GetFrameBytes(&bytes) == S_OK &&
        bytes > 0 && bytes <= kLargestFrame) {
        std::vector<std::uint8_t> memory(static_cast<std::size_t>(bytes));
        vegas::SfMemoryToken token = directToken(memory);
        vegas::HostFrameRecord record{};
        for (std::int64_t frame = -1; frame <= frames && frame < kFramesRead; ++frame)
            video->ReadFrame(frame, nullptr, &token, &record, nullptr);
    }
    video->Release();
}

void readAudio(vegas::ISfReadFile* file, std::int32_t index) {
    void* stream = nullptr;
    if (file->GetStream(index, &stream, nullptr) != S_OK) return;
    auto* audio = static_cast<vegas::ISfReadAudioStream*>(stream);
    std::int64_t samples = 0;
    std::vector<std::uint8_t> memory(4096);
    vegas::SfMemoryToken token = directToken(memory);
    if (audio->GetSampleCount(&samples) == S_OK) {
        const std::int64_t starts[] = {0, 1, samples / 2, samples - 1, samples, -1};
        for (const std::int64_t first : starts) {
            std::int64_t read = 0;
            audio->ReadSamples(first, &token, 1 << 20, &read);
        }
    }
    audio->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        vegas::setReadFileOpenerForTest([](const std::u16string&) {
            return std::make_unique<plugin_test::MemoryFile>(*gInput);
        });
        vegas::builtModuleTables();
        return true;
    }();
    (void)ready;
    const std::vector<std::uint8_t> input(data, data + size);
    plugin_test::MemoryFile probed(input);
    try {
        vegas::probeFile(probed, vegas::moduleTables().formatTables());
    } catch (const std::exception&) {
    }

    if (declaredPixels(probed) > kLargestPixels) return 0;
    gInput = &input;

    auto* readClass = new vegas::CReadFileClass();
    readClass->AddRef();
    void* object = nullptr;
    if (readClass->OpenReadFile(&object, nullptr, nullptr, u"input.avi", 1) == S_OK) {
        auto* file = static_cast<vegas::ISfReadFile*>(object);
        std::int32_t streams = 0;
        file->GetStreamCount(&streams);
        readVideo(file);
        for (std::int32_t index = 1; index < streams; ++index)
            readAudio(file, index);
        file->Release();
    }
    readClass->Release();
    gInput = nullptr;
    return 0;
}
