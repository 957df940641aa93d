// Streams through the exports only: the state machine, frame results, and
// lossless round trips of every route at several sizes, thread counts,
// alignments and pitches.
#include <tervolin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

#include "support/interface_fixture.h"

namespace {

// The planes of a frame of a planar, greyscale or packed 4:2:2 format: how
// many, and the bytes and rows of each.
bool Packed422(int32_t format) {
    return format == TERVOLIN_YUY2 || format == TERVOLIN_UYVY;
}
int32_t PlaneCount(int32_t format) {
    return format == TERVOLIN_Y8 || Packed422(format) ? 1 : 3;
}
int32_t PlaneRowBytes(int32_t format, int32_t width, int p) {
    const bool subsampled = format == TERVOLIN_I420 || format == TERVOLIN_YV12;
    return Packed422(format) ? 2 * width : p && subsampled ? width / 2 : width;
}
int32_t PlaneRows(int32_t format, int32_t height, int p) {
    const bool subsampled = format == TERVOLIN_I420 || format == TERVOLIN_YV12;
    return p && subsampled ? height / 2 : height;
}

// A frame in caller memory, its first plane `offset` bytes past a 64-byte
// boundary, each row followed by `extraPitch` bytes (in units of 4 bytes for
// packed formats, whose pointers and pitches must be multiples of 4), every
// plane surrounded by guard bytes. A UYVY frame holds the picture of the YUY2
// frame of the same seed.
struct CallerFrame {
    CallerFrame(int32_t format, int32_t width, int32_t height, int32_t extraPitch, int32_t offset,
                uint32_t seed) {
        const int32_t planeCount = PlaneCount(format);
        const int32_t pitchUnit = Packed422(format) ? 4 : 1;
        size_t total = 0;
        for (int32_t p = 0; p < planeCount; ++p) {
            const int32_t rowBytes = PlaneRowBytes(format, width, p);
            planes.plane[p].pitch = rowBytes + pitchUnit * extraPitch;
            planes.plane[p].size =
                (PlaneRows(format, height, p) - 1) * planes.plane[p].pitch + rowBytes;
            total += static_cast<size_t>(planes.plane[p].size) + kGuard;
        }
        bytes.assign(total + kGuard + 64, kGuardByte);
        const uintptr_t start = reinterpret_cast<uintptr_t>(bytes.data()) + kGuard;
        const uintptr_t phase = static_cast<uintptr_t>(offset / pitchUnit * pitchUnit);
        std::mt19937 rng(seed);
        size_t at = kGuard + (phase - start % 64 + 64) % 64;
        for (int32_t p = 0; p < planeCount; ++p) {
            planes.plane[p].data = bytes.data() + at;
            const int32_t w = PlaneRowBytes(format, width, p);
            for (int32_t i = 0; i < planes.plane[p].size; ++i) {
                const int32_t x = i % planes.plane[p].pitch;
                // Smooth content with noise, so both coded and raw blocks occur.
                if (x < w)
                    bytes[at + static_cast<size_t>(i)] =
                        static_cast<uint8_t>((x * 3 + i / planes.plane[p].pitch * 5 + p * 40) / 2 +
                                             rng() % (seed % 5 == 0 ? 256 : 4));
                // YUY2 to UYVY: each byte changes places with its neighbour.
                if (format == TERVOLIN_UYVY && x < w && x % 2 == 1)
                    std::swap(bytes[at + static_cast<size_t>(i) - 1],
                              bytes[at + static_cast<size_t>(i)]);
            }
            at += static_cast<size_t>(planes.plane[p].size) + kGuard;
        }
    }

