#pragma once
// An AVI whose video streams all answer to the chunk ids of stream 0: two
// characters hold a stream number only up to 2559, so stream 2560, 5120, ...
// carry '00' again. Empty 'strl' lists between the video streams count as
// streams too. Every 'idx1' entry is '00dc'; were each entry handed to every
// stream that answers to it, the reader's lists would take streams x
// entries x 32 bytes.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "avi/avi_records.h"
#include "avi/avi_stream.h"
#include "codec/tervolin_codec.h"
#include "plugins/common/support/riff_bytes.h"
#include "plugins/common/support/temp_folder.h"

namespace plugin_test {

struct FanOut {
    std::uint32_t videoStreams = 200;
    // Empty 'strl' lists after each video stream but the last.
    std::uint32_t emptyBetween = 2559;
    std::uint32_t idx1Entries = 393216;
    // The codec's stream header, the video format's extra bytes.
    riff_bytes::Bytes streamHeader;
    std::int32_t width = 64;
    std::int32_t height = 32;
    std::uint32_t fourcc = riff::makeFourcc("T8RA");
};

// The stream header the codec writes for BGRA frames of the size, bound for
// COMP_RGBA ('T8RA').
inline riff_bytes::Bytes codecStreamHeader(std::int32_t width, std::int32_t height) {
    TervolinCodec codec;
    TervolinFrameType in{width, height, TERVOLIN_BGRA};
    TervolinFrameType out{width, height, TERVOLIN_COMP_RGBA};
    const void* header = nullptr;
    std::int32_t headerSize = 0;
    codec.compressBegin(&in, &out, &header, &headerSize, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(header);
    riff_bytes::Bytes copy(bytes, bytes + headerSize);
    codec.compressEnd();
    return copy;
}

// The file's bytes. Every entry names the one 8-byte '00dc' chunk in 'movi'.
inline riff_bytes::Bytes fanOutAvi(const FanOut& recipe) {
    using namespace riff_bytes;
    AviStream video(0, 0);
    video.setVideoFormat(recipe.width, recipe.height, 32, recipe.fourcc, 25, 1,
                         static_cast<std::uint32_t>(recipe.width * recipe.height * 4),
                         static_cast<std::uint32_t>(recipe.streamHeader.size()),
                         recipe.streamHeader.data());
    video.strh.dwLength = recipe.idx1Entries;
    const Bytes full =
        list("LIST", "strl", join({leaf("strh", bytesOf(video.strh)), leaf("strf", video.strf)}));
    const Bytes empty = list("LIST", "strl", {});

    AviMainHeader avih{};
    avih.dwStreams = recipe.videoStreams + (recipe.videoStreams - 1) * recipe.emptyBetween;
    Bytes hdrlChildren = leaf("avih", bytesOf(avih));
    for (std::uint32_t i = 0; i < recipe.videoStreams; ++i) {
        hdrlChildren.insert(hdrlChildren.end(), full.begin(), full.end());
        for (std::uint32_t j = 0; i + 1 < recipe.videoStreams && j < recipe.emptyBetween; ++j)
            hdrlChildren.insert(hdrlChildren.end(), empty.begin(), empty.end());
    }
    Bytes idx1;
    idx1.reserve(std::size_t{16} * recipe.idx1Entries);
    // Offsets count from the 'movi' list type: the chunk header is at 4.
    for (std::uint32_t i = 0; i < recipe.idx1Entries; ++i)
        put(idx1, AviIndexEntry{riff::makeFourcc("00dc"), kAviKeyFrame, 4, 8});
    return list("RIFF", "AVI ",
                join({list("LIST", "hdrl", hdrlChildren),
                      list("LIST", "movi", leaf("00dc", Bytes(8, 0))), leaf("idx1", idx1)}));
}

// The file of the default recipe, bound for the codec, written as "fan_out.avi"
// into `folder`; its path for the hosts, and its bytes.
inline std::u16string writeFanOutFile(const TempFolder& folder, riff_bytes::Bytes& bytes) {
    FanOut recipe;
    recipe.streamHeader = codecStreamHeader(recipe.width, recipe.height);
    bytes = fanOutAvi(recipe);
    const std::string path = folder.file("fan_out.avi");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return std::filesystem::u8path(path).u16string();
}

}  // namespace plugin_test
