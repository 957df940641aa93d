// The picture the bench tool measures with: a photograph read from a binary
// PPM, or generated content when none is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel, rows top-down

    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Reads an 8-bit binary PPM (P6, maximum 255); false when the file is not one.
bool ReadPpm(const std::string& path, RgbImage* image);

// Takes `--image PATH` out of the arguments (the rest keep their order, for
// a benchmark library's own parsing) and reads that PPM into `photo`, which
// stays empty without the option. False, with a message on stderr, when the
// file is not a binary PPM.
bool TakeImageOption(int* argc, char** argv, RgbImage* photo);

// Smooth gradients, texture and mild noise: a stand-in for a photograph.
RgbImage GeneratedImage(int width, int height);

// The centre of `source`, cropped (or tiled, when smaller) to the size.
RgbImage Crop(const RgbImage& source, int width, int height);

// The generated picture as a Vegas host lays out BGRA frames: rows
// bottom-up, a luma-like matte as alpha.
std::vector<uint8_t> HostBgraPicture(int width, int height);

}  // namespace bench