    static constexpr size_t kGuard = 32;
    static constexpr uint8_t kGuardByte = 0xA5;
    std::vector<uint8_t> bytes;
    TervolinPlanes planes{};
};

// Compares the rows (not the bytes between rows) of two frames.
bool SameRows(const CallerFrame& a, const CallerFrame& b, int32_t format, int32_t width,
              int32_t height) {
    for (int p = 0; p < PlaneCount(format); ++p) {
        for (int32_t y = 0; y < PlaneRows(format, height, p); ++y) {
            const auto* ra =
                static_cast<const uint8_t*>(a.planes.plane[p].data) + y * a.planes.plane[p].pitch;
            const auto* rb =
                static_cast<const uint8_t*>(b.planes.plane[p].data) + y * b.planes.plane[p].pitch;
            if (std::memcmp(ra, rb, static_cast<size_t>(PlaneRowBytes(format, width, p))) != 0)
                return false;
        }
    }
    return true;
}

using Streams = interface_test::OpenInstance;

TEST_F(Streams, StateMachine) {
    const TervolinFrameType in = {64, 32, TERVOLIN_I420};
    CallerFrame frame(TERVOLIN_I420, 64, 32, 0, 0, 1);
    std::vector<uint8_t> out(1 << 20);
    int32_t size = -1;
    EXPECT_EQ(tervolin_compress(handle, &frame.planes, out.data(), &size), TERVOLIN_INVALID_STATE);
    EXPECT_EQ(tervolin_compress(handle, nullptr, nullptr, nullptr), TERVOLIN_INVALID_STATE);
    EXPECT_EQ(tervolin_compress_end(handle), TERVOLIN_INVALID_STATE);
    EXPECT_EQ(tervolin_decompress_end(handle), TERVOLIN_INVALID_STATE);

    const void* header = nullptr;
    int32_t headerSize = 0, maxFrameSize = 0;
    ASSERT_EQ(tervolin_compress_begin(handle, &in, nullptr, &header, &headerSize, &maxFrameSize),
              TERVOLIN_OK);
    EXPECT_EQ(headerSize, 32);
    const std::vector<uint8_t> firstHeader(static_cast<const uint8_t*>(header),
                                           static_cast<const uint8_t*>(header) + 32);
    EXPECT_EQ(tervolin_compress_begin(handle, &in, nullptr, nullptr, nullptr, nullptr),
              TERVOLIN_INVALID_STATE);
    EXPECT_EQ(tervolin_decompress_begin(handle, header, 32, nullptr, nullptr),
              TERVOLIN_INVALID_STATE);
    EXPECT_EQ(tervolin_decompress_end(handle), TERVOLIN_INVALID_STATE);
    int32_t value = 1;
    EXPECT_EQ(tervolin_set_param(handle, TERVOLIN_ENABLE_8BIT_ROUTES, &value, 4),
              TERVOLIN_INVALID_STATE);
    EXPECT_EQ(tervolin_set_param_value(handle, TERVOLIN_NUM_THREADS, 2), TERVOLIN_OK);

    ASSERT_EQ(tervolin_compress(handle, &frame.planes, out.data(), &size), TERVOLIN_OK);
    EXPECT_GT(size, 32);
    EXPECT_LE(size, maxFrameSize);
    EXPECT_EQ(std::memcmp(out.data(), firstHeader.data(), 32), 0);
    EXPECT_EQ(tervolin_compress(handle, &frame.planes, nullptr, &size), TERVOLIN_INVALID_ARGUMENT);

    // Planes that do not fit: -7 with size 0; the stream goes on.
    TervolinPlanes shortPlanes = frame.planes;
    shortPlanes.plane[0].pitch = 63;
    EXPECT_EQ(tervolin_compress(handle, &shortPlanes, out.data(), &size),
              TERVOLIN_INVALID_FRAME_DATA);
    EXPECT_EQ(size, 0);
    ASSERT_EQ(tervolin_compress(handle, &frame.planes, out.data(), &size), TERVOLIN_OK);
    EXPECT_EQ(std::memcmp(out.data(), firstHeader.data(), 32), 0);
    const std::vector<uint8_t> compressed(out.begin(), out.begin() + size);

    EXPECT_EQ(tervolin_decompress_end(handle), TERVOLIN_INVALID_STATE);
    EXPECT_EQ(tervolin_compress_end(handle), TERVOLIN_OK);
    EXPECT_EQ(tervolin_compress_end(handle), TERVOLIN_INVALID_STATE);

    CallerFrame decoded(TERVOLIN_I420, 64, 32, 0, 0, 2);
    EXPECT_EQ(tervolin_decompress(handle, compressed.data(), size, &decoded.planes),
              TERVOLIN_INVALID_STATE);
    TervolinFrameType i420 = {0, 0, TERVOLIN_I420};  // not the default, YV12
    ASSERT_EQ(tervolin_decompress_begin(handle, firstHeader.data(), 32, &i420, nullptr),
              TERVOLIN_OK);
    EXPECT_EQ(tervolin_compress(handle, &frame.planes, out.data(), &size), TERVOLIN_INVALID_STATE);
    EXPECT_EQ(tervolin_decompress(handle, compressed.data(), -1, &decoded.planes),
              TERVOLIN_INVALID_ARGUMENT);
    EXPECT_EQ(tervolin_decompress(handle, nullptr, 10, &decoded.planes), TERVOLIN_INVALID_ARGUMENT);
    EXPECT_EQ(tervolin_decompress(handle, compressed.data(), 3, &decoded.planes),
              TERVOLIN_CORRUPT_FRAME);
    // Cut inside the block offset table.
    EXPECT_EQ(tervolin_decompress(handle, compressed.data(), 40, &decoded.planes),
              TERVOLIN_CORRUPT_FRAME);
    ASSERT_EQ(tervolin_decompress(handle, compressed.data(),
                                  static_cast<int32_t>(compressed.size()), &decoded.planes),
              TERVOLIN_OK);
    EXPECT_TRUE(SameRows(frame, decoded, TERVOLIN_I420, 64, 32));
    EXPECT_EQ(tervolin_decompress_end(handle), TERVOLIN_OK);
}

TEST_F(Streams, FrameOfAnotherStreamIsAMismatch) {
    std::vector<uint8_t> frames[2];
    std::vector<uint8_t> headers[2];
    for (int i = 0; i < 2; ++i) {
        const int32_t width = i ? 128 : 64;
        const TervolinFrameType in = {width, 32, TERVOLIN_Y8};
        const void* header = nullptr;
        int32_t maxFrameSize = 0, size = 0;
        ASSERT_EQ(tervolin_compress_begin(handle, &in, nullptr, &header, nullptr, &maxFrameSize),
                  0);
        headers[i].assign(static_cast<const uint8_t*>(header),
                          static_cast<const uint8_t*>(header) + 32);
        CallerFrame frame(TERVOLIN_Y8, width, 32, 0, 0, 3);
        frames[i].resize(static_cast<size_t>(maxFrameSize));
        ASSERT_EQ(tervolin_compress(handle, &frame.planes, frames[i].data(), &size), 0);
        frames[i].resize(static_cast<size_t>(size));
        tervolin_compress_end(handle);
    }
    CallerFrame out(TERVOLIN_Y8, 64, 32, 0, 0, 4);
    ASSERT_EQ(tervolin_decompress_begin(handle, headers[0].data(), 32, nullptr, nullptr), 0);
    EXPECT_EQ(tervolin_decompress(handle, frames[1].data(), static_cast<int32_t>(frames[1].size()),
                                  &out.planes),
              TERVOLIN_FRAME_TYPE_MISMATCH);
    EXPECT_EQ(tervolin_decompress(handle, frames[0].data(), static_cast<int32_t>(frames[0].size()),
                                  &out.planes),
              TERVOLIN_OK);
}

struct RoundTrip {
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t threads;
    int32_t extraPitch;
    int32_t offset;
    bool interlaced;
};

TEST_F(Streams, LosslessRoundTripsOfEveryRoute) {
    const bool narrow = sizeof(void*) == 4;  // the 32-bit build runs under emulation
    std::vector<RoundTrip> cases;
    const int32_t formats[] = {TERVOLIN_I420, TERVOLIN_YV12, TERVOLIN_I444, TERVOLIN_YV24,
                               TERVOLIN_Y8,   TERVOLIN_YUY2, TERVOLIN_UYVY};
    const int32_t sizes[][2] = {{4, 4}, {6, 30}, {64, 30}, {1920, 1080}};
    int variant = 0;
    for (int32_t format : formats) {
        for (const auto& size : sizes) {
            if (narrow && size[0] > 64) continue;
            for (int32_t threads : {1, 8}) {
                ++variant;
                const bool interlaced = variant % 3 == 0 && size[1] % 4 == 0;
                cases.push_back({format, size[0], size[1], threads,
                                 variant % 4 == 1 ? 0 : variant % 7 + 1, variant % 16, interlaced});
            }
        }
    }
    // Packed 4:2:2 at every even width to 200 and at image addresses on and
    // off the kernels' 64-byte step; every seventh width spreads its
    // addresses over the thread counts. The same picture gives the same
    // compressed frame throughout, in both byte orders. Sorted by thread
    // count, since a new count restarts the workers.
    std::vector<RoundTrip> packed;
    const int32_t packedHeights[] = {4, 28, 30, 57};
    const int32_t packedThreads[] = {1, 3, 8};
    const int32_t phases[] = {0, 4, 20, 60};
    for (int32_t width = 4; width <= 200; width += narrow ? 14 : 2) {
        for (int32_t height : packedHeights) {
            for (int i = 0; i < 4; ++i) {
                packed.push_back({(width / 2 + i) % 2 ? TERVOLIN_YUY2 : TERVOLIN_UYVY, width,
                                  height, width % 14 == 4 ? packedThreads[i % 3] : 1,
                                  (width + i) % 3, phases[i], false});
            }
        }
    }
    std::stable_sort(packed.begin(), packed.end(),
                     [](const RoundTrip& a, const RoundTrip& b) { return a.threads < b.threads; });
    cases.insert(cases.end(), packed.begin(), packed.end());
    std::map<std::tuple<int32_t, int32_t, bool>, std::vector<uint8_t>> packedFrames;
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << tervolin_get_string(1, c.format) << " " << c.width << "x" << c.height
                     << " threads " << c.threads << " pitch +" << c.extraPitch << " offset "
                     << c.offset << (c.interlaced ? " interlaced" : ""));
        TervolinFrameTypeEx in =
            interface_test::Extended(c.width, c.height, c.format, c.interlaced);
        ASSERT_EQ(tervolin_set_param_value(handle, TERVOLIN_NUM_THREADS, c.threads), 0);
        const void* header = nullptr;
        int32_t headerSize = 0, maxFrameSize = 0, size = 0;
        ASSERT_EQ(tervolin_compress_begin(handle, interface_test::AsFrameType(in), nullptr, &header,
                                          &headerSize, &maxFrameSize),
                  TERVOLIN_OK);
        const std::vector<uint8_t> headerCopy(static_cast<const uint8_t*>(header),
                                              static_cast<const uint8_t*>(header) + headerSize);
        CallerFrame input(c.format, c.width, c.height, c.extraPitch, c.offset,
                          17u * c.width + c.height);
        std::vector<uint8_t> compressed(static_cast<size_t>(maxFrameSize));
        ASSERT_EQ(tervolin_compress(handle, &input.planes, compressed.data(), &size), TERVOLIN_OK);
        ASSERT_EQ(tervolin_compress_end(handle), 0);
        if (Packed422(c.format)) {
            const std::vector<uint8_t> frame(compressed.begin(), compressed.begin() + size);
            const auto first =
                packedFrames.emplace(std::make_tuple(c.width, c.height, c.interlaced), frame);
            EXPECT_TRUE(first.first->second == frame) << "another frame for the same picture";
        }

