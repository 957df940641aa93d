#pragma once
// AVI files for the importer's tests, made by our own writer with frames
// the codec library compressed, and the patches that make them hostile.

#include <tervolin.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "avi/avi_writer.h"
#include "codec/tervolin_codec.h"
#include "fileio/win_file.h"
#include "riff/fourcc.h"

namespace importer_test {

using Bytes = std::vector<std::uint8_t>;

struct VideoFile {
    std::int32_t width = 64;
    std::int32_t height = 48;
    // The frames' pixels in this format, top row first.
    std::int32_t inputFormat = TERVOLIN_BGRA;
    std::int32_t compressed = TERVOLIN_COMP_RGBA;
    std::string fourcc = "T8RA";
    std::uint32_t rate = 25;
    std::uint32_t scale = 1;
    std::uint32_t frames = 4;
    // When not empty, every frame's pixels (at least the frame's bytes) in
    // place of a pattern of the frame's number.
    Bytes picture;
    // Frames stored as empty chunks (repeats of an earlier frame).
    std::set<std::uint32_t> emptyFrames;
    bool video = true;
    // Audio streams, each of one chunk of `audioChunkFrames` sample frames
    // per video frame.
    std::uint32_t audioStreams = 0;
    std::uint16_t audioTag = 1;  // 1 PCM, 3 IEEE float
    std::uint16_t audioChannels = 2;
    std::uint16_t audioBits = 16;
    std::uint32_t audioRate = 48000;
    std::uint32_t audioMask = 3;
    std::uint32_t audioChunkFrames = 1920;
    // When set, replaces wBitsPerSample in every audio format after writing
    // (sizes our writer would not store, such as 12).
    std::uint16_t audioStoredBits = 0;
    // Replaces the codec's stream header in the video format when not empty;
    // without it the video format ends after its BITMAPINFOHEADER.
    Bytes streamHeader;
    bool withoutStreamHeader = false;
};

// What was written: the codec's stream header, and for every frame its
// input pixels (a pattern of the frame's number, so frames differ) and its
// compressed bytes (also for frames stored as empty chunks).
struct Written {
    Bytes streamHeader;
    std::vector<Bytes> pixels;
    std::vector<Bytes> compressed;
    // Every audio stream's bytes, all its chunks in order (the streams hold
    // the same bytes).
    Bytes audio;
};

// A four-character code as the file stores it (first letter lowest) and as
// the host's sub types hold it (first letter highest).
inline std::uint32_t fileFourcc(const std::string& code) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(code.at(i));
    return value;
}
inline std::int32_t subTypeOf(const std::string& code) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(code.at(i));
    return static_cast<std::int32_t>(value);
}

inline Bytes framePixels(std::uint32_t frame, std::size_t bytes) {
    Bytes pixels(bytes);
    std::uint32_t state = 0x9E3779B9u * (frame + 1);
    for (std::uint8_t& byte : pixels) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return pixels;
}

void patchAudioBits(const std::string& path, std::uint16_t bits);

