// Fuzz target: arbitrary bytes as a file the Vegas plug-in is asked to read.
// Runs the probes (of a file on disk, by name and by handle, and of an
// in-memory file), then the full open through the read class (the file
// object and its streams read the bytes through an in-memory file behind
// the plug-in's file opener), asks every text and number query of the file
// and its streams, reads every frame of the video stream into a host token
// and a few sample ranges of every audio stream, clones the file and reads
// through the clone, then closes and reopens it and reads again through a
// stream handed out before. Any crash, memory error, leak or allocation the
// input cannot justify is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "avi/avi_reader.h"
#include "fileio/win_file.h"
#include "input_file.h"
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

// Reads frames -1 to `limit` - 1 (and the last, past the end ones) of the
// stream.
void readFrames(vegas::ISfReadVideoStream* video, std::int64_t limit) {
    std::int64_t frames = 0;
    std::int32_t bytes = 0;
    if (video->GetFrameCount(&frames) != S_OK || video->GetFrameBytes(&bytes) != S_OK ||
        bytes <= 0 || bytes > kLargestFrame) {
        return;
    }
    std::vector<std::uint8_t> memory(static_cast<std::size_t>(bytes));
    vegas::SfMemoryToken token = directToken(memory);
    vegas::HostFrameRecord record{};
    std::int64_t dataSize = 0;
    for (std::int64_t frame = -1; frame <= frames && frame < limit; ++frame)
        video->ReadFrame(frame, nullptr, &token, &record, &dataSize);
    video->ReadFrame(frames - 1, nullptr, &token, &record, nullptr);
    video->ReadFrame(frames, nullptr, &token, &record, nullptr);
}

void describeVideo(vegas::ISfReadVideoStream* video) {
    std::int32_t kind = 0, index = 0;
    std::int64_t value = 0;
    double rate = 0;
    vegas::HostStreamFormat format{};
    vegas::HostFrameRecord record{};
    video->GetCaps(&kind);
    video->GetStreamType(&kind, &index, &index);
    video->GetStreamLength(&value);
    video->GetStreamStart(&value);
    video->GetOutputFormat(&format);
    video->GetFileFormat(&format);
    video->GetFormat(&format);
    video->GetFrameRecord(0, nullptr, &record);
    video->GetValue21(&rate);
    video->GetFrameRate(&rate);
}

// The stream's object, or null.
vegas::ISfReadVideoStream* videoStream(vegas::ISfReadFile* file) {
    void* stream = nullptr;
    if (file->GetStream(0, &stream, nullptr) != S_OK) return nullptr;
    return static_cast<vegas::ISfReadVideoStream*>(stream);
}

void readVideo(vegas::ISfReadFile* file) {
    vegas::ISfReadVideoStream* video = videoStream(file);
    if (video == nullptr) return;
    describeVideo(video);
    readFrames(video, kFramesRead);
    video->Release();
}

// Every text and number the host asks of the file and its streams, into
// buffers of a fair and of a tiny size.
void describeFile(vegas::ISfReadFile* file, std::int32_t streams) {
    char16_t text[256];
    std::uint64_t number = 0;
    for (std::int32_t kind = 0; kind <= 6; ++kind) {
        for (const std::int32_t capacity : {256, 1}) {
            file->GetFileText(text, capacity, kind);
            for (std::int32_t stream = -1; stream <= streams; ++stream)
                file->GetStreamText(text, capacity, stream, kind);
        }
        for (const std::int32_t size : {8, 2}) {
            file->GetFileNumber(&number, size, kind);
            for (std::int32_t stream = -1; stream <= streams; ++stream)
                file->GetStreamNumber(&number, size, stream, kind);
        }
    }
    std::int64_t duration = 0;
    file->GetDuration(&duration);
    file->GetPath(text, 256);
    if (streams <= 0 || streams > 4096) return;
    std::vector<std::int32_t> kinds(static_cast<std::size_t>(streams));
    file->GetStreamKinds(kinds.data());
    std::vector<vegas::HostStreamFormat> formats(static_cast<std::size_t>(streams));
    file->GetStreamFormats(0, streams, formats.data());
    for (std::int32_t stream = -1; stream <= streams; ++stream) {
        std::int32_t kind = 0, index = 0;
        file->GetStreamKind(stream, &kind, &index);
        file->MapStream(stream, 0, &index);
    }
}

// The host's probes of a file on disk: by name, and by handle with the
// first bytes it read (all 12, and too few to check).
void probeOnDisk(const std::uint8_t* data, std::size_t size) {
    const std::u16string path = fuzz_input::writeInputFile(data, size);
    auto* readClass = new vegas::CReadFileClass();
    readClass->AddRef();
    readClass->ProbeName(path.c_str());
    fileio::WinFile file;
    if (file.open(path, fileio::kOpenRead | fileio::kOpenShareRead)) {
        readClass->ProbeHandle(file.handle(), data, static_cast<std::int32_t>(size < 12 ? size : 12));
        readClass->ProbeHandle(file.handle(), data, size < 8 ? static_cast<std::int32_t>(size) : 8);
    }
    readClass->Release();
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
    probeOnDisk(data, size);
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
        describeFile(file, streams);
        readVideo(file);
        for (std::int32_t index = 1; index < streams; ++index)
            readAudio(file, index);

        void* clone = nullptr;
        if (file->Clone(&clone) == S_OK) {
            auto* cloned = static_cast<vegas::ISfReadFile*>(clone);
            if (vegas::ISfReadVideoStream* video = videoStream(cloned)) {
                readFrames(video, 2);
                video->Release();
            }
            cloned->Release();
        }

        // A stream handed out before the file closes reads the reopened file.
        vegas::ISfReadVideoStream* kept = videoStream(file);
        file->Close();
        file->IsOpen();
        if (kept != nullptr) readFrames(kept, 1);  // its file is closed
        if (file->Open() == S_OK) {
            file->IsOpen();
            if (kept != nullptr) readFrames(kept, 2);
            if (streams > 1) readAudio(file, 1);
        }
        if (kept != nullptr) kept->Release();
        file->Release();
    }
    readClass->Release();
    gInput = nullptr;
    return 0;
}
