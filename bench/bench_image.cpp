/*
 * Supplies the RGB picture the bench tool encodes. ReadPpm loads an 8-bit binary PPM, and
 * TakeImageOption pulls --image PATH out of the command line, loads it, and leaves the other
 * arguments for a benchmark library. Without a file, GeneratedImage builds deterministic content
 * from sine waves plus fixed-seed noise. Crop fits either picture to a wanted size, and
 * HostBgraPicture turns the generated picture into bottom-up BGRA.
 */
#include "bench_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace bench {

bool ReadPpm(const std::string& path, RgbImage* image) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    file >> magic >> image->width >> image->height >> maxValue;
    // 2^14 on a side keeps the byte count of the picture far inside size_t
    // on 32-bit builds.
    if (!file || magic != "P6" || maxValue != 255 || image->width < 1 || image->height < 1 ||
        image->width > 16384 || image->height > 16384) {
        return false;
    }
    // Skips the single whitespace byte that ends the header, so reading starts at the first
    // sample.
    file.get();
    image->rgb.resize(static_cast<size_t>(image->width) * image->height * 3);
    file.read(reinterpret_cast<char*>(image->rgb.data()),
              static_cast<std::streamsize>(image->rgb.size()));
    // A short file fails here: the result is true only when every width × height × 3 byte arrived.
    return static_cast<size_t>(file.gcount()) == image->rgb.size();
}

bool TakeImageOption(int* argc, char** argv, RgbImage* photo) {
    // argv[0] is always kept, and surviving arguments are compacted toward the front; an --image
    // with no path after it is kept like any other argument.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], "--image") == 0 && i + 1 < *argc) {
            if (!ReadPpm(argv[++i], photo)) {
                std::fprintf(stderr, "cannot read %s as a binary PPM\n", argv[i]);
                return false;
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return true;
}

RgbImage GeneratedImage(int width, int height) {
    RgbImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c) {
                // A fixed seed and a linear congruential step make every run produce the same
                // picture; (noise >> 16) % 7 - 3 adds -3..3.
                noise = noise * 1103515245u + 12345u;
                const double v = 128 + 60 * std::sin(x * (0.004 + 0.002 * c) + y * 0.003) +
                                 30 * std::sin(x * 0.05 + c) * std::cos(y * 0.07) +
                                 static_cast<int>((noise >> 16) % 7) - 3;
                p[c] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
            }
        }
    }
    return image;
}

RgbImage Crop(const RgbImage& source, int width, int height) {
    RgbImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    // The centre offset, or 0 when the source is smaller; the modulo then tiles the source, so
    // with a 1000-wide source x = 1500 reads source column 500.
    const int x0 = std::max(0, (source.width - width) / 2);
    const int y0 = std::max(0, (source.height - height) / 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::memcpy(&image.rgb[(static_cast<size_t>(y) * width + x) * 3],
                        source.At((x0 + x) % source.width, (y0 + y) % source.height), 3);
        }
    }
    return image;
}

std::vector<uint8_t> HostBgraPicture(int width, int height) {
    const RgbImage image = GeneratedImage(width, height);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        // Picture row y lands at row height - 1 - y, which gives bottom-up order.
        uint8_t* row = &pixels[static_cast<size_t>(height - 1 - y) * width * 4];
        for (int x = 0; x < width; ++x) {
            const uint8_t* rgb = image.At(x, y);
            row[4 * x + 0] = rgb[2];
            row[4 * x + 1] = rgb[1];
            row[4 * x + 2] = rgb[0];
            // The weights sum to 4, so alpha stays within 0..255: all-255 RGB gives 1020 / 4 =
            // 255.
            row[4 * x + 3] = static_cast<uint8_t>((rgb[0] + 2 * rgb[1] + rgb[2]) / 4);
        }
    }
    return pixels;
}

}  // namespace bench
