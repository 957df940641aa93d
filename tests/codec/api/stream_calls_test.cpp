// Streams through the exports only: the state machine, frame results, and
// lossless round trips of every route at several sizes, thread counts,
// alignments and pitches.
#include <tervolin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "support/caller_frame.h"
#include "support/interface_fixture.h"
#include "support/sweep_scale.h"

namespace {

using interface_test::CallerFrame;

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
    EXPECT_TRUE(frame.SameRows(decoded));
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
    bool flip;
};

// Planar, greyscale and packed 4:2:2 frames at a few sizes; 3-byte packed
// frames at every width from 4 to 100 and at 1080p; 4-byte packed frames at
// every width to 40, around the kernel steps and at 1080p; each picture twice
// in two layouts (pitch slack, start offset, thread count and, through a
// mirrored picture, vertical flip); packed 4:2:2 frames at every even width
// to 200 in both byte orders. Every layout of one picture must give the same
// compressed bytes.
std::vector<RoundTrip> RoundTripCases() {
    const bool narrow = sweep_scale::kReduced;
    std::vector<RoundTrip> cases;
    const int32_t formats[] = {TERVOLIN_I420, TERVOLIN_YV12, TERVOLIN_I444, TERVOLIN_YV24,
                               TERVOLIN_Y8,   TERVOLIN_YUY2, TERVOLIN_UYVY};
    const int32_t sizes[][2] = {{4, 4}, {6, 30}, {64, 30}, {1920, 1080}};
    int variant = 0;
    for (int32_t format : formats) {
        // Packed pointers and pitches are multiples of 4 bytes.
        const int32_t unit = interface_test::FormatGeometry(format, 1, 1).unit;
        for (const auto& size : sizes) {
            if (narrow && size[0] > 64) continue;
            for (int32_t threads : {1, 8}) {
                ++variant;
                const bool interlaced = variant % 3 == 0 && size[1] % 4 == 0;
                cases.push_back({format, size[0], size[1], threads,
                                 unit * (variant % 4 == 1 ? 0 : variant % 7 + 1),
                                 variant % 16 / unit * unit, interlaced, false});
            }
        }
    }
    const int32_t packed[] = {TERVOLIN_RGB, TERVOLIN_BGR, TERVOLIN_V308};
    const int32_t heights[] = {4, 28, 30, 57};
    const int32_t slack[] = {0, 4, 60, 64};
    std::vector<std::pair<int32_t, int32_t>> packedSizes;
    for (int32_t width = 4; width <= 100; width += narrow ? 7 : 1)
        packedSizes.push_back({width, heights[width % 4]});
    if (!narrow) packedSizes.push_back({1920, 1080});
    for (int32_t format : packed) {
        for (const auto& size : packedSizes) {
            for (int layout = 0; layout < 2; ++layout) {
                ++variant;
                cases.push_back({format, size.first, size.second, layout ? 8 : 1,
                                 slack[variant % 4], 4 * (variant / 4 % 4), false,
                                 (variant / 3 + layout) % 2 == 1});
            }
        }
    }
    // 4-byte packed frames: every width to 40 and the widths around a kernel
    // step, heights around a slice, rows starting at every 4-byte phase
    // modulo 16 (and further into the buffer), pitches with slack below,
    // at and beyond a 64-byte step.
    const int32_t packed32[] = {TERVOLIN_BGRX,  TERVOLIN_XRGB, TERVOLIN_RGBX, TERVOLIN_XBGR,
                                TERVOLIN_BGRA,  TERVOLIN_ARGB, TERVOLIN_RGBA, TERVOLIN_ABGR,
                                TERVOLIN_V408X, TERVOLIN_VUYX, TERVOLIN_AYUV, TERVOLIN_V408A,
                                TERVOLIN_VUYA};
    const int32_t heights32[] = {4, 27, 28, 29, 57};
    const int32_t slack32[] = {0, 4, 60, 64, 68};
    const int32_t offsets32[] = {0, 4, 8, 12, 32, 48};
    std::vector<std::pair<int32_t, int32_t>> sizes32;
    for (int32_t width = 4; width <= 40; width += narrow ? 5 : 1)
        sizes32.push_back({width, heights32[width % 5]});
    for (int32_t width : {47, 63, 64, 65, 100, 300, 301})
        sizes32.push_back({width, heights32[width % 5]});
    for (int32_t format : packed32) {
        std::vector<std::pair<int32_t, int32_t>> formatSizes = sizes32;
        // 1080p in one layout of each plane count and algorithm.
        const bool full = format == TERVOLIN_BGRX || format == TERVOLIN_ABGR ||
                          format == TERVOLIN_VUYX || format == TERVOLIN_AYUV;
        if (full && !narrow) formatSizes.push_back({1920, 1080});
        for (const auto& size : formatSizes) {
            for (int layout = 0; layout < 2; ++layout) {
                ++variant;
                cases.push_back({format, size.first, size.second, layout ? 8 : 1,
                                 slack32[variant % 5], offsets32[variant % 6], false,
                                 (variant / 3 + layout) % 2 == 1});
            }
        }
    }
    // Packed 4:2:2 at image addresses on and off the kernels' 64-byte step;
    // every seventh width spreads its addresses over the thread counts.
    // Sorted by thread count, since a new count restarts the workers.
    std::vector<RoundTrip> packed422;
    const int32_t packed422Threads[] = {1, 3, 8};
    const int32_t phases[] = {0, 4, 20, 60};
    for (int32_t width = 4; width <= 200; width += narrow ? 14 : 2) {
        for (int32_t height : heights) {
            for (int i = 0; i < 4; ++i) {
                packed422.push_back({(width / 2 + i) % 2 ? TERVOLIN_YUY2 : TERVOLIN_UYVY, width,
                                     height, width % 14 == 4 ? packed422Threads[i % 3] : 1,
                                     4 * ((width + i) % 3), phases[i], false, false});
            }
        }
    }
    std::stable_sort(packed422.begin(), packed422.end(),
                     [](const RoundTrip& a, const RoundTrip& b) { return a.threads < b.threads; });
    cases.insert(cases.end(), packed422.begin(), packed422.end());
    return cases;
}

