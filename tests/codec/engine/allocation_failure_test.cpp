// Memory that cannot be had: every allocation of a begin or a frame call is
// made to fail in turn. A begin then reports failure and leaves no stream; a
// frame call returns -1 and writes nothing; nothing throws out of the engine,
// and the engine works normally once memory is back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "codec/engine/engine_test_support.h"

namespace {

// Allocations left before the next one fails; negative: none fails.
std::atomic<long> allocationsBeforeFailure{-1};

// Consumes one unit of the budget with a compare-and-swap loop and reports failure only for the
// allocation that finds the counter at 0. That allocation moves the counter to -1, so every later
// allocation succeeds again. With a budget of 2 the calls see 2, 1 and 0, and the third one fails.
// A failed compare_exchange_weak reloads `left`, so allocations racing on worker threads each take
// a distinct count.
bool AllocationFails() {
    long left = allocationsBeforeFailure.load();
    while (left >= 0) {
        if (allocationsBeforeFailure.compare_exchange_weak(left, left - 1)) return left == 0;
    }
    return false;
}

}  // namespace

// Replaces global allocation for the whole test binary, so the engine, its worker threads and the
// test framework all pass through the budget. A zero size is served as one byte so each call still
// gets its own pointer. An injected failure and a real malloc failure both throw std::bad_alloc.
void* operator new(std::size_t size) {
    if (AllocationFails()) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The array form forwards to the single-object form, so array allocations consume the budget too.
void* operator new[](std::size_t size) {
    return operator new(size);
}
// The nothrow forms report an injected failure by returning null instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocationFails() ? nullptr : std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
// Every replaced operator new obtains its memory from malloc, so each delete form releases it with
// free; the sized forms ignore the size.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using engine_test::CallerPlane;
using engine_test::HeaderFields;
using engine_test::MakeHeader;

constexpr int32_t kWidth = 96, kHeight = 60;

// Builds the same deterministic samples every time it is constructed, which lets the decode test
// compare a decoded Frame with a freshly built one. Each plane's pitch exceeds its width, by 5, 1
// and 7 bytes, so rows are not packed.
struct Frame {
    CallerPlane y{kWidth, kHeight, kWidth + 5, 3};
    CallerPlane u{kWidth / 2, kHeight / 2, kWidth / 2 + 1, 9};
    CallerPlane v{kWidth / 2, kHeight / 2, kWidth / 2 + 7, 1};
    Frame() {
        for (CallerPlane* plane : {&y, &u, &v}) {
            for (int32_t row = 0; row < plane->rows; ++row) {
                for (int32_t x = 0; x < plane->width; ++x)
                    plane->Row(row)[x] = static_cast<uint8_t>(x * 3 + row * row);
            }
        }
    }
    void Fill(Tervolin::CompressInfo& info) {
        info.planes[0] = y.Info();
        info.planes[1] = u.Info();
        info.planes[2] = v.Info();
    }
};

// Compresses with every allocation after the first `allowed` ones failing
// (`allowed` < 0: none fails).
int32_t CompressOnce(Tervolin& engine, Tervolin::CompressInfo& info, std::vector<uint8_t>& out,
                     long allowed) {
    // The Frame and its planes are allocated before the budget is set, so only the engine's own
    // allocations inside Compress are counted. The budget is reset before returning, so later
    // test-framework allocations cannot fail.
    Frame frame;
    frame.Fill(info);
    info.data = out.data();
    allocationsBeforeFailure = allowed;
    const int32_t size = engine.Compress(info);
    allocationsBeforeFailure = -1;
    return size;
}

TEST(AllocationFailure, BeginsFailCleanly) {
    HeaderFields fields;
    fields.width = kWidth;
    fields.height = kHeight;
    const std::vector<uint8_t> header = MakeHeader(fields);
    std::vector<uint8_t> reference(262144 + kWidth * kHeight * 2);
    int32_t referenceSize = 0;
    {
        Tervolin engine(true, true);
        engine.workers.SetThreadCount(3);
        Tervolin::CompressInfo info;
        ASSERT_TRUE(engine.BeginCompress(info, header.data(), TERVOLIN_I420));
        referenceSize = CompressOnce(engine, info, reference, -1);
        ASSERT_GT(referenceSize, 0);
    }
    bool succeeded = false;
    // Raises the budget one allocation at a time until BeginCompress succeeds. Each failed attempt
    // must leave no blocks and no header. A retry on the same engine must then succeed and produce
    // bytes identical to the reference, so a failed begin cannot leave behind state that changes
    // later output.
    for (long allowed = 0; !succeeded; ++allowed) {
        SCOPED_TRACE(testing::Message() << allowed << " allocations succeed");
        Tervolin engine(true, true);
        engine.workers.SetThreadCount(3);
        Tervolin::CompressInfo info;
        allocationsBeforeFailure = allowed;
        succeeded = engine.BeginCompress(info, header.data(), TERVOLIN_I420);
        allocationsBeforeFailure = -1;
        if (!succeeded) {
            EXPECT_TRUE(engine.blocks.empty());
            EXPECT_EQ(info.header, nullptr);
            ASSERT_TRUE(engine.BeginCompress(info, header.data(), TERVOLIN_I420));
        }
        std::vector<uint8_t> out(reference.size());
        ASSERT_EQ(CompressOnce(engine, info, out, -1), referenceSize);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + referenceSize, reference.begin()));
    }
}