        CallerFrame output(c.format, c.width, c.height, c.extraPitch + 3, (c.offset + 5) % 16, 99);
        const std::vector<uint8_t> before = output.bytes;
        TervolinFrameType sameFormat = {0, 0, c.format};
        ASSERT_EQ(
            tervolin_decompress_begin(handle, headerCopy.data(), headerSize, &sameFormat, nullptr),
            0);
        ASSERT_EQ(tervolin_decompress(handle, compressed.data(), size, &output.planes),
                  TERVOLIN_OK);
        EXPECT_TRUE(SameRows(input, output, c.format, c.width, c.height));
        // Bytes outside the rows (guards and the gaps between rows) are untouched.
        size_t changedOutside = 0;
        for (size_t i = 0; i < output.bytes.size(); ++i) {
            bool inRow = false;
            for (int p = 0; p < PlaneCount(c.format) && !inRow; ++p) {
                const auto* start = static_cast<const uint8_t*>(output.planes.plane[p].data);
                const std::ptrdiff_t at = output.bytes.data() + i - start;
                inRow = at >= 0 && at < output.planes.plane[p].size &&
                        at % output.planes.plane[p].pitch < PlaneRowBytes(c.format, c.width, p);
            }
            if (!inRow && output.bytes[i] != before[i]) ++changedOutside;
        }
        EXPECT_EQ(changedOutside, 0u);
        ASSERT_EQ(tervolin_decompress_end(handle), 0);
    }
}

