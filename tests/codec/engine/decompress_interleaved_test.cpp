// The engine's two decode paths, interleaved and single-stream, over a table
// of frames: intact ones of every planar route, shape and block kind, and
// the same frames with one block broken in every position of a slice's
// group (cut short, overwritten, or under a code that leaves patterns
// undecodable). Both paths must give the same result and leave the same
// bytes in the caller's planes, corrupt frames included. Frames and caller
// planes are exact-size buffers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/decode_harness.h"
#include "support/sweep_scale.h"
#include "tervolin.h"

namespace {

using namespace test_frames;

struct Shape {
    int width, height, sliceHeight;
    bool interlaced;
    int extraPitch;  // 0: every plane's rows are contiguous
};

// How one block of a frame is broken.
enum class Damage { kNone, kCutToHalf, kCutToOneByte, kOverwritten, kIncompleteCode };

const char* Name(Damage d) {
    switch (d) {
        case Damage::kNone:
            return "intact";
        case Damage::kCutToHalf:
            return "cut to half";
        case Damage::kCutToOneByte:
            return "cut to one byte";
        case Damage::kOverwritten:
            return "overwritten";
        case Damage::kIncompleteCode:
            return "incomplete code";
    }
    return "";
}

Frame Damaged(Frame f, size_t block, Damage damage, int slices) {
    std::vector<uint8_t>& payload = f.blocks[block].payload;
    switch (damage) {
        case Damage::kNone:
            break;
        case Damage::kCutToHalf:
            payload.resize(payload.size() / 2);
            break;
        case Damage::kCutToOneByte:
            payload.resize(std::min<size_t>(payload.size(), 1));
            break;
        case Damage::kOverwritten:
            for (size_t i = payload.size() / 3; i < payload.size(); ++i)
                payload[i] = static_cast<uint8_t>(0xF0 | (i * 7));
            break;
        case Damage::kIncompleteCode:
            // 256 codes of 12 bits: every pattern above 0x0FF begins no code,
            // so the block's plane stalls soon after it starts.
            f.tables[block / static_cast<size_t>(slices)] =
                TableBytes(std::vector<int32_t>(256, 12));
            break;
    }
    return f;
}

// The result and the caller's planes after decoding `frame` on one path.
struct Outcome {
    int32_t result;
    std::vector<std::vector<uint8_t>> planes;
};

Outcome DecodeOn(Decoder& decoder, const RouteCase& route, const Shape& shape,
                 const std::vector<uint8_t>& frame) {
    CallerFrame out = MakeCallerFrame(*route.layout, shape.width, shape.height, shape.extraPitch,
                                      route.chromaSwapped);
    Outcome outcome{decoder.Decode(frame, out), {}};
    for (size_t i = 0; i < out.storage.size(); ++i) {
        const uint8_t* bytes = out.storage[i].get();
        outcome.planes.emplace_back(bytes, bytes + out.planes[i].size);
    }
    return outcome;
}

TEST(DecompressInterleaved, SameResultsAndPlanesAsTheSingleStreamPath) {
    // Frames of many slices put several slices into one group.
    std::vector<Shape> shapes = {{64, 60, 28, false, 0},  {200, 90, 28, false, 5},
                                 {33, 64, 16, true, 3},   {18, 10, 4, false, 0},
                                 {64, 200, 16, false, 0}, {40, 100, 4, true, 2},
                                 {1920, 56, 28, false, 0}};
    if (sweep_scale::kReduced) shapes.pop_back();
    const Damage damages[] = {Damage::kNone, Damage::kCutToHalf, Damage::kCutToOneByte,
                              Damage::kOverwritten, Damage::kIncompleteCode};
    int damagedFrames = 0, corruptFrames = 0;
    for (const RouteCase& route : kRoutes) {
        for (const Shape& shape : shapes) {
            for (bool mixed : {false, true}) {
                if (sweep_scale::kReduced && !mixed) continue;
                const StreamHeader header =
                    MakeHeader(route.compressedFormat, shape.width, shape.height, shape.sliceHeight,
                               2, shape.interlaced);
                const Picture picture =
                    MakePicture(*route.layout, shape.width, shape.height, shape.width);
                // Mixed: raw blocks among the coded ones and every predictor.
                Frame frame = EncodePicture(
                    *route.layout, picture, shape.sliceHeight, shape.interlaced,
                    [mixed](int plane, int slice) {
                        return mixed ? BlockChoice{(plane + slice) % 4 == 1,
                                                   uint8_t(1 + (plane + 2 * slice) % 3)}
                                     : BlockChoice{false, 3};
                    });
                frame.header = header;
                // The single-stream and the interleaved path, on one and on
                // three threads.
                std::unique_ptr<Decoder> decoders[2][2];
                for (int path = 0; path < 2; ++path) {
                    for (int t = 0; t < 2; ++t) {
                        decoders[path][t] = std::make_unique<Decoder>(t == 0 ? 1 : 3);
                        decoders[path][t]->engine.interleavedDecode = path == 1;
                        ASSERT_TRUE(
                            decoders[path][t]->Begin(HeaderBytes(header), route.pixelFormat));
                    }
                }
                const int slices = (shape.height + shape.sliceHeight - 1) / shape.sliceHeight;
                // Damage in every plane of the first and the last slice: every
                // position of a group.
                std::vector<size_t> targets;
                for (int p = 0; p < route.layout->NumPlanes(); ++p) {
                    targets.push_back(static_cast<size_t>(p * slices));
                    if (slices > 1) targets.push_back(static_cast<size_t>(p * slices + slices - 1));
                }
                for (Damage damage : damages) {
                    for (size_t target : targets) {
                        if (damage == Damage::kNone && target != 0) continue;
                        if (frame.blocks[target].flags != 0 && damage != Damage::kNone) continue;
                        const std::vector<uint8_t> bytes =
                            Assemble(Damaged(frame, target, damage, slices));
                        for (int t = 0; t < 2; ++t) {
                            SCOPED_TRACE(std::string(route.name) + " " +
                                         std::to_string(shape.width) + "x" +
                                         std::to_string(shape.height) + (mixed ? " mixed" : "") +
                                         " block " + std::to_string(target) + " " + Name(damage) +
                                         " threads " + (t == 0 ? "1" : "3"));
                            const Outcome single = DecodeOn(*decoders[0][t], route, shape, bytes);
                            const Outcome interleaved =
                                DecodeOn(*decoders[1][t], route, shape, bytes);
                            ASSERT_EQ(interleaved.result, single.result);
                            if (damage == Damage::kNone) {
                                ASSERT_EQ(single.result, 0);
                            }
                            damagedFrames += damage != Damage::kNone;
                            corruptFrames += single.result == -3;
                            for (size_t p = 0; p < single.planes.size(); ++p)
                                ASSERT_TRUE(interleaved.planes[p] == single.planes[p])
                                    << "plane " << p;
                        }
                    }
                }
            }
        }
    }
    // The damage is found, on both paths alike, in most frames.
    EXPECT_GT(corruptFrames, damagedFrames / 2) << "of " << damagedFrames;
}

}  // namespace
