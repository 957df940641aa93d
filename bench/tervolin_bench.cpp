// tervolin_bench: compresses and decompresses real frames through every route
// the library offers, using only its exported functions, checks that every
// lossless route gives back exactly the input, and prints per route the
// frame size, compression ratio and encode/decode speed at one thread and at
// all threads.
//
//   tervolin_bench [--image photo.ppm] [--size WxH]... [--seconds S]
//
// Without --image it uses generated content. Every pixel format is derived
// from the RGB picture by the tool itself (BT.709, limited range for YUV).
#include <tervolin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel, rows top-down

    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool ReadPpm(const std::string& path, RgbImage* image) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    file >> magic >> image->width >> image->height >> maxValue;
    if (!file || magic != "P6" || maxValue != 255 || image->width < 1 || image->height < 1) {
        return false;
    }
    file.get();
    image->rgb.resize(static_cast<size_t>(image->width) * image->height * 3);
    file.read(reinterpret_cast<char*>(image->rgb.data()),
              static_cast<std::streamsize>(image->rgb.size()));
    return static_cast<size_t>(file.gcount()) == image->rgb.size();
}

// Smooth gradients, texture and mild noise: a stand-in for a photograph.
RgbImage GeneratedImage(int width, int height) {
    RgbImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c) {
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

// The centre of `source`, cropped (or tiled, when smaller) to the size.
RgbImage Crop(const RgbImage& source, int width, int height) {
    RgbImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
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

uint8_t ClampByte(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// BT.709 limited-range Y, Cb, Cr of one RGB pixel.
void ToYuv(const uint8_t* p, uint8_t* y, uint8_t* u, uint8_t* v) {
    const double r = p[0], g = p[1], b = p[2];
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    *y = ClampByte(16 + luma * 219 / 255);
    *u = ClampByte(128 + (b - luma) / 1.8556 * 224 / 255);
    *v = ClampByte(128 + (r - luma) / 1.5748 * 224 / 255);
}

// A frame of one pixel format in one buffer, laid out by the library.
struct Frame {
    std::vector<uint8_t> bytes;
    TervolinPlanes planes{};
};

// Writes the picture into a frame of `format`; false for a format this tool
// cannot derive from RGB.
bool FillFrame(int handle, int32_t format, const RgbImage& image, Frame* frame) {
    const TervolinFrameType type = {image.width, image.height, format};
    TervolinPlanes layout;
    if (tervolin_init_planes_common(handle, &type, &layout, nullptr) != TERVOLIN_OK) return false;
    size_t total = 0;
    for (const TervolinPlane& plane : layout.plane)
        total += static_cast<size_t>(plane.size);
    // Planes start on 64-byte boundaries of a buffer with slack at both ends.
    frame->bytes.assign(total + 256, 0);
    uint8_t* base =
        frame->bytes.data() + (64 - reinterpret_cast<uintptr_t>(frame->bytes.data()) % 64);
    if (tervolin_init_planes_common(handle, &type, &frame->planes, base) != TERVOLIN_OK)
        return false;
    auto row = [&](int plane, int y) {
        return static_cast<uint8_t*>(frame->planes.plane[plane].data) +
               static_cast<size_t>(y) * frame->planes.plane[plane].pitch;
    };

    const int w = image.width, h = image.height;
    switch (format) {
        case TERVOLIN_Y8:
        case TERVOLIN_I444:
        case TERVOLIN_YV24:
        case TERVOLIN_I420:
        case TERVOLIN_YV12: {
            const bool chroma = format != TERVOLIN_Y8;
            const bool subsampled = format == TERVOLIN_I420 || format == TERVOLIN_YV12;
            const bool swapped = format == TERVOLIN_YV12 || format == TERVOLIN_YV24;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    uint8_t luma, u, v;
                    ToYuv(image.At(x, y), &luma, &u, &v);
                    row(0, y)[x] = luma;
                    if (!chroma || (subsampled && ((x | y) & 1))) continue;
                    const int cx = subsampled ? x / 2 : x, cy = subsampled ? y / 2 : y;
                    row(swapped ? 2 : 1, cy)[cx] = u;
                    row(swapped ? 1 : 2, cy)[cx] = v;
                }
            }
            return true;
        }
        case TERVOLIN_YUY2:
        case TERVOLIN_UYVY: {
            // Each pixel pair shares the average of its two pixels' chroma.
            const bool uyvy = format == TERVOLIN_UYVY;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x + 1 < w; x += 2) {
                    uint8_t luma[2], u[2], v[2];
                    ToYuv(image.At(x, y), &luma[0], &u[0], &v[0]);
                    ToYuv(image.At(x + 1, y), &luma[1], &u[1], &v[1]);
                    const uint8_t pair[4] = {luma[0], static_cast<uint8_t>((u[0] + u[1] + 1) / 2),
                                             luma[1], static_cast<uint8_t>((v[0] + v[1] + 1) / 2)};
                    uint8_t* out = row(0, y) + 2 * x;
                    for (int i = 0; i < 4; ++i)
                        out[uyvy ? i ^ 1 : i] = pair[i];
                }
            }
            return true;
        }
        default:
            return false;
    }
}

