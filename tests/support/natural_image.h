// Deterministic picture content for tests and benchmarks that need something
// like a photograph without shipping one: smooth gradients, a texture of
// crossing waves, and mild noise. The same arguments give the same bytes on
// every platform (integer arithmetic only).
#pragma once

#include <cstdint>

namespace natural_image {

// A small integer sine: 128 + 127 sin(2 pi phase / 256), phase taken mod 256,
// from a quarter-wave table.
inline int32_t Wave(uint32_t phase) {
    static constexpr uint8_t kQuarter[65] = {
        0,   3,   6,   9,   12,  16,  19,  22,  25,  28,  31,  34,  37,  40,  43,  46,  49,
        51,  54,  57,  60,  63,  65,  68,  71,  73,  76,  78,  81,  83,  85,  88,  90,  92,
        94,  96,  98,  100, 102, 104, 106, 107, 109, 111, 112, 113, 115, 116, 117, 118, 120,
        121, 122, 122, 123, 124, 125, 125, 126, 126, 126, 127, 127, 127, 127};
    phase &= 255;
    const uint32_t quarter = phase / 64, offset = phase % 64;
    switch (quarter) {
        case 0:
            return 128 + kQuarter[offset];
        case 1:
            return 128 + kQuarter[64 - offset];
        case 2:
            return 128 - kQuarter[offset];
        default:
            return 128 - kQuarter[64 - offset];
    }
}

// Fills `height` rows of `width` samples (row y at data + y * pitch). `seed`
// varies the content, so the planes of one picture can differ; `scale` > 1
// draws the same scene at a lower resolution (for subsampled chroma planes).
inline void FillPlane(uint8_t* data, int32_t pitch, int32_t width, int32_t height, uint32_t seed,
                      int32_t scale = 1) {
    uint32_t noise = 0x9e3779b9u ^ (seed * 0x85ebca6bu);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = data + static_cast<intptr_t>(y) * pitch;
        const int32_t sy = y * scale;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = x * scale;
            noise = noise * 1664525u + 1013904223u;
            const int32_t gradient = (sx * 3 + sy * 2) / 16 + static_cast<int32_t>(seed * 37 % 64);
            const int32_t texture = (Wave(static_cast<uint32_t>(sx * 5 + sy) / 4) +
                                     Wave(static_cast<uint32_t>(sy * 7 - sx * 3) / 8) - 256) /
                                    6;
            const int32_t grain = static_cast<int32_t>(noise >> 29) - 4;  // -4 .. 3
            int32_t value = 40 + gradient % 160 + texture + grain;
            value = value < 0 ? 0 : value > 255 ? 255 : value;
            row[x] = static_cast<uint8_t>(value);
        }
    }
}

}  // namespace natural_image