inline Written writeVideoFile(const std::string& path, const VideoFile& recipe) {
    Written written;
    fileio::WinFile file;
    if (!file.open(path.c_str(), fileio::kOpenWrite))
        throw std::runtime_error("cannot create " + path);
    AviWriter writer(file);
    TervolinCodec codec;
    TervolinFrameType in{recipe.width, recipe.height, recipe.inputFormat};
    TervolinFrameType out{recipe.width, recipe.height, recipe.compressed};
    const void* header = nullptr;
    std::int32_t headerSize = 0;
    std::int32_t maxFrameSize = 0;
    codec.compressBegin(&in, &out, &header, &headerSize, &maxFrameSize);
    written.streamHeader.assign(static_cast<const std::uint8_t*>(header),
                                static_cast<const std::uint8_t*>(header) + headerSize);
    Bytes streamHeader = written.streamHeader;
    if (!recipe.streamHeader.empty()) streamHeader = recipe.streamHeader;
    if (recipe.withoutStreamHeader) streamHeader.clear();
    writer.setMainHeader(static_cast<std::uint32_t>(recipe.width),
                         static_cast<std::uint32_t>(recipe.height), 40000);
    std::size_t videoStream = 0;
    if (recipe.video) {
        videoStream = writer.addStream(avi::kVideo);
        writer.stream(videoStream)
            .setVideoFormat(recipe.width, recipe.height, 32, fileFourcc(recipe.fourcc), recipe.rate,
                            recipe.scale, static_cast<std::uint32_t>(maxFrameSize),
                            static_cast<std::uint32_t>(streamHeader.size()), streamHeader.data());
    }
    std::vector<std::size_t> audio;
    for (std::uint32_t i = 0; i < recipe.audioStreams; ++i) {
        audio.push_back(writer.addStream(avi::kAudio));
        writer.stream(audio.back())
            .setAudioFormat(recipe.audioTag, recipe.audioChannels, recipe.audioRate,
                            recipe.audioBits, recipe.audioMask);
    }
    writer.writeHeader();

    TervolinPlanes planes{};
    std::vector<std::uint8_t> compressedFrame(static_cast<std::size_t>(maxFrameSize));
    const std::size_t audioChunkBytes =
        std::size_t(recipe.audioChunkFrames) * recipe.audioChannels * ((recipe.audioBits + 7) / 8);
    for (std::uint32_t frame = 0; frame < recipe.frames; ++frame) {
        // Every 8-bit format fits in 4 bytes a pixel; the planes say how
        // many it takes.
        Bytes pixels = recipe.picture.empty()
                           ? framePixels(frame, std::size_t(recipe.width) * recipe.height * 4)
                           : recipe.picture;
        codec.initPlanesCommon(&in, &planes, pixels.data());
        std::size_t bytes = 0;
        for (const TervolinPlane& plane : planes.plane)
            bytes += static_cast<std::size_t>(plane.size);
        pixels.resize(bytes);
        written.pixels.push_back(pixels);
        std::int32_t size = 0;
        codec.compress(&planes, compressedFrame.data(), &size);
        written.compressed.emplace_back(compressedFrame.begin(), compressedFrame.begin() + size);
        if (recipe.video) {
            const bool empty = recipe.emptyFrames.count(frame) != 0;
            writer.writeChunk(videoStream, compressedFrame.data(), empty ? 0 : std::uint64_t(size),
                              1, !empty);
        }
        if (!audio.empty()) {
            const Bytes chunk = framePixels(1000 + frame, audioChunkBytes);
            written.audio.insert(written.audio.end(), chunk.begin(), chunk.end());
            for (std::size_t stream : audio) {
                writer.writeChunk(stream, chunk.data(), chunk.size(), recipe.audioChunkFrames,
                                  false);
            }
        }
    }
    codec.compressEnd();
    writer.finalize();
    file.close();
    if (recipe.audioStoredBits != 0) patchAudioBits(path, recipe.audioStoredBits);
    return written;
}

inline Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Position of the first occurrence of a four-character code, or npos.
inline std::size_t find(const Bytes& bytes, const char (&code)[5], std::size_t from = 0) {
    for (std::size_t i = from; i + 4 <= bytes.size(); ++i) {
        if (std::equal(code, code + 4, bytes.begin() + static_cast<std::ptrdiff_t>(i))) return i;
    }
    return std::string::npos;
}

inline void put32(Bytes& bytes, std::size_t position, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(position + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// wBitsPerSample of every 'strf' after the video stream's.
inline void patchAudioBits(const std::string& path, std::uint16_t bits) {
    Bytes bytes = readBytes(path);
    std::size_t at = find(bytes, "strf");
    while ((at = find(bytes, "strf", at + 4)) != std::string::npos) {
        bytes.at(at + 8 + 14) = static_cast<std::uint8_t>(bits);
        bytes.at(at + 8 + 15) = static_cast<std::uint8_t>(bits >> 8);
    }
    writeBytes(path, bytes);
}

}  // namespace importer_test