TEST_F(Streams, LosslessRoundTripsOfEveryRoute) {
    // The compressed bytes of each picture (format and size), from its first
    // case; a UYVY frame holds the picture of the YUY2 frame of its seed.
    std::map<std::array<int32_t, 4>, std::vector<uint8_t>> firstFrames;
    for (const RoundTrip& c : RoundTripCases()) {
        SCOPED_TRACE(::testing::Message()
                     << tervolin_get_string(1, c.format) << " " << c.width << "x" << c.height
                     << " threads " << c.threads << " pitch +" << c.extraPitch << " offset "
                     << c.offset << (c.interlaced ? " interlaced" : "") << (c.flip ? " flip" : ""));
        TervolinFrameTypeEx in =
            interface_test::Extended(c.width, c.height, c.format, c.interlaced);
        in.flags = c.flip ? 1 : 0;
        ASSERT_EQ(tervolin_set_param_value(handle, TERVOLIN_NUM_THREADS, c.threads), 0);
        const void* header = nullptr;
        int32_t headerSize = 0, maxFrameSize = 0, size = 0;
        ASSERT_EQ(tervolin_compress_begin(handle, interface_test::AsFrameType(in), nullptr, &header,
                                          &headerSize, &maxFrameSize),
                  TERVOLIN_OK);
        const std::vector<uint8_t> headerCopy(static_cast<const uint8_t*>(header),
                                              static_cast<const uint8_t*>(header) + headerSize);
        // The picture stored bottom-up when flipped: the same picture. Filler
        // bytes differ between layouts and must not change a compressed byte.
        CallerFrame input(c.format, c.width, c.height, c.extraPitch, c.offset,
                          17u * c.width + c.height, c.flip);
        input.SetFiller(c.format, static_cast<uint8_t>(c.extraPitch + c.offset));
        std::vector<uint8_t> compressed(static_cast<size_t>(maxFrameSize));
        ASSERT_EQ(tervolin_compress(handle, &input.planes, compressed.data(), &size), TERVOLIN_OK);
        ASSERT_EQ(tervolin_compress_end(handle), 0);
        compressed.resize(static_cast<size_t>(size));
        const int32_t picture = c.format == TERVOLIN_UYVY ? TERVOLIN_YUY2 : c.format;
        const auto first =
            firstFrames.insert({{picture, c.width, c.height, c.interlaced ? 1 : 0}, compressed});
        EXPECT_TRUE(first.first->second == compressed) << "another layout compressed differently";

        const int32_t unit = input.geometry.unit;
        CallerFrame output(c.format, c.width, c.height, c.extraPitch + 3 * unit,
                           (c.offset + 5 * unit) % 16, 99);
        const std::vector<uint8_t> before = output.bytes;
        TervolinFrameTypeEx sameFormat = interface_test::Extended(0, 0, c.format);
        sameFormat.flags = c.flip ? 1 : 0;
        ASSERT_EQ(tervolin_decompress_begin(handle, headerCopy.data(), headerSize,
                                            interface_test::AsFrameType(sameFormat), nullptr),
                  0);
        ASSERT_EQ(tervolin_decompress(handle, compressed.data(), size, &output.planes),
                  TERVOLIN_OK);
        // Flipped, the rows come back bottom-up, where they were; filler
        // bytes come back as 255 over the prefilled destination.
        input.SetFiller(c.format, 255);
        EXPECT_TRUE(input.SameRows(output));
        EXPECT_EQ(output.ChangedOutsideRows(before), 0u);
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
                    !frame.SameRows(decoded)) {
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