struct Timing {
    double seconds = 0;
    int frames = 0;
};

template <typename Step>
Timing TimeFrames(double minimumSeconds, Step step) {
    using Clock = std::chrono::steady_clock;
    Timing timing;
    // One untimed frame: the first frame of a stream sizes its buffers.
    if (!step()) return timing;
    const auto start = Clock::now();
    do {
        if (!step()) return {};
        ++timing.frames;
        timing.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (timing.seconds < minimumSeconds || timing.frames < 3);
    return timing;
}

bool SamePixels(const TervolinPlanes& a, const TervolinPlanes& b, const TervolinPlanes& layout) {
    for (int p = 0; p < 4; ++p) {
        if (!layout.plane[p].data) continue;
        if (std::memcmp(a.plane[p].data, b.plane[p].data,
                        static_cast<size_t>(layout.plane[p].size)) != 0) {
            return false;
        }
    }
    return true;
}

struct RouteResult {
    bool ok = false;
    bool exact = false;
    int32_t frameSize = 0;
    double encodeFps[2] = {};
    double decodeFps[2] = {};
};

RouteResult RunRoute(int32_t format, int32_t target, const RgbImage& image, double seconds) {
    RouteResult result;
    int32_t handle = 0;
    if (tervolin_open(&handle) != TERVOLIN_OK) return result;
    Frame input, output;
    int32_t processors = 1;
    tervolin_get_param(handle, TERVOLIN_NUM_THREADS, &processors, 4);
    const TervolinFrameType in = {image.width, image.height, format};
    TervolinFrameType out = {image.width, image.height, target};
    const void* header = nullptr;
    int32_t headerSize = 0, maxFrameSize = 0;
    if (FillFrame(handle, format, image, &input) && FillFrame(handle, format, image, &output) &&
        tervolin_compress_begin(handle, &in, &out, &header, &headerSize, &maxFrameSize) ==
            TERVOLIN_OK) {
        std::vector<uint8_t> compressed(static_cast<size_t>(maxFrameSize));
        const std::vector<uint8_t> headerCopy(static_cast<const uint8_t*>(header),
                                              static_cast<const uint8_t*>(header) + headerSize);
        const int threadCounts[2] = {1, processors};
        result.ok = true;
        for (int t = 0; t < 2 && result.ok; ++t) {
            tervolin_set_param_value(handle, TERVOLIN_NUM_THREADS, threadCounts[t]);
            const Timing encode = TimeFrames(seconds, [&] {
                return tervolin_compress(handle, &input.planes, compressed.data(),
                                         &result.frameSize) == TERVOLIN_OK;
            });
            result.encodeFps[t] = encode.frames ? encode.frames / encode.seconds : 0;
            result.ok = encode.frames > 0;
        }
        tervolin_compress_end(handle);

        TervolinFrameType decoded = {image.width, image.height, format};
        if (result.ok && tervolin_decompress_begin(handle, headerCopy.data(), headerSize, &decoded,
                                                   nullptr) == TERVOLIN_OK) {
            for (int t = 0; t < 2 && result.ok; ++t) {
                tervolin_set_param_value(handle, TERVOLIN_NUM_THREADS, threadCounts[t]);
                const Timing decode = TimeFrames(seconds, [&] {
                    return tervolin_decompress(handle, compressed.data(), result.frameSize,
                                               &output.planes) == TERVOLIN_OK;
                });
                result.decodeFps[t] = decode.frames ? decode.frames / decode.seconds : 0;
                result.ok = decode.frames > 0;
            }
            result.exact = SamePixels(input.planes, output.planes, input.planes);
            tervolin_decompress_end(handle);
        } else {
            result.ok = false;
        }
    }
    tervolin_close(handle);
    return result;
}

// One row of the percentage summary.
struct SummaryRow {
    int32_t format, target;
    double encodeFps, decodeFps;  // one thread
};

// Each route's one-thread frames per second as a percentage of I444 to
// COMP_YUV444's at the same size, in the same run.
void PrintSummary(const char* sizeText, const std::vector<SummaryRow>& rows) {
    const SummaryRow* reference = nullptr;
    for (const SummaryRow& row : rows) {
        if (row.format == TERVOLIN_I444 && row.target == TERVOLIN_COMP_YUV444) reference = &row;
    }
    if (!reference || reference->encodeFps <= 0 || reference->decodeFps <= 0) return;
    std::printf("\n%s, one thread, %% of I444 -> COMP_YUV444 (%.1f / %.1f fps):\n", sizeText,
                reference->encodeFps, reference->decodeFps);
    std::printf("%-14s %-14s %7s %7s\n", "route", "", "enc %", "dec %");
    for (const SummaryRow& row : rows) {
        std::printf("%-14s %-14s %7.0f %7.0f\n", tervolin_get_string(1, row.format),
                    tervolin_get_string(1, row.target), 100 * row.encodeFps / reference->encodeFps,
                    100 * row.decodeFps / reference->decodeFps);
    }
    std::printf("\n");
}

int64_t FrameBytes(int32_t format, int width, int height) {
    int32_t handle = 0;
    tervolin_open(&handle);
    const TervolinFrameType type = {width, height, format};
    TervolinPlanes layout;
    int64_t total = 0;
    if (tervolin_init_planes_common(handle, &type, &layout, nullptr) == TERVOLIN_OK) {
        for (const TervolinPlane& plane : layout.plane)
            total += plane.size;
    }
    tervolin_close(handle);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    std::string imagePath;
    std::vector<std::pair<int, int>> sizes;
    double seconds = 1.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--image" && i + 1 < argc) {
            imagePath = argv[++i];
        } else if (arg == "--size" && i + 1 < argc) {
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 1 || h < 1) {
                std::fprintf(stderr, "bad size %s\n", argv[i]);
                return 2;
            }
            sizes.emplace_back(w, h);
        } else if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--image photo.ppm] [--size WxH]... [--seconds S]\n",
                         argv[0]);
            return 2;
        }
    }
    if (sizes.empty()) sizes = {{1920, 1080}, {3840, 2160}};

    RgbImage photo;
    if (!imagePath.empty() && !ReadPpm(imagePath, &photo)) {
        std::fprintf(stderr, "cannot read %s as a binary PPM\n", imagePath.c_str());
        return 1;
    }
    tervolin_library_init();
    int32_t probe = 0, processors = 1;
    tervolin_open(&probe);
    tervolin_get_param(probe, TERVOLIN_NUM_THREADS, &processors, 4);
    std::printf("content: %s; threads: 1 and %d; at least %.2g s per measurement\n",
                imagePath.empty() ? "generated" : imagePath.c_str(), processors, seconds);
    std::printf("%-10s %-14s %-10s %10s %6s %9s %9s %9s %9s %s\n", "size", "route", "", "bytes",
                "ratio", "enc MB/s", "enc MB/s", "dec MB/s", "dec MB/s", "check");
    std::printf("%-10s %-14s %-10s %10s %6s %9s %9s %9s %9s\n", "", "", "", "", "", "1 thr", "all",
                "1 thr", "all");

    int failures = 0;
    for (const auto& [width, height] : sizes) {
        const RgbImage image =
            imagePath.empty() ? GeneratedImage(width, height) : Crop(photo, width, height);
        char sizeText[32];
        std::snprintf(sizeText, sizeof sizeText, "%dx%d", width, height);
        std::vector<SummaryRow> summary;
        for (int32_t format = 1; format <= 58; ++format) {
            int32_t counterpart = format;
            if (tervolin_get_param(probe, TERVOLIN_DEFAULT_COUNTERPART_FORMAT, &counterpart, 4) !=
                TERVOLIN_OK) {
                continue;
            }
            for (int32_t target = 101; target <= 123; ++target) {
                const TervolinFrameType in = {width, height, format};
                TervolinFrameType out = {width, height, target};
                if (tervolin_compress_query(probe, &in, &out, nullptr, nullptr) != TERVOLIN_OK)
                    continue;
                const RouteResult r = RunRoute(format, target, image, seconds);
                const bool lossless = target == counterpart;
                const double megabytes =
                    static_cast<double>(FrameBytes(format, width, height)) / 1e6;
                const char* check = !r.ok       ? "FAILED"
                                    : !lossless ? "lossy route"
                                    : r.exact   ? "exact"
                                                : "MISMATCH";
                if (!r.ok || (lossless && !r.exact)) ++failures;
                std::printf("%-10s %-14s %-10s %10d %6.2f %9.0f %9.0f %9.0f %9.0f %s\n", sizeText,
                            tervolin_get_string(1, format), tervolin_get_string(1, target),
                            r.frameSize, r.frameSize ? megabytes * 1e6 / r.frameSize : 0.0,
                            megabytes * r.encodeFps[0], megabytes * r.encodeFps[1],
                            megabytes * r.decodeFps[0], megabytes * r.decodeFps[1], check);
                std::printf("%-10s %-14s %-10s %10s %6s %9.1f %9.1f %9.1f %9.1f fps\n", "", "", "",
                            "", "", r.encodeFps[0], r.encodeFps[1], r.decodeFps[0], r.decodeFps[1]);
                summary.push_back({format, target, r.encodeFps[0], r.decodeFps[0]});
            }
        }
        PrintSummary(sizeText, summary);
    }
    tervolin_close(probe);
    tervolin_library_close();
    if (failures) std::printf("%d route(s) failed\n", failures);
    return failures ? 1 : 0;
}