// Threads that each run whole streams on their own handles, and one that
// closes a handle while another thread's calls on it are running.
TEST(StreamsStress, ParallelHandlesAndCloseDuringUse) {
    tervolin_library_init();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 5; ++round) {
                int32_t h = 0;
                if (tervolin_open(&h) != 0) {
                    failures.fetch_add(1);
                    return;
                }
                tervolin_set_param_value(h, TERVOLIN_NUM_THREADS, 1 + t % 3);
                const TervolinFrameType in = {96, 64, t % 2 ? TERVOLIN_I420 : TERVOLIN_Y8};
                const void* header = nullptr;
                int32_t maxFrameSize = 0, size = 0;
                CallerFrame frame(in.format, 96, 64, t, t, static_cast<uint32_t>(round + 7));
                CallerFrame decoded(in.format, 96, 64, 0, 0, 1);
                if (tervolin_compress_begin(h, &in, nullptr, &header, nullptr, &maxFrameSize) !=
                    0) {
                    failures.fetch_add(1);
                    continue;
                }
                const std::vector<uint8_t> headerCopy(static_cast<const uint8_t*>(header),
                                                      static_cast<const uint8_t*>(header) + 32);
                std::vector<uint8_t> out(static_cast<size_t>(maxFrameSize));
                if (tervolin_compress(h, &frame.planes, out.data(), &size) != 0)
                    failures.fetch_add(1);
                tervolin_compress_end(h);
                TervolinFrameType sameFormat = in;
                if (tervolin_decompress_begin(h, headerCopy.data(), 32, &sameFormat, nullptr) !=
                        0 ||
                    tervolin_decompress(h, out.data(), size, &decoded.planes) != 0 ||
                    !SameRows(frame, decoded, in.format, 96, 64)) {
                    failures.fetch_add(1);
                }
                if (tervolin_close(h) != 0) failures.fetch_add(1);
            }
        });
    }

    // A handle used in a loop by one thread and closed by another: calls
    // that started before the close finish normally, later ones get -4.
    int32_t shared = 0;
    ASSERT_EQ(tervolin_open(&shared), 0);
    const TervolinFrameType in = {256, 128, TERVOLIN_I444};
    int32_t maxFrameSize = 0;
    ASSERT_EQ(tervolin_compress_begin(shared, &in, nullptr, nullptr, nullptr, &maxFrameSize), 0);
    std::atomic<bool> started{false};
    std::thread user([&] {
        CallerFrame frame(TERVOLIN_I444, 256, 128, 0, 0, 5);
        std::vector<uint8_t> out(static_cast<size_t>(maxFrameSize));
        for (;;) {
            int32_t size = 0;
            const TervolinResult r = tervolin_compress(shared, &frame.planes, out.data(), &size);
            started = true;
            if (r == TERVOLIN_INVALID_HANDLE) break;
            if (r != TERVOLIN_OK) {
                failures.fetch_add(1);
                break;
            }
        }
    });
    while (!started)
        std::this_thread::yield();
    EXPECT_EQ(tervolin_close(shared), TERVOLIN_OK);
    user.join();
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    tervolin_library_close();
}

}  // namespace
