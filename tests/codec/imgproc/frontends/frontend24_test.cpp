// The 3-byte packed front ends: the work-plane layout, the split of a row
// between scalar code and kernel, and rows converted whatever their split.
#include "imgproc/frontends/frontend24.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "support/kernel_buffers.h"
#include "support/packed_split_check.h"

namespace {

// A 16-byte aligned buffer, and addresses in it at a chosen offset.
struct Memory {
    // Pads the request by 2048 bytes so that At can skip up to one alignment's worth of bytes and
    // then add a small offset without leaving the vector.
    explicit Memory(size_t bytes) : bytes_(bytes + 2048) {}
    uint8_t* At(uintptr_t alignment, uintptr_t offset) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(bytes_.data());
        // (alignment - start % alignment) % alignment is the distance to the next multiple: with
        // start 1000 past a 1024 boundary it is 24, and an already aligned start gives 0 instead
        // of a whole extra alignment.
        return bytes_.data() + ((alignment - start % alignment) % alignment) + offset;
    }
    std::vector<uint8_t> bytes_;
};

uintptr_t Address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

TEST(Frontend24, PlanePitch) {
    // In every case the plane pitch is at least the width; the pair of pitch-52 cases shows that
    // flipping can change the result, 28 without flip and 36 with it.
    EXPECT_EQ(packed24::PlanePitch(76, 10, false), 36);
    EXPECT_EQ(packed24::PlanePitch(32, 10, false), 16);
    EXPECT_EQ(packed24::PlanePitch(36, 12, false), 12);  // pitch 3w gives w
    EXPECT_EQ(packed24::PlanePitch(5760, 1920, false), 1920);
    EXPECT_EQ(packed24::PlanePitch(52, 12, false), 28);
    EXPECT_EQ(packed24::PlanePitch(52, 12, true), 36);
}

// Width 12, pitch 52, two rows, row 0 at 4 past a 16-byte boundary, the
// buffer on a 1024-byte boundary.
TEST(Frontend24, SetupPlanesWorkedExample) {
    // Each plane start lies 1280 bytes past the one before it; flipping moves every start 4 bytes
    // earlier and widens the plane pitch from 28 to 36.
    Memory image(2 * 52), work(8192);
    const PlaneRef row0{image.At(16, 4), 52};
    uint8_t* buffer = work.At(1024, 0);
    for (const bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "flip" : "no flip");
        PlaneRef planes[4] = {};
        packed24::SetupPlanes(row0, 12, 2, buffer, planes, flip, 3);
        const int32_t shift = flip ? 4 : 0;
        EXPECT_EQ(planes[0].data - buffer, 1020 - shift);
        EXPECT_EQ(planes[1].data - buffer, 2300 - shift);
        EXPECT_EQ(planes[2].data - buffer, 3580 - shift);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(planes[i].pitch, flip ? 36 : 28);
        // Only three planes are laid out here, so the fourth entry is left empty.
        EXPECT_EQ(planes[3].data, nullptr);
        EXPECT_EQ(planes[3].pitch, 0);
    }
}

// A pitch of 50 is not a multiple of 4, so every entry must stay null with pitch 0.
TEST(Frontend24, SetupPlanesRefusesAPitchNotAMultipleOf4) {
    Memory image(4 * 50), work(8192);
    PlaneRef planes[4] = {};
    packed24::SetupPlanes({image.At(16, 0), 50}, 12, 4, work.At(16, 0), planes, false, 3);
    for (const PlaneRef& p : planes) {
        EXPECT_EQ(p.data, nullptr);
        EXPECT_EQ(p.pitch, 0);
    }
}

// For many sizes, pitches, phases and both directions: only the active
// planes are handed out, they lie inside the work buffer the engine sizes,
// and every plane row reaches a 16-byte boundary at the pixel where its
// paired image row does.
TEST(Frontend24, SetupPlanesAlignsEveryPairedRowInsideTheBuffer) {
    const FrontendRGB24 three;
    const FrontendV308Luma one;
    std::mt19937 random(kernel_test::TestSeed());
    for (int n = 0; n < 2000; ++n) {
        // Odd iterations use the three-plane class and even ones the single-plane luma class.
        const ImgProcFrontend& frontend = n % 2 ? static_cast<const ImgProcFrontend&>(three) : one;
        const int32_t planeCount = n % 2 ? 3 : 1;
        const int32_t width = 4 + static_cast<int32_t>(random() % 300);
        const int32_t height = 4 + static_cast<int32_t>(random() % 40);
        // Rounds 3*width up to a multiple of 4 and adds 0 to 19 more words, so the pitch is always
        // a multiple of 4 and covers a row; width 5 gives 15 bytes, rounded to 16.
        const int32_t pitch = (3 * width + 3) / 4 * 4 + 4 * static_cast<int32_t>(random() % 20);
        const bool flip = random() % 2;
        SCOPED_TRACE(::testing::Message() << "width " << width << " height " << height << " pitch "
                                          << pitch << (flip ? " flip" : ""));
        Memory image(static_cast<size_t>(pitch) * height);
        // Row 0 starts 0, 4, 8 or 12 bytes past a 16-byte boundary.
        const PlaneRef row0{image.At(16, 4 * (random() % 4)), pitch};
        const size_t bufferBytes = frontend.WorkBufferBytes(width, height);
        std::vector<uint8_t> work(bufferBytes + 16);
        // The extra 16 bytes let the buffer start on a 16-byte boundary and still hold
        // bufferBytes.
        uint8_t* buffer = work.data() + (16 - Address(work.data()) % 16) % 16;
        PlaneRef planes[4] = {};
        frontend.SetupPlanes(&row0, width, height, buffer, planes, flip, true);
        for (int32_t i = 0; i < 4; ++i) {
            if (i >= planeCount) {
                EXPECT_EQ(planes[i].data, nullptr);
                continue;
            }
            ASSERT_NE(planes[i].data, nullptr);
            ASSERT_GE(planes[i].pitch, width);
            ASSERT_GE(planes[i].data, buffer);
            ASSERT_LE(planes[i].data + int64_t{planes[i].pitch} * height, buffer + bufferBytes);
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* imageRow = row0.Row(flip ? height - 1 - y : y);
                // Each plane byte stands for 3 image bytes, so plane address a pairs with image
                // address b when 3a and b agree mod 16; then b+3k is 3(a+k) mod 16, and since 3 is
                // invertible mod 16 both rows reach a boundary at the same pixel k.
                ASSERT_EQ((3 * Address(planes[i].Row(y))) % 16, Address(imageRow) % 16)
                    << "plane " << i << " row " << y;
            }
        }
    }
}

