#pragma once
// Exports through an exporter entry point against the fake host, and what
// the tests need to look at the result: the parameters of one export, the
// AVI read back, and the frames the library makes of the rendered pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "avi/avi_reader.h"
#include "codec/frame_types.h"
#include "codec/tervolin_codec.h"
#include "fake_host/export_loop.h"
#include "fake_host/fake_host.h"
#include "host/exporter_records.h"
#include "plugins/common/support/file_doubles.h"
#include "support/format_tables.h"
#include "support/texts.h"

namespace export_test {

using premiere::PrPixelFormat;
using EntryPoint = std::int32_t (*)(std::int32_t, premiere::StandardParms*, void*, void*);

constexpr std::int64_t kTicks = fake_host::FakeHost::kTicksPerSecond;
constexpr std::int64_t kNtscFrame = kTicks * 1001 / 30000;
constexpr std::uint32_t kPluginID = 77;

inline PrPixelFormat format(const char (&code)[5]) {
    return premiere::pixelFormatCode(code);
}

// One export's parameters as a preset leaves them in the host.
struct VideoExport {
    std::int32_t subType = premiere::multiCharConstant("T8RG");
    PrPixelFormat renderFormat = 0;  // automatic
    std::int32_t width = 64;
    std::int32_t height = 32;
    std::int64_t ticksPerFrame = kTicks / 25;
    std::int32_t fieldType = 0;
    std::int32_t colorSpace = 2;
    std::int64_t frames = 3;
    std::int64_t startTime = 0;
    // The end of the range, when not start + frames x ticks per frame.
    std::optional<std::int64_t> endTime;
    // Audio, exported when `audio` is set (a fake_host::SequenceAudio must
    // then be alive).
    bool audio = false;
    double sampleRate = 48000;
    std::int32_t channelType = 2;  // stereo
    std::int32_t sampleType = 3;   // 16-bit
    bool exportLog = false;
};

inline premiere::ParamValue value(std::int64_t bits) {
    premiere::ParamValue result = premiere::ParamValue();
    result.timeValue = bits;
    return result;
}

inline void applyParams(fake_host::FakeHost& host, const VideoExport& video) {
    const auto intValue = [](std::int32_t v) {
        premiere::ParamValue result = premiere::ParamValue();
        result.intValue = v;
        return result;
    };
    host.setParamValue("ADBEVideoCodec", intValue(video.subType));
    host.setParamValue("RenderPixelFormat", intValue(video.renderFormat));
    host.setParamValue("ADBEVideoWidth", intValue(video.width));
    host.setParamValue("ADBEVideoHeight", intValue(video.height));
    host.setParamValue("ADBEVideoFPS", value(video.ticksPerFrame));
    host.setParamValue("ADBEVideoFieldType", intValue(video.fieldType));
    premiere::ParamValue aspect = premiere::ParamValue();
    aspect.ratioValue = {1, 1};
    host.setParamValue("ADBEVideoAspect", aspect);
    host.setParamValue("ColorSpace", intValue(video.colorSpace));
    host.setParamValue("ExportLog", intValue(video.exportLog ? 1 : 0));
    premiere::ParamValue rate = premiere::ParamValue();
    rate.floatValue = video.sampleRate;
    host.setParamValue("ADBEAudioRatePerSecond", rate);
    host.setParamValue("ADBEAudioNumChannels", intValue(video.channelType));
    host.setParamValue("ADBEAudioSampleType", intValue(video.sampleType));
}

// An exporter instance from exSelBeginInstance to exSelEndInstance, between
// startup and shutdown, exporting through `entry`.
class ExportSession {
public:
    ExportSession(fake_host::FakeHost& host, EntryPoint entry) : host_(host), entry_(entry) {
        alignas(8) premiere::ExporterInfoRecord info{};
        EXPECT_EQ(call(premiere::exSelStartup, &info), 0);
        head_.exporterPluginID = kPluginID;
        EXPECT_EQ(call(premiere::exSelBeginInstance, &head_), 0);
        // The test's own copy of the format tables.
        premiere::InitFormatTables(host.basicSuite());
    }
    ~ExportSession() {
        EXPECT_EQ(call(premiere::exSelEndInstance, &head_), 0);
        EXPECT_EQ(call(premiere::exSelShutdown, nullptr), 0);
    }
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    std::int32_t call(std::int32_t selector, void* record) {
        return entry_(selector, host_.standardParms(), record, nullptr);
    }

