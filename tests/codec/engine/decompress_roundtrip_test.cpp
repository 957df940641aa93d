// Engine round trips: what one engine compresses, another decompresses to the
// same bytes, for every planar and greyscale route, at sizes from the
// smallest to 1920 x 1080, with odd pitches, progressive and interlaced, on
// one and on eight threads. Caller planes are exact-size buffers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/decode_harness.h"
#include "support/sweep_scale.h"
#include "tervolin.h"

namespace {

using namespace test_frames;

// Copies a picture into caller planes.
void Fill(CallerFrame& frame, const Picture& pic) {
    // Caller plane i is fed from picture plane order[i], so a layout with swapped chroma can take
    // the picture's planes in another order. Rows are copied one at a time because the picture's
    // planes are packed at their width, while each caller row is `pitch` bytes apart.
    for (size_t i = 0; i < frame.widths.size(); ++i) {
        const std::vector<uint8_t>& plane = pic.planes[static_cast<size_t>(frame.order[i])];
        for (int y = 0; y < frame.heights[i]; ++y) {
            std::memcpy(frame.planes[i].data + static_cast<size_t>(y) * frame.planes[i].pitch,
                        plane.data() + static_cast<size_t>(y) * frame.widths[i],
                        static_cast<size_t>(frame.widths[i]));
        }
    }
}

// Compresses a picture: the frame's bytes, empty on failure.
std::vector<uint8_t> CompressPicture(const RouteCase& route, const StreamHeader& header,
                                     const Picture& pic, int threads, int extraPitch) {
    Tervolin engine(true, true);
    engine.workers.SetThreadCount(threads);
    Tervolin::CompressInfo info;
    const std::vector<uint8_t> headerBytes = HeaderBytes(header);
    // BeginCompress reads the header bytes and must succeed before any plane is filled. If it
    // fails, the empty vector returned here makes the caller's non-empty assertion fail.
    if (!engine.BeginCompress(info, headerBytes.data(), route.pixelFormat)) return {};
    // extraPitch adds bytes past each row's width, so the engine has to step rows by pitch and not
    // by width.
    CallerFrame in =
        MakeCallerFrame(*route.layout, pic.width, pic.height, extraPitch, route.chromaSwapped);
    Fill(in, pic);
    size_t samples = 0;
    for (const auto& plane : pic.planes)
        samples += plane.size();
    // The room is 262144 bytes of slack plus one byte per sample. The queries test expects the
    // same slack from MaxFrameSize, for example 262144 + 180 for a 6 x 30 Y8 frame.
    std::vector<uint8_t> out(262144 + samples);
    info.data = out.data();
    // All four slots are copied, so planes a layout does not use reach the engine exactly as
    // MakeCallerFrame left them.
    for (int i = 0; i < 4; ++i)
        info.planes[i] = in.planes[i];
    const int32_t size = engine.Compress(info);
    // A result of zero or less counts as failure and leaves an empty vector. Otherwise the buffer
    // shrinks to exactly the bytes the engine wrote, so the decoder gets no trailing slack.
    out.resize(size > 0 ? static_cast<size_t>(size) : 0);
    return out;
}

TEST(DecompressRoundTrip, EveryPlanarRouteSizeAndThreadCount) {
    struct Size {
        int width, height;
    };
    // Reduced sweeps replace only the largest size, shrinking full HD to 320 x 240.
    std::vector<Size> sizes = {{4, 4}, {6, 30}, {64, 30}, {1920, 1080}};
    if (sweep_scale::kReduced) sizes.back() = {320, 240};
    for (const RouteCase& route : kRoutes) {
        for (const Size& size : sizes) {
            // An interlaced case is skipped unless its height divides by 4 for 4:2:0 and by 2 for
            // other layouts. For example, 6 x 30 runs for 4:2:0 only progressive (30 % 4 = 2), but
            // runs interlaced for the other layouts.
            for (bool interlaced : {false, true}) {
                // Fields of 4:2:0 frames need heights divisible by 4.
                if (interlaced && size.height % (route.layout == &k420 ? 4 : 2) != 0) continue;
                for (int threads : {1, 8}) {
                    SCOPED_TRACE(std::string(route.name) + " " + std::to_string(size.width) + "x" +
                                 std::to_string(size.height) + (interlaced ? " interlaced" : "") +
                                 " threads " + std::to_string(threads));
                    const StreamHeader header = MakeHeader(route.compressedFormat, size.width,
                                                           size.height, 28, 2, interlaced);
                    // The last argument changes with width and thread count, so each case gets its
                    // own picture.
                    const Picture pic =
                        MakePicture(*route.layout, size.width, size.height, size.width + threads);
                    // The extra pitch is width % 7 + 1, which is 1 to 7 bytes: 5 for width 4, 7
                    // for 6, 2 for 64, and 3 for 1920.
                    const std::vector<uint8_t> frame =
                        CompressPicture(route, header, pic, threads, size.width % 7 + 1);
                    ASSERT_FALSE(frame.empty());

                    // A separate Decoder reads the frame, with its output pitch fixed at 3 extra
                    // bytes. Compress-side and decompress-side pitches therefore differ in most
                    // cases.
                    Decoder decoder(threads);
                    ASSERT_TRUE(decoder.Begin(HeaderBytes(header), route.pixelFormat));
                    CallerFrame out = MakeCallerFrame(*route.layout, size.width, size.height, 3,
                                                      route.chromaSwapped);
                    // Zero is success. The mutation test below also accepts -2 and -3, but only
                    // for damaged frames.
                    ASSERT_EQ(decoder.Decode(frame, out), 0);
                    EXPECT_TRUE(Holds(out, pic));
                }
            }
        }
    }
}

// Mutations of frames the engine wrote: only 0, -2 or -3, never a crash or a
// read outside the frame (run under ASan).
TEST(DecompressRoundTrip, MutatedCompressedFrames) {
    const uint32_t seed = 77;
    std::mt19937 rng(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Three of the routes are taken from kRoutes by index.
    for (const RouteCase& route : {kRoutes[1], kRoutes[3], kRoutes[4]}) {
        SCOPED_TRACE(route.name);
        const StreamHeader header = MakeHeader(route.compressedFormat, 40, 60, 28);
        const Picture pic = MakePicture(*route.layout, 40, 60, 5);
        const std::vector<uint8_t> good = CompressPicture(route, header, pic, 2, 1);
        ASSERT_FALSE(good.empty());
        Decoder decoder(2);
        ASSERT_TRUE(decoder.Begin(HeaderBytes(header), route.pixelFormat));
        // An extra pitch of 0 gives packed output planes.
        CallerFrame out = MakeCallerFrame(*route.layout, 40, 60, 0, route.chromaSwapped);
        // The untouched frame must decode and match first, so any later non-zero code comes from
        // the mutation alone.
        ASSERT_EQ(decoder.Decode(good, out), 0);
        ASSERT_TRUE(Holds(out, pic));
        // Three block entries per plane; SetOffset below picks one of them with rng() % blocks.
        const size_t blocks = static_cast<size_t>(route.layout->NumPlanes()) * 3;
        for (int i = 0; i < 1000; ++i) {
            std::vector<uint8_t> frame = good;
            // The three kinds of damage are about equally likely. A case cuts the frame short,
            // flips 1 to 4 single bits, or rewrites one block offset of the table at byte 32.
            switch (rng() % 3) {
                case 0:
                    // The new length is 0 to size - 1, so each cut removes at least one byte, and
                    // a cut can leave nothing.
                    frame.resize(rng() % frame.size());
                    break;
                case 1:
                    for (uint32_t n = 1 + rng() % 4; n > 0; --n)
                        frame[rng() % frame.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                    break;
                default:
                    // The written offset ranges up to size + 63, so some offsets point past the
                    // end of the frame.
                    SetOffset(frame, 32, rng() % blocks,
                              static_cast<uint32_t>(rng() % (frame.size() + 64)));
                    break;
            }
            // The same decoder and output frame are reused across all 1000 mutations, with no
            // reset after a failed decode. Only the return code is checked here; the output
            // contents are not.
            const int32_t result = decoder.Decode(frame, out);
            ASSERT_TRUE(result == 0 || result == -2 || result == -3) << result << " at " << i;
        }
    }
}

}  // namespace