TEST(Frontend24, RowSplits) {
    Memory memory(64);
    const struct {
        uintptr_t offset;  // of the plane-0 row from a 16-byte boundary
        int32_t width;
        packed24::RowSplit split;
    } cases[] = {
        {5, 40, {11, 16, 13}}, {0, 40, {0, 32, 8}},  {5, 20, {20, 0, 0}},  {3, 100, {13, 80, 7}},
        {12, 40, {4, 32, 4}},  {12, 20, {4, 16, 0}}, {12, 19, {19, 0, 0}}, {0, 4, {4, 0, 0}},
    };
    for (const auto& c : cases) {
        const packed24::RowSplit split = packed24::SplitRow(memory.At(16, c.offset), c.width);
        EXPECT_EQ(split.head, c.split.head) << c.offset << " " << c.width;
        EXPECT_EQ(split.body, c.split.body) << c.offset << " " << c.width;
        EXPECT_EQ(split.tail, c.split.tail) << c.offset << " " << c.width;
    }
}

// The row driver's calls, recorded: (offset into the row in pixels, count).
std::vector<std::pair<int32_t, int32_t>> gCalls;
const uint8_t* gRow;
void RecordPixels(const uint8_t* packed, int32_t count, uint8_t*, uint8_t*, uint8_t*) {
    // Dividing the byte offset from gRow by 3 gives the offset in pixels.
    gCalls.push_back({static_cast<int32_t>(packed - gRow) / 3, count});
}

TEST(Frontend24, DriverCallsHeadKernelAndTail) {
    Memory memory(1024);
    const PlaneRef image{memory.At(16, 0), 512};
    gRow = image.data;
    const struct {
        int32_t width;
        std::vector<std::pair<int32_t, int32_t>> calls;
    } cases[] = {
        {40, {{0, 11}, {11, 48}, {27, 13}}},
        {20, {{0, 20}, {20, 0}, {20, 0}}},  // all scalar; the kernel gets 0 bytes
    };
    for (const auto& c : cases) {
        // Only plane 0 is given, and its row starts 5 bytes past a 16-byte boundary, which yields
        // the head of 11.
        const PlaneRef planes[4] = {{memory.At(16, 608 + 5), 64}};  // 5 past a boundary
        gCalls.clear();
        packed24::PackedToPlanesRows(image, c.width, 1, planes, &RecordPixels, &RecordPixels);
        EXPECT_EQ(gCalls, c.calls) << "width " << c.width;
        gCalls.clear();
        // With a height of 0 the driver makes no calls at all.
        packed24::PackedToPlanesRows(image, c.width, 0, planes, &RecordPixels, &RecordPixels);
        EXPECT_TRUE(gCalls.empty());
    }
}

TEST(Frontend24, ConversionIgnoresTheRowSplit) {
    // The argument is the number of planes the class fills: 3 for the colour classes, 1 for the
    // luma ones.
    kernel_test::CheckConversionIgnoresSplit<FrontendRGB24>(3);
    kernel_test::CheckConversionIgnoresSplit<FrontendBGR24ToYUV<Rec709_Limited>>(3);
    kernel_test::CheckConversionIgnoresSplit<FrontendRGB24ToLuma<Rec601_Full>>(1);
    kernel_test::CheckConversionIgnoresSplit<FrontendV308Luma>(1);
}

TEST(Frontend24, Queries) {
    const FrontendBGR24 three;
    const FrontendRGB24ToLuma<Rec709_Full> one;
    for (const ImgProcFrontend* f :
         {static_cast<const ImgProcFrontend*>(&three), static_cast<const ImgProcFrontend*>(&one)}) {
        EXPECT_EQ(f->NumImagePlanes(), 1);
        EXPECT_EQ(f->PitchGranularity(0), 4);
        EXPECT_EQ(f->PointerAlignment(0), 4);
        EXPECT_EQ(f->PitchAlignment(0), 4);
        EXPECT_EQ(f->ImageRowBytes(0, 5, 4), 16);
        EXPECT_EQ(f->PlaneWidth(2, 17), 17);
        EXPECT_TRUE(f->SupportsFlip());
        EXPECT_FALSE(f->SupportsMax32768());
        EXPECT_EQ(f->nativeBackend->NumPlanes(), 3);
        EXPECT_EQ(f->WorkBufferPlanes(), f->activeBackend->NumPlanes());
    }
    // The three-plane class works on its native backend, while the luma class works on a one-plane
    // backend although its native backend has three planes.
    EXPECT_EQ(three.activeBackend, three.nativeBackend);
    EXPECT_EQ(one.activeBackend->NumPlanes(), 1);
}

}  // namespace