    // Runs exSelExport with the parameters set; returns its result.
    std::int32_t exportVideo(const VideoExport& video) {
        applyParams(host_, video);
        alignas(8) premiere::ExportRecord record{};
        record.head = head_;
        record.fileObject = fake_host::FakeHost::kExportFileObject;
        record.startTime = video.startTime;
        record.endTime =
            video.endTime.value_or(video.startTime + video.frames * video.ticksPerFrame);
        record.exportVideo = 1;
        record.exportAudio = video.audio ? 1 : 0;
        record.maximumRenderQuality = 1;
        return call(premiere::exSelExport, &record);
    }

private:
    fake_host::FakeHost& host_;
    EntryPoint entry_;
    alignas(8) premiere::ExporterInstanceHead head_{};
};

// The exported file, parsed.
struct ExportedFile {
    explicit ExportedFile(const std::vector<char>& bytes)
        : file(std::vector<std::uint8_t>(bytes.begin(), bytes.end())) {
        file.seek(0);
        parsed = reader.parse(file, false);
    }
    const AviStream& video() const { return *reader.streams().at(0); }
    // A stream's chunks; the video stream's by default.
    const std::vector<AviChunkEntry>& chunks(std::size_t stream = 0) const {
        const AviStream& record = *reader.streams().at(stream);
        return record.indexValid ? record.odmlChunks : record.idx1Chunks;
    }
    std::vector<std::uint8_t> chunk(std::size_t index, std::size_t stream = 0) {
        const AviChunkEntry& entry = chunks(stream).at(index);
        const auto begin = file.bytes().begin() + entry.offset;
        return std::vector<std::uint8_t>(begin, begin + entry.size);
    }
    plugin_test::MemoryFile file;
    AviReader reader;
    bool parsed = false;
};

// The picture as the host frame holds it: the format's row order, rows
// packed.
inline std::vector<char> frameMemory(fake_host::FakeHost& host, PrPixelFormat pixelFormat,
                                     std::int32_t width, std::int32_t height,
                                     std::uint32_t picture) {
    std::vector<char> rows = fake_host::renderPicture(pixelFormat, width, height, picture);
    if (host.isTopLeft(pixelFormat)) return rows;
    const std::size_t packed = rows.size() / std::size_t(height);
    std::vector<char> flipped(rows.size());
    for (std::int32_t y = 0; y < height; ++y) {
        std::memcpy(flipped.data() + std::size_t(height - 1 - y) * packed,
                    rows.data() + std::size_t(y) * packed, packed);
    }
    return flipped;
}

// The pixel format's frame type at the export's size, from the test's
// tables.
inline TervolinFrameTypeEx pixelType(PrPixelFormat pixelFormat, const VideoExport& video) {
    return premiere::frameTypeOf(*premiere::GetFormatInfo_by_pixelFormat(pixelFormat), video.width,
                                 video.height, video.fieldType);
}

inline TervolinFrameTypeEx compressedType(const VideoExport& video) {
    const premiere::SubTypeInfo& subType = *premiere::GetSubTypeInfo_by_subType(video.subType);
    TervolinFrameTypeEx out{};
    out.format = TERVOLIN_EXTENDED;
    out.version = 1;
    out.ex_format = subType.trvTypeComp;
    out.color_space = video.colorSpace;
    out.range = (subType.kind & premiere::kSubTypeIsYuv) != 0 ? 1 : 2;
    return out;
}

// What the library makes of the picture in `pixelFormat`: the stream
// header and the frame.
struct Compressed {
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> frame;
};
inline Compressed compressPicture(fake_host::FakeHost& host, PrPixelFormat pixelFormat,
                                  const VideoExport& video, std::uint32_t picture) {
    std::vector<char> memory = frameMemory(host, pixelFormat, video.width, video.height, picture);
    TervolinFrameTypeEx in = pixelType(pixelFormat, video);
    TervolinFrameTypeEx out = compressedType(video);
    TervolinCodec codec;
    const void* header = nullptr;
    std::int32_t headerSize = 0;
    std::int32_t maxFrameSize = 0;
    codec.compressBegin(asFrameType(&in), asFrameType(&out), &header, &headerSize, &maxFrameSize);
    Compressed result;
    result.header.assign(static_cast<const std::uint8_t*>(header),
                         static_cast<const std::uint8_t*>(header) + headerSize);
    result.frame.resize(static_cast<std::size_t>(maxFrameSize));
    const auto rowBytes = static_cast<std::int32_t>(memory.size()) / video.height;
    TervolinPlanes planes{};
    planes.plane[0] = {memory.data(), rowBytes, static_cast<std::int32_t>(memory.size())};
    std::int32_t size = 0;
    codec.compress(&planes, result.frame.data(), &size);
    result.frame.resize(static_cast<std::size_t>(size));
    return result;
}

// A frame of the file decoded into `pixelFormat`, rows packed.
inline std::vector<char> decodeFrame(const std::vector<std::uint8_t>& header,
                                     const std::vector<std::uint8_t>& frame,
                                     PrPixelFormat pixelFormat, const VideoExport& video) {
    TervolinFrameTypeEx out = pixelType(pixelFormat, video);
    TervolinCodec codec;
    codec.decompressBegin(header.data(), static_cast<std::int32_t>(header.size()),
                          asFrameType(&out), nullptr);
    const std::int32_t rowBytes = fake_host::FakeHost::packedRowBytes(pixelFormat, video.width);
    std::vector<char> pixels(static_cast<std::size_t>(rowBytes) * std::size_t(video.height));
    TervolinPlanes planes{};
    planes.plane[0] = {pixels.data(), rowBytes, static_cast<std::int32_t>(pixels.size())};
    codec.decompress(frame.data(), static_cast<std::int32_t>(frame.size()), &planes);
    return pixels;
}

// The sub types the parameters offer, each with the render pixel formats
// the library compresses into it: YUV sub types in Rec.601 (the other
// colour space than the default), RGB ones in Rec.709 (the value the
// parameters keep for them).
struct Route {
    std::int32_t subType;
    PrPixelFormat pixelFormat;
    std::int32_t colorSpace;
};
inline std::vector<Route> offeredRoutes() {
    std::vector<Route> routes;
    for (const premiere::SubTypeInfo& subType : premiere::subTypeInfos()) {
        const bool yuv = (subType.kind & premiere::kSubTypeIsYuv) != 0;
        const std::int32_t colorSpace = yuv ? 1 : 2;
        const TervolinFrameTypeEx out{0, 0,          TERVOLIN_EXTENDED, 1, subType.trvTypeComp,
                                      0, colorSpace, yuv ? 1 : 2,       0};
        for (const premiere::FormatInfo& info : premiere::GetCompressibleFormatInfos(out))
            routes.push_back({subType.subType, info.pixelFormat, colorSpace});
    }
    return routes;
}

// Routes where the library keeps every byte of the rendered frame.
inline bool lossless(const Route& route) {
    const PrPixelFormat pixelFormat = route.pixelFormat;
    if (route.subType == premiere::multiCharConstant("T8RA"))
        return pixelFormat == format("bgra") || pixelFormat == format("argb");
    if (route.subType == premiere::multiCharConstant("T8YA"))
        return pixelFormat == format("vuya") || pixelFormat == format("VUYA");
    return false;
}

// A pixel format's letters in memory order ("bgra").
inline std::string letters(PrPixelFormat pixelFormat) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[std::size_t(i)] =
            static_cast<char>(static_cast<std::uint32_t>(pixelFormat) >> (8 * i));
    return text;
}

