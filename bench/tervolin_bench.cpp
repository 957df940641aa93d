// tervolin_bench: compresses and decompresses real frames through every route
// the library offers, using only its exported functions, and prints per route
// the compressed frame size, the compression ratio and the encode and decode
// speeds at one thread and at all threads.
//
//   tervolin_bench [--image photo.ppm] [--size WxH]... [--seconds S]
//
// Without --image it uses generated content. Every pixel format is made from
// the RGB picture by the tool itself (bench_formats.cpp). What it times, it
// verifies: before the timed decodes the output frame's rows are poisoned and
// its padding set to a pattern; afterwards a lossless route's rows must equal
// the input exactly, a lossy route's rows must equal a second decode into
// differently poisoned rows (so every byte was written), and the padding
// must be intact. Any failure makes the exit status 1.
//
// Rows are printed as they complete, the route's name before it is measured,
// so a long run shows its progress even when the output goes to a file.
#include <tervolin.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_formats.h"
#include "bench_image.h"
#include "checked_frame.h"

namespace {

using bench::CheckedFrame;
using bench::FormatRecipe;

struct Settings {
    std::string imagePath;
    std::vector<std::pair<int, int>> sizes;
    double seconds = 1.0;
};

// Routes are found at a size every pixel format allows.
constexpr int kProbeWidth = 1920;
constexpr int kProbeHeight = 1080;
// The largest side accepted for --size (8K): keeps every frame's byte count
// far inside the 32-bit plane sizes of the interface.
constexpr int kMaxSide = 8192;

struct Route {
    int32_t format;
    int32_t target;
    bool lossless;  // the target is the format's own compressed counterpart
};

// A codec instance that is closed when it goes out of scope.
class Instance {
public:
    Instance() { tervolin_open(&handle); }
    ~Instance() { tervolin_close(handle); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    int32_t handle = 0;
};

int32_t DefaultThreadCount() {
    Instance instance;
    int32_t threads = 1;
    tervolin_get_param(instance.handle, TERVOLIN_NUM_THREADS, &threads, 4);
    return threads;
}

std::vector<Route> FindRoutes() {
    Instance probe;
    std::vector<Route> routes;
    for (int32_t format = 1; format <= 58; ++format) {
        int32_t counterpart = format;
        tervolin_get_param(probe.handle, TERVOLIN_DEFAULT_COUNTERPART_FORMAT, &counterpart, 4);
        for (int32_t target = 101; target <= 123; ++target) {
            const TervolinFrameType in = {kProbeWidth, kProbeHeight, format};
            TervolinFrameType out = {kProbeWidth, kProbeHeight, target};
            if (tervolin_compress_query(probe.handle, &in, &out, nullptr, nullptr) == TERVOLIN_OK)
                routes.push_back({format, target, target == counterpart});
        }
    }
    return routes;
}

struct Timing {
    double seconds = 0;
    int frames = 0;