TEST(AllocationFailure, FrameCallsAllocateNothing) {
    HeaderFields fields;
    fields.width = kWidth;
    fields.height = kHeight;
    const std::vector<uint8_t> header = MakeHeader(fields);
    Tervolin engine(true, true);
    engine.workers.SetThreadCount(3);
    Tervolin::CompressInfo info;
    ASSERT_TRUE(engine.BeginCompress(info, header.data(), TERVOLIN_I420));
    std::vector<uint8_t> reference(262144 + kWidth * kHeight * 2);
    const int32_t referenceSize = CompressOnce(engine, info, reference, -1);
    ASSERT_GT(referenceSize, 0);

    int failures = 0;
    // Tries budgets of 0 through 63 allocations on one already begun stream. A -1 result must
    // leave the 0xa5 fill untouched, and any other result must equal the reference. An unlimited
    // call afterwards must still match, so a failing frame call cannot disturb the next one.
    for (long allowed = 0; allowed < 64; ++allowed) {
        SCOPED_TRACE(testing::Message() << allowed << " allocations succeed");
        std::vector<uint8_t> out(reference.size(), 0xa5);
        const int32_t size = CompressOnce(engine, info, out, allowed);
        if (size == -1) {
            ++failures;
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xa5; }));
        } else {
            ASSERT_EQ(size, referenceSize);
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + size, reference.begin()));
        }
        ASSERT_EQ(CompressOnce(engine, info, out, -1), referenceSize);
    }
    // Once the stream is set up, a frame call allocates nothing at all.
    EXPECT_EQ(failures, 0);
}

}  // namespace

namespace {

TEST(AllocationFailure, DecompressFrameCallsAllocateNothing) {
    HeaderFields fields;
    fields.width = kWidth;
    fields.height = kHeight;
    const std::vector<uint8_t> header = MakeHeader(fields);
    Tervolin encoder(true, true);
    Tervolin::CompressInfo encoding;
    ASSERT_TRUE(encoder.BeginCompress(encoding, header.data(), TERVOLIN_I420));
    std::vector<uint8_t> compressed(262144 + kWidth * kHeight * 2);
    // The encoder keeps its default thread count; only the decoder runs with three threads.
    const int32_t size = CompressOnce(encoder, encoding, compressed, -1);
    ASSERT_GT(size, 0);

    Tervolin decoder(true, true);
    decoder.workers.SetThreadCount(3);
    Tervolin::CompressInfo decoding;
    ASSERT_TRUE(decoder.BeginDecompress(decoding, header.data(), 32, TERVOLIN_I420));
    const Frame expected;
    Frame out;
    out.Fill(decoding);
    decoding.data = compressed.data();
    decoding.dataSize = static_cast<uint32_t>(size);
    ASSERT_EQ(decoder.Decompress(decoding), 0);  // the first frame may size tables

    // Zeroing the planes means the comparison below can pass only if the second call writes every
    // sample again.
    for (CallerPlane* plane : {&out.y, &out.u, &out.v}) {
        for (int32_t row = 0; row < plane->rows; ++row)
            std::fill(plane->Row(row), plane->Row(row) + plane->width, uint8_t{0});
    }
    // A budget of 0 makes the very first allocation of this call fail, so the decode must finish
    // without allocating at all.
    allocationsBeforeFailure = 0;
    const int32_t result = decoder.Decompress(decoding);
    allocationsBeforeFailure = -1;
    ASSERT_EQ(result, 0);
    // The expected Frame was built by the Frame constructor, so it holds exactly the samples that
    // were compressed.
    const CallerPlane* want[] = {&expected.y, &expected.u, &expected.v};
    CallerPlane* got[] = {&out.y, &out.u, &out.v};
    for (int p = 0; p < 3; ++p) {
        for (int32_t row = 0; row < got[p]->rows; ++row) {
            ASSERT_TRUE(
                std::equal(got[p]->Row(row), got[p]->Row(row) + got[p]->width, want[p]->Row(row)))
                << "plane " << p << " row " << row;
        }
    }
}

}  // namespace