// Sample files for the readers we did not write, into the folder named by
// TERVOLIN_EXPORT_SAMPLES (when set), with their manifest.
class SampleManifest {
public:
    SampleManifest() {
        const char* folder = std::getenv("TERVOLIN_EXPORT_SAMPLES");
        if (folder == nullptr) return;
        folder_ = std::string(folder) + "/";
        manifest_ = std::fopen((folder_ + "manifest.json").c_str(), "w");
        if (manifest_ != nullptr) std::fprintf(manifest_, "{\"files\": [\n");
    }
    ~SampleManifest() {
        if (manifest_ == nullptr) return;
        std::fprintf(manifest_, "\n]}\n");
        std::fclose(manifest_);
    }
    // The audio stream of a file, when it has one.
    struct Audio {
        int chunks;
        long long samples;
        int sampleRate;
        int channels;
        int bits;
    };
    // A file of one video stream of `video.frames` non-empty chunks (and
    // `audio`, when given), in segments of at most the given sizes.
    void add(const std::string& name, const std::vector<char>& bytes, std::uint32_t fourcc,
             const VideoExport& video, double frameRate, std::uint32_t firstLimit = 0x3FFFFFFE,
             std::uint32_t avixLimit = 0x7FFFFFFE, const Audio* audio = nullptr) {
        if (manifest_ == nullptr) return;
        std::FILE* file = std::fopen((folder_ + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        const char letters[5] = {char(fourcc), char(fourcc >> 8), char(fourcc >> 16),
                                 char(fourcc >> 24), 0};
        std::fprintf(manifest_,
                     "%s  {\"name\": \"%s\", \"first_limit\": %u, \"avix_limit\": %u, "
                     "\"frame_rate\": %.9f, \"streams\": [\n"
                     "    {\"kind\": \"video\", \"fourcc\": \"%s\", \"chunks\": %d, "
                     "\"non_empty_chunks\": %d, \"width\": %d, \"height\": %d}",
                     first_ ? "" : ",\n", name.c_str(), firstLimit, avixLimit, frameRate, letters,
                     int(video.frames), int(video.frames), video.width, video.height);
        if (audio != nullptr) {
            std::fprintf(manifest_,
                         ",\n    {\"kind\": \"audio\", \"chunks\": %d, \"samples\": %lld, "
                         "\"sample_rate\": %d, \"channels\": %d, \"bits\": %d, "
                         "\"extensible\": false}",
                         audio->chunks, audio->samples, audio->sampleRate, audio->channels,
                         audio->bits);
        }
        std::fprintf(manifest_, "]}");
        first_ = false;
    }

private:
    std::string folder_;
    std::FILE* manifest_ = nullptr;
    bool first_ = true;
};

}  // namespace export_test