    double FramesPerSecond() const { return frames ? frames / seconds : 0; }
};

// Runs `step` once untimed (the first frame of a stream sizes its buffers),
// then `beforeTiming`, then times at least 3 frames and at least
// `minimumSeconds`. No frames when a step fails.
template <typename Step, typename BeforeTiming>
Timing TimeFrames(double minimumSeconds, Step step, BeforeTiming beforeTiming) {
    using Clock = std::chrono::steady_clock;
    Timing timing;
    if (!step()) return timing;
    beforeTiming();
    const auto start = Clock::now();
    do {
        if (!step()) return {};
        ++timing.frames;
        timing.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (timing.seconds < minimumSeconds || timing.frames < 3);
    return timing;
}

struct RouteResult {
    std::string failure;   // empty when the route worked and its output checked out
    int64_t rawBytes = 0;  // of one uncompressed frame
    int32_t frameSize = 0;
    double encodeFps[2] = {};
    double decodeFps[2] = {};
};

// Poison masks of the two decodes of a lossy route: they differ in every bit,
// so a byte the decoder leaves alone differs between the two outputs.
constexpr uint8_t kPoisonMask = 0xff;
constexpr uint8_t kSecondPoisonMask = 0x55;

// The first fault in a decoded frame: padding written, or rows that differ
// from `expected`.
std::string FindFault(const CheckedFrame& decoded, const CheckedFrame& expected) {
    std::string fault = decoded.FindPaddingWrite();
    if (fault.empty()) fault = decoded.FindRowDifference(expected);
    return fault;
}

RouteResult MeasureRoute(const Route& route, const FormatRecipe& recipe,
                         const bench::RgbImage& image, int32_t allThreads, double seconds) {
    RouteResult result;
    Instance instance;
    const int32_t handle = instance.handle;
    CheckedFrame input(recipe, image.width, image.height),
        output(recipe, image.width, image.height);
    recipe.fill(image, input);
    result.rawBytes = input.RawBytes();
    const TervolinFrameType in = {image.width, image.height, route.format};
    TervolinFrameType out = {image.width, image.height, route.target};
    const void* header = nullptr;
    int32_t headerSize = 0, maxFrameSize = 0;
    if (tervolin_compress_begin(handle, &in, &out, &header, &headerSize, &maxFrameSize) !=
        TERVOLIN_OK) {
        result.failure = "compress_begin failed";
        return result;
    }
    std::vector<uint8_t> compressed(static_cast<size_t>(maxFrameSize));
    const std::vector<uint8_t> headerCopy(static_cast<const uint8_t*>(header),
                                          static_cast<const uint8_t*>(header) + headerSize);
    const int32_t threadCounts[2] = {1, allThreads};
    for (int t = 0; t < 2 && result.failure.empty(); ++t) {
        tervolin_set_param_value(handle, TERVOLIN_NUM_THREADS, threadCounts[t]);
        const Timing encode = TimeFrames(
            seconds,
            [&] {
                return tervolin_compress(handle, &input.Planes(), compressed.data(),
                                         &result.frameSize) == TERVOLIN_OK;
            },
            [] {});
        result.encodeFps[t] = encode.FramesPerSecond();
        if (!encode.frames) result.failure = "compress failed";
    }
    tervolin_compress_end(handle);
    if (!result.failure.empty()) return result;

    TervolinFrameType decodedType = {image.width, image.height, route.format};
    if (tervolin_decompress_begin(handle, headerCopy.data(), headerSize, &decodedType, nullptr) !=
        TERVOLIN_OK) {
        result.failure = "decompress_begin failed";
        return result;
    }
    auto decodeInto = [&](CheckedFrame& frame) {
        return tervolin_decompress(handle, compressed.data(), result.frameSize, &frame.Planes()) ==
               TERVOLIN_OK;
    };
    for (int t = 0; t < 2 && result.failure.empty(); ++t) {
        tervolin_set_param_value(handle, TERVOLIN_NUM_THREADS, threadCounts[t]);
        const Timing decode = TimeFrames(
            seconds, [&] { return decodeInto(output); },
            [&] { output.Poison(input, kPoisonMask); });
        result.decodeFps[t] = decode.FramesPerSecond();
        if (!decode.frames) {
            result.failure = "decompress failed";
            break;
        }
        std::string fault = output.FindPaddingWrite();
        if (fault.empty() && route.lossless) {
            fault = output.FindRowDifference(input);
        } else if (fault.empty()) {
            CheckedFrame again(recipe, image.width, image.height);
            again.Poison(input, kSecondPoisonMask);
            fault = decodeInto(again) ? FindFault(again, output) : "a second decompress failed";
        }
        if (!fault.empty())
            result.failure =
                "MISMATCH at " + std::to_string(threadCounts[t]) + " thread(s): " + fault;
    }
    tervolin_decompress_end(handle);
    return result;
}

// Every line is flushed as it is written, so that a redirected run shows its
// progress (line buffering is not available on every C runtime).
void PrintLine(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void PrintHeading(const Settings& settings, int32_t allThreads) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "content: %s; threads: 1 and %d; at least %.2g s per measurement",
                  settings.imagePath.empty() ? "generated" : settings.imagePath.c_str(), allThreads,
                  settings.seconds);
    PrintLine(text);
    PrintLine(
        "bytes: compressed frame; ratio: uncompressed / compressed; "
        "MB/s: 10^6 bytes of uncompressed frame per second; Mpx/s: 10^6 pixels per second");
    std::snprintf(text, sizeof text, "%-10s %-6s %-12s %9s %6s  %-17s %-17s %-17s %-17s %s", "", "",
                  "", "", "", "encode, 1 thread", "encode, all", "decode, 1 thread", "decode, all",
                  "");
    PrintLine(text);
    std::snprintf(text, sizeof text,
                  "%-10s %-6s %-12s %9s %6s  %8s %8s %8s %8s %8s %8s %8s %8s  %s", "size", "format",
                  "compressed", "bytes", "ratio", "MB/s", "Mpx/s", "MB/s", "Mpx/s", "MB/s", "Mpx/s",
                  "MB/s", "Mpx/s", "check");
    PrintLine(text);
}

// One route's one-thread speed at one size, for the summary.
struct SummaryRow {
    Route route;
    double encodeFps, decodeFps;
};

// Each route's one-thread frames per second as a percentage of I444 to
// COMP_YUV444's at the same size, in the same run: a yardstick that does not
// depend on how fast the machine is.
void PrintSummary(const bench::RgbImage& image, const std::vector<SummaryRow>& rows) {
    const SummaryRow* reference = nullptr;
    for (const SummaryRow& row : rows) {
        if (row.route.format == TERVOLIN_I444 && row.route.target == TERVOLIN_COMP_YUV444)
            reference = &row;
    }
    if (!reference || reference->encodeFps <= 0 || reference->decodeFps <= 0) return;
    char text[256];
    std::snprintf(text, sizeof text,
                  "%dx%d, one thread, %% of I444 -> COMP_YUV444 (%.1f / %.1f fps):", image.width,
                  image.height, reference->encodeFps, reference->decodeFps);
    PrintLine(text);
    std::snprintf(text, sizeof text, "%-6s %-12s %7s %7s", "format", "compressed", "enc %",
                  "dec %");
    PrintLine(text);
    for (const SummaryRow& row : rows) {
        std::snprintf(text, sizeof text, "%-6s %-12s %7.0f %7.0f",
                      tervolin_get_string(TERVOLIN_STRING_FORMAT, row.route.format),
                      tervolin_get_string(TERVOLIN_STRING_FORMAT, row.route.target),
                      100 * row.encodeFps / reference->encodeFps,
                      100 * row.decodeFps / reference->decodeFps);
        PrintLine(text);
    }
}

// Measures one route at one size and prints its row; returns whether it
// passed, and adds a measured route to `summary`. The route's name is printed
// before the measurement starts.
bool RunRow(const Route& route, const bench::RgbImage& image, int32_t allThreads, double seconds,
            std::vector<SummaryRow>* summary) {
    char text[256];
    std::snprintf(text, sizeof text, "%dx%d", image.width, image.height);
    std::printf("%-10s %-6s %-12s ", text,
                tervolin_get_string(TERVOLIN_STRING_FORMAT, route.format),
                tervolin_get_string(TERVOLIN_STRING_FORMAT, route.target));
    std::fflush(stdout);

    const FormatRecipe* recipe = bench::FindRecipe(route.format);
    if (!recipe) {
        PrintLine("not measured: the tool cannot make frames of this format");
        return true;
    }
    Instance probe;
    const TervolinFrameType in = {image.width, image.height, route.format};
    TervolinFrameType out = {image.width, image.height, route.target};
    const TervolinResult query = tervolin_compress_query(probe.handle, &in, &out, nullptr, nullptr);
    const std::string sizeRule = bench::SizeRuleBroken(*recipe, image.width, image.height);
    if (query != TERVOLIN_OK) {
        const std::string reason =
            sizeRule.empty() ? std::string("refused by the library (") +
                                   tervolin_get_string(TERVOLIN_STRING_RESULT, query) + ")"
                             : sizeRule;
        PrintLine(("not allowed: " + reason).c_str());
        return true;
    }
    if (!sizeRule.empty()) {
        PrintLine(("FAILED: accepted by the library, but " + sizeRule).c_str());
        return false;
    }

    const RouteResult r = MeasureRoute(route, *recipe, image, allThreads, seconds);
    const double megabytes = static_cast<double>(r.rawBytes) / 1e6;
    const double megapixels = static_cast<double>(image.width) * image.height / 1e6;
    const double fps[4] = {r.encodeFps[0], r.encodeFps[1], r.decodeFps[0], r.decodeFps[1]};
    std::printf("%9d %6.2f ", r.frameSize, r.frameSize ? megabytes * 1e6 / r.frameSize : 0.0);
    for (double f : fps)
        std::printf(" %8.0f %8.1f", megabytes * f, megapixels * f);
    PrintLine(r.failure.empty() ? (route.lossless ? "  exact" : "  lossy, all bytes written")
                                : ("  " + r.failure).c_str());
    if (r.failure.empty()) summary->push_back({route, r.encodeFps[0], r.decodeFps[0]});
    return r.failure.empty();
}

bool ParseArguments(int argc, char** argv, Settings* settings) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--image" && i + 1 < argc) {
            settings->imagePath = argv[++i];
        } else if (arg == "--size" && i + 1 < argc) {
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || w > kMaxSide ||
                h > kMaxSide) {
                std::fprintf(stderr, "bad size %s (WxH, 1 to %d on a side)\n", argv[i], kMaxSide);
                return false;
            }
            settings->sizes.emplace_back(w, h);
        } else if (arg == "--seconds" && i + 1 < argc) {
            settings->seconds = std::atof(argv[++i]);
            if (!(settings->seconds >= 0)) {
                std::fprintf(stderr, "bad duration %s\n", argv[i]);
                return false;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--image photo.ppm] [--size WxH]... [--seconds S]\n",
                         argv[0]);
            return false;
        }
    }
    if (settings->sizes.empty()) settings->sizes = {{1920, 1080}, {3840, 2160}};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!ParseArguments(argc, argv, &settings)) return 2;
    bench::RgbImage photo;
    if (!settings.imagePath.empty() && !bench::ReadPpm(settings.imagePath, &photo)) {
        std::fprintf(stderr, "cannot read %s as a binary PPM\n", settings.imagePath.c_str());
        return 1;
    }

    tervolin_library_init();
    const int32_t allThreads = DefaultThreadCount();
    PrintHeading(settings, allThreads);
    const std::vector<Route> routes = FindRoutes();
    int failures = 0;
    for (const auto& [width, height] : settings.sizes) {
        const bench::RgbImage image = settings.imagePath.empty()
                                          ? bench::GeneratedImage(width, height)
                                          : bench::Crop(photo, width, height);
        std::vector<SummaryRow> summary;
        for (const Route& route : routes) {
            if (!RunRow(route, image, allThreads, settings.seconds, &summary)) ++failures;
        }
        PrintSummary(image, summary);
    }
    tervolin_library_close();
    if (failures) {
        std::printf("%d route(s) failed\n", failures);
        return 1;
    }
    return 0;
}
