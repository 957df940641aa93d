/*
 * Builds Tervolin engines directly, through the engine's own header rather than the exports, and
 * checks the state a fresh engine starts in. That state covers its default settings, an idle state
 * with no coders, buffers or running workers, thirteen named and empty profile sections, and the
 * tables it looks values up in. Two format maps are checked case by case and as a whole.
 * nativeFormats takes each pixel format id to a compressed family. counterpartFormats takes a
 * family to a pixel format and back again. The last tests check that the processing objects point
 * into the engine itself, and that engines can be built and destroyed on many threads at once.
 */
#include <tervolin.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/tervolin_engine.h"
#include "imgproc/img_proc_converter.h"

namespace {

// Both constructor flags are true here. The switchedOff engine below shows that these two
// arguments set enable8BitRoutes and enableHighBitDepthRoutes.
std::unique_ptr<Tervolin> MakeEngine() {
    return std::make_unique<Tervolin>(true, true);
}

TEST(EngineConstruction, Defaults) {
    const auto engine = MakeEngine();
    EXPECT_TRUE(engine->enable8BitRoutes);
    EXPECT_TRUE(engine->enableHighBitDepthRoutes);
    EXPECT_EQ(engine->sliceHeight, 28);
    EXPECT_FALSE(engine->flipRequested);
    EXPECT_FALSE(engine->flipActive);
    EXPECT_FALSE(engine->max32768Requested);
    // Every per-format output mask starts with all 32 bits set.
    for (uint32_t mask : engine->outputFormatMasks)
        EXPECT_EQ(mask, ~0u);
    EXPECT_EQ(engine->predictionMode, 4);
    EXPECT_EQ(engine->entropyMode, 2);
    EXPECT_EQ(engine->compressFormatMask, ~0u);
    EXPECT_EQ(engine->interlaced, 0);
    EXPECT_EQ(engine->colorSpace, TERVOLIN_BT709);
    EXPECT_EQ(engine->fullRange, 0);
    EXPECT_EQ(engine->chromaFilter, 1);

    // Idle: no coder, no stream, no buffer, no worker thread.
    EXPECT_TRUE(engine->coders.empty());
    // coderCounts is a collection of collections, and each one must be empty, not just the outer
    // one.
    for (const auto& counts : engine->coderCounts)
        EXPECT_TRUE(counts.empty());
    EXPECT_TRUE(engine->blocks.empty());
    // The three work buffers hold no memory until a stream needs them: a null pointer and zero
    // capacity.
    for (const WorkBuffer* buffer :
         {&engine->frontendBuffer, &engine->converterBuffer, &engine->residualBuffer}) {
        EXPECT_EQ(buffer->raw, nullptr);
        EXPECT_EQ(buffer->capacity, 0u);
    }
    // The pool is sized to the processor count at construction, and that count is bounded to
    // 1..64, but no worker is running yet.
    EXPECT_EQ(engine->workers.GetThreadCount(), WorkerPool::ProcessorCount());
    EXPECT_GE(engine->workers.GetThreadCount(), 1);
    EXPECT_LE(engine->workers.GetThreadCount(), 64);
    EXPECT_EQ(engine->workers.RunningWorkers(), 0);

    const Tervolin switchedOff(false, false);
    EXPECT_FALSE(switchedOff.enable8BitRoutes);
    EXPECT_FALSE(switchedOff.enableHighBitDepthRoutes);
}

TEST(EngineConstruction, ProfileSectionsAreNamedAndEmpty) {
    const char* const names[] = {"hufftables init comp",
                                 "hufftables init decomp",
                                 "compress finalize",
                                 "decorrsplit",
                                 "convert",
                                 "decorr2",
                                 "calc predict scores",
                                 "predict",
                                 "calc freq",
                                 "huffencode",
                                 "huffdecode",
                                 "unpredict",
                                 "undecorrjoin"};
    const auto engine = MakeEngine();
    // Names are compared by index, so the order of profileSections is part of what is checked, not
    // just the set.
    ASSERT_EQ(engine->profileSections.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) {
        ASSERT_NE(engine->profileSections[i].name, nullptr) << i;
        EXPECT_EQ(std::string(engine->profileSections[i].name), names[i]);
        EXPECT_TRUE(engine->profileSections[i].perThread.empty());
    }
}

TEST(EngineConstruction, MaxCodeLengths) {
    const auto engine = MakeEngine();
    // Four bit depths have a maximum code length, each one the depth plus 4 (8 gives 12, 14 gives
    // 18). Depth 16 has no entry, and Lookup answers 0 for it.
    EXPECT_EQ(engine->maxCodeLengths.size(), 4u);
    EXPECT_EQ(engine->maxCodeLengths.Lookup(8), 12);
    EXPECT_EQ(engine->maxCodeLengths.Lookup(10), 14);
    EXPECT_EQ(engine->maxCodeLengths.Lookup(12), 16);
    EXPECT_EQ(engine->maxCodeLengths.Lookup(14), 18);
    EXPECT_EQ(engine->maxCodeLengths.Lookup(16), 0);
}

// Native and counterpart lookups; 0 means "no entry".
struct FormatMapCase {
    int32_t format;
    int32_t native;
    int32_t counterpart;
};

// Bare numbers are format ids used as they stand. Rows with 0 on both sides check that a lookup
// finds nothing, including negative ids and the TERVOLIN_ANY and TERVOLIN_EXTENDED markers.
const FormatMapCase kFormatMapCases[] = {
    // Pixel formats of the 8-bit families: the counterpart is the native format.
    {TERVOLIN_BGRX, TERVOLIN_COMP_RGB, TERVOLIN_COMP_RGB},
    {TERVOLIN_RGB, TERVOLIN_COMP_RGB, TERVOLIN_COMP_RGB},
    {TERVOLIN_BGRA, TERVOLIN_COMP_RGBA, TERVOLIN_COMP_RGBA},
    {TERVOLIN_ABGR, TERVOLIN_COMP_RGBA, TERVOLIN_COMP_RGBA},
    {TERVOLIN_YUY2, TERVOLIN_COMP_YUV422, TERVOLIN_COMP_YUV422},
    {TERVOLIN_YV12, TERVOLIN_COMP_YUV420, TERVOLIN_COMP_YUV420},
    {TERVOLIN_I420, TERVOLIN_COMP_YUV420, TERVOLIN_COMP_YUV420},
    {TERVOLIN_YV24, TERVOLIN_COMP_YUV444, TERVOLIN_COMP_YUV444},
    {TERVOLIN_I444, TERVOLIN_COMP_YUV444, TERVOLIN_COMP_YUV444},
    {TERVOLIN_VUYX, TERVOLIN_COMP_YUV444, TERVOLIN_COMP_YUV444},
    {TERVOLIN_AYUV, TERVOLIN_COMP_YUV444A, TERVOLIN_COMP_YUV444A},
    {TERVOLIN_Y8, TERVOLIN_COMP_YUV400, TERVOLIN_COMP_YUV400},
    // Named high-bit-depth families.
    {TERVOLIN_V210, TERVOLIN_COMP_10_YUV422, TERVOLIN_COMP_10_YUV422},
    {TERVOLIN_R10K_LE, TERVOLIN_COMP_10_RGB, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_GBRAP_14, TERVOLIN_COMP_14_RGBA, TERVOLIN_COMP_14_RGBA},
    {TERVOLIN_Y16_10, TERVOLIN_COMP_10_YUV400, TERVOLIN_COMP_10_YUV400},
    {TERVOLIN_YUV444P_10, TERVOLIN_COMP_10_YUV444, TERVOLIN_COMP_10_YUV444},
    {TERVOLIN_BAYER_12_PACKED_BGGR, TERVOLIN_COMP_12_BAYER, TERVOLIN_COMP_12_BAYER},
    {TERVOLIN_YUV420P_10, TERVOLIN_COMP_10_YUV420, TERVOLIN_COMP_10_YUV420},
    // Native families without a name; the counterpart is a named 10-bit family.
    {TERVOLIN_B64X, 116, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_GBRP_16, 116, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_B64A, 117, TERVOLIN_COMP_10_RGBA},
    {TERVOLIN_GBRAP_16, 117, TERVOLIN_COMP_10_RGBA},
    {51, 119, TERVOLIN_COMP_10_YUV444},
    {TERVOLIN_BGRX_32F, 120, TERVOLIN_COMP_10_RGB},
    {TERVOLIN_BGRA_32F, 121, TERVOLIN_COMP_10_RGBA},
    // Compressed formats: no native format; the counterpart is a pixel format.
    {TERVOLIN_COMP_RGB, 0, TERVOLIN_BGRX},
    {TERVOLIN_COMP_RGBA, 0, TERVOLIN_BGRA},
    {TERVOLIN_COMP_YUV444, 0, TERVOLIN_YV24},
    {TERVOLIN_COMP_YUV422, 0, TERVOLIN_YUY2},
    {TERVOLIN_COMP_YUV420, 0, TERVOLIN_YV12},
    {TERVOLIN_COMP_YUV444A, 0, TERVOLIN_AYUV},
    {TERVOLIN_COMP_YUV400, 0, TERVOLIN_Y8},
    {TERVOLIN_COMP_10_YUV422, 0, TERVOLIN_V210},
    {TERVOLIN_COMP_10_RGB, 0, TERVOLIN_B48R},
    {TERVOLIN_COMP_14_RGB, 0, TERVOLIN_B48R},
    {TERVOLIN_COMP_12_RGBA, 0, TERVOLIN_B64A},
    {TERVOLIN_COMP_10_YUV400, 0, TERVOLIN_Y16_10},
    {TERVOLIN_COMP_10_YUV444, 0, TERVOLIN_V410},
    {TERVOLIN_COMP_12_BAYER, 0, TERVOLIN_BAYER_12_PACKED_GBRG},
    {TERVOLIN_COMP_10_YUV420, 0, TERVOLIN_P010},
    // Unnamed compressed families have no counterpart; ids outside both
    // ranges have no entry at all.
    {116, 0, 0},
    {117, 0, 0},
    {119, 0, 0},
    {120, 0, 0},
    {121, 0, 0},
    {TERVOLIN_UNKNOWN, 0, 0},
    {59, 0, 0},
    {100, 0, 0},
    {124, 0, 0},
    {TERVOLIN_EXTENDED, 0, 0},
    {TERVOLIN_ANY, 0, 0},
    {-1, 0, 0},
};

// Each case checks both maps on the same engine, so one format id is tested in its pixel role and
// in its compressed role.
TEST(EngineConstruction, FormatMaps) {
    const auto engine = MakeEngine();
    for (const FormatMapCase& c : kFormatMapCases) {
        EXPECT_EQ(engine->nativeFormats.Lookup(c.format), c.native) << "format " << c.format;
        EXPECT_EQ(engine->counterpartFormats.Lookup(c.format), c.counterpart)
            << "format " << c.format;
    }
}

// Every pixel format id has a native format; the counterpart map adds the 18
// named compressed formats. Both iterate in ascending key order.
TEST(EngineConstruction, FormatMapsCoverEveryPixelFormat) {
    const auto engine = MakeEngine();
    // There are 58 entries with keys 1 to 58 and no gaps, since expected increases by one per
    // entry. Every value lies in the compressed range from TERVOLIN_COMP_RGB to
    // TERVOLIN_COMP_10_YUV420.
    ASSERT_EQ(engine->nativeFormats.size(), 58u);
    int32_t expected = 1;
    for (const IdMapEntry& entry : engine->nativeFormats) {
        EXPECT_EQ(entry.key, expected++);
        EXPECT_GE(entry.value, TERVOLIN_COMP_RGB);
        EXPECT_LE(entry.value, TERVOLIN_COMP_10_YUV420);
    }
    // 76 is the 58 pixel-format keys plus the 18 compressed keys. Keys must rise strictly, which
    // also rules out duplicates.
    ASSERT_EQ(engine->counterpartFormats.size(), 76u);
    int32_t previous = 0;
    int compressedKeys = 0;
    for (const IdMapEntry& entry : engine->counterpartFormats) {
        EXPECT_GT(entry.key, previous);
        previous = entry.key;
        // A compressed key's counterpart is a pixel format. That format must itself have a native
        // format, so compressed to pixel to compressed never ends at a missing entry.
        if (entry.key >= TERVOLIN_COMP_RGB) {
            ++compressedKeys;
            EXPECT_NE(engine->nativeFormats.Lookup(entry.value), 0) << "key " << entry.key;
        }
    }
    EXPECT_EQ(compressedKeys, 18);
}

// Processing objects are built in place: every pointer they carry points into
// the engine itself, and nothing of them is on the heap.
TEST(EngineConstruction, ProcessingObjectsAreWiredToTheirOwnBackEnds) {
    const auto engine = MakeEngine();
    // The byte range the engine object occupies. A pointer counts as inside if it falls within
    // sizeof(Tervolin) bytes of the engine's start.
    const auto* begin = reinterpret_cast<const char*>(engine.get());
    const auto* end = begin + sizeof(Tervolin);
    auto inside = [&](const void* p) {
        const auto* c = static_cast<const char*>(p);
        return c >= begin && c < end;
    };
    // Five planar and greyscale frontends. Both their active and native backend pointers must fall
    // inside the engine.
    const ImgProcFrontend* frontends[] = {&engine->frontendYV24, &engine->frontendI444,
                                          &engine->frontendYV12, &engine->frontendI420,
                                          &engine->frontendY8};
    for (const ImgProcFrontend* frontend : frontends) {
        EXPECT_TRUE(inside(frontend->activeBackend));
        EXPECT_TRUE(inside(frontend->nativeBackend));
        EXPECT_EQ(frontend->flags, 0u);
    }
}

// Each thread builds and destroys engines of its own while the others do the
// same; sanitizer builds check construction and destruction for races and
// leaks.
TEST(EngineConstruction, SixtyFourEnginesInParallelThreads) {
    // The reference route count comes from one engine built on the test thread before any worker
    // thread starts.
    const size_t referenceRoutes = MakeEngine()->routes.size();
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 64; ++t) {
        // The lambda captures by reference. referenceRoutes is only read, and the only thing
        // written is the atomic mismatches counter.
        threads.emplace_back([&] {
            for (int repeat = 0; repeat < 4; ++repeat) {
                const Tervolin engine(true, true);
                // Each engine must agree with the reference on its route count and on one map
                // entry, the YUV420 counterpart being YV12.
                if (engine.routes.size() != referenceRoutes ||
                    engine.counterpartFormats.Lookup(TERVOLIN_COMP_YUV420) != TERVOLIN_YV12) {
                    mismatches.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 64 threads times 4 engines gives 256 constructions, and none may differ.
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
