#pragma once
// AVI files for the read tests, made with the plug-ins' own writer and the
// codec library: synthetic BGRX (X = 255) or BGRA pictures compressed into
// one of the compressed formats, optionally with PCM audio streams.

#include <tervolin.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vegas_harness {

struct AudioRecipe {
    std::uint16_t channels = 2;
    std::uint16_t bits = 16;
    std::uint32_t rate = 48000;
    // Payload bytes of each chunk, one chunk after each video frame (and
    // the rest after the last one).
    std::vector<std::uint32_t> chunkBytes = std::vector<std::uint32_t>(3, 1920 * 4);
};

struct AviRecipe {
    std::int32_t format = TERVOLIN_COMP_RGB;
    std::int32_t width = 64;
    std::int32_t height = 48;
    // One entry per frame: true for a picture, false for an empty chunk
    // (a repeated frame).
    std::vector<bool> pictures = {true, true, true};
    std::vector<AudioRecipe> audio;
    // The audio streams precede the video stream in the file.
    bool audioFirst = false;
    std::uint32_t rate = 25;
    std::uint32_t scale = 1;
    // Super indexes sized for a small file (fuzz seeds), not the product's
    // 64 KiB each.
    bool smallIndexReserve = false;
};

struct TestAvi {
    // BGRX or BGRA, the pixel format the pictures were compressed from.
    std::int32_t sourceFormat = 0;
    std::size_t frameBytes = 0;
    // Per frame the source pixels (rows bottom-up, as the host lays them
    // out) and the chunk written (empty for a repeated frame).
    std::vector<std::vector<std::uint8_t>> pixels;
    std::vector<std::vector<std::uint8_t>> chunks;
    std::vector<std::uint8_t> streamHeader;
    // Per audio stream, every byte written.
    std::vector<std::vector<std::uint8_t>> audio;
};

// Writes the file; false when the library refuses to compress the format
// from its source pixel format (a route this build lacks).
bool writeTestAvi(const std::string& path, const AviRecipe& recipe, TestAvi* written);

// The chunk decoded through the library's exports into the source pixel
// format, flipped as the host wants it.
std::vector<std::uint8_t> decodeDirect(const TestAvi& avi, const AviRecipe& recipe,
                                       const std::vector<std::uint8_t>& chunk);

}  // namespace vegas_harness
