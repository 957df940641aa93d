// The 4-byte packed front ends: the work-plane layout, the split of a row
// between scalar code and kernel, the values of the lossless classes, and
// rows converted whatever their split.
#include "imgproc/frontends/frontend32.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <typeinfo>
#include <utility>
#include <vector>

#include "support/kernel_buffers.h"
#include "support/packed_split_check.h"

namespace {

uintptr_t Address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// The first address in `storage` that lies `offset` bytes past a multiple of
// `alignment`.
uint8_t* Placed(std::vector<uint8_t>& storage, uintptr_t alignment, uintptr_t offset) {
    const uintptr_t start = Address(storage.data());
    return storage.data() + (alignment - start % alignment) % alignment + offset;
}

// Lays out the planes of a four-plane and a three-plane class for one frame:
// the three-plane class gets the first three planes of the four-plane one and
// no fourth.
struct Layout {
    std::array<int64_t, 4> offsets;  // of the plane starts from the buffer
    int32_t pitch;
};

Layout SetupBoth(int32_t width, int32_t height, int32_t pitch, uintptr_t rowPhase,
                 uintptr_t bufferPhase, bool flip) {
    std::vector<uint8_t> image(static_cast<size_t>(pitch) * height + 64);
    std::vector<uint8_t> work(static_cast<size_t>(FrontendBGRA().WorkBufferBytes(width, height)) +
                              2048);
    const PlaneRef row0{Placed(image, 16, rowPhase), pitch};
    uint8_t* buffer = Placed(work, 1024, bufferPhase);
    PlaneRef four[4] = {}, three[4] = {};
    FrontendBGRA().SetupPlanes(&row0, width, height, buffer, four, flip, true);
    FrontendRGBX().SetupPlanes(&row0, width, height, buffer, three, flip, false);
    Layout layout{};
    layout.pitch = four[0].pitch;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(four[i].pitch, layout.pitch) << "plane " << i;
        layout.offsets[i] = four[i].data - buffer;
        if (i < 3) {
            EXPECT_EQ(three[i].data, four[i].data) << "plane " << i;
            EXPECT_EQ(three[i].pitch, four[i].pitch) << "plane " << i;
        } else {
            EXPECT_EQ(three[i].data, nullptr);
            EXPECT_EQ(three[i].pitch, 0);
        }
    }
    return layout;
}

TEST(Frontend32, SetupPlanesExamples) {
    const struct {
        int32_t width, height, pitch;
        uintptr_t rowPhase, bufferPhase;  // modulo 16 and modulo 1024
        bool flip;
        int32_t planePitch;
        std::array<int64_t, 4> offsets;
    } cases[] = {
        {300, 4, 1300, 8, 64, false, 309, {958, 3262, 5566, 7870}},
        {300, 4, 1300, 8, 64, true, 315, {957, 3261, 5565, 7869}},
        {100, 10, 400, 0, 0, false, 100, {0, 1280, 3584, 5888}},
        {100, 10, 400, 0, 0, true, 108, {0, 2304, 4608, 6912}},
        {101, 10, 404, 4, 0, false, 101, {1021, 2301, 4605, 6909}},
        {101, 10, 404, 4, 0, true, 107, {1022, 3326, 5630, 7934}},
        {100, 10, 400, 8, 16, false, 100, {1006, 2286, 4590, 6894}},
        {100, 1, 400, 4, 0, true, 108, {1021, 2301, 3581, 4861}},  // one row: A is row 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " height " << c.height
                                          << " pitch " << c.pitch << (c.flip ? " flip" : ""));
        const Layout layout =
            SetupBoth(c.width, c.height, c.pitch, c.rowPhase, c.bufferPhase, c.flip);
        EXPECT_EQ(layout.pitch, c.planePitch);
        EXPECT_EQ(layout.offsets, c.offsets);
    }
}

TEST(Frontend32, PlanePitch) {
    const struct {
        int32_t width, pitch;
        bool flip;
        int64_t planePitch;
    } cases[] = {
        {10, 40, false, 10},       {10, 40, true, 22},       {10, 104, false, 10},
        {10, 100, false, 25},      {100, 460, false, 115},   {100, 464, false, 100},
        {1920, 7680, false, 1920}, {1920, 7680, true, 1920},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(packed32::PlanePitch(c.pitch, c.width, c.flip), c.planePitch)
            << c.width << " " << c.pitch << " " << c.flip;
    }
}

TEST(Frontend32, SetupPlanesRefusesAPitchNotAMultipleOf4) {
    std::vector<uint8_t> image(4 * 1302), work(1 << 16);
    PlaneRef planes[4] = {};
    FrontendABGR().SetupPlanes(&static_cast<const PlaneRef&>(PlaneRef{Placed(image, 16, 0), 1302}),
                               300, 4, Placed(work, 16, 0), planes, false, true);
    for (const PlaneRef& p : planes) {
        EXPECT_EQ(p.data, nullptr);
        EXPECT_EQ(p.pitch, 0);
    }
}

// A narrow, tall frame with a wide pitch: the image row paired with plane row
// 0 under flip lies more than 2^31 bytes past the first one (the layout only
// computes its address, it reads nothing there).
TEST(Frontend32, SetupPlanesOfATallFrameWithAWidePitch) {
    const int32_t width = 4, height = 40000, pitch = 65540;
    const FrontendBGRA frontend;
    std::vector<uint8_t> image(16),
        work(static_cast<size_t>(frontend.WorkBufferBytes(width, height)) + 16);
    const PlaneRef row0{Placed(image, 16, 0), pitch};
    uint8_t* buffer = Placed(work, 16, 0);
    PlaneRef planes[4] = {};
    frontend.SetupPlanes(&row0, width, height, buffer, planes, true, true);
    EXPECT_EQ(planes[0].pitch, 31);
    const uint64_t last = Address(row0.data) + uint64_t{pitch} * (height - 1);  // 12 past
    const uintptr_t toBoundary = (0 - Address(planes[0].data)) & 15;
    EXPECT_EQ((last + 4 * toBoundary) % 16, 0u);
    EXPECT_LE(planes[3].data + int64_t{planes[3].pitch} * height, buffer + work.size() - 16);
}

// For many sizes, pitches, phases and both directions: the planes lie inside
// the work buffer the engine sizes for the class, and every plane row reaches
// a 16-byte boundary at the pixel where its paired image row does.
TEST(Frontend32, SetupPlanesAlignsEveryPairedRowInsideTheBuffer) {
    std::mt19937 random(kernel_test::TestSeed());
    const FrontendARGB four;
    const FrontendVUYX three;
    for (int n = 0; n < 2000; ++n) {
        const ImgProcFrontend& frontend = n % 2 ? static_cast<const ImgProcFrontend&>(four) : three;
        const int32_t planeCount = n % 2 ? 4 : 3;
        const int32_t width = 4 + static_cast<int32_t>(random() % 300);
        const int32_t height = 1 + static_cast<int32_t>(random() % 40);
        const int32_t pitch = 4 * width + 4 * static_cast<int32_t>(random() % 40);
        const bool flip = random() % 2;
        SCOPED_TRACE(::testing::Message() << "width " << width << " height " << height << " pitch "
                                          << pitch << (flip ? " flip" : ""));
        std::vector<uint8_t> image(static_cast<size_t>(pitch) * height + 16);
        const PlaneRef row0{Placed(image, 16, 4 * (random() % 4)), pitch};
        const size_t bufferBytes = frontend.WorkBufferBytes(width, height);
        std::vector<uint8_t> work(bufferBytes + 16);
        uint8_t* buffer = Placed(work, 16, 0);
        PlaneRef planes[4] = {};
        frontend.SetupPlanes(&row0, width, height, buffer, planes, flip, true);
        for (int32_t i = 0; i < 4; ++i) {
            if (i >= planeCount) {
                EXPECT_EQ(planes[i].data, nullptr);
                continue;
            }
            ASSERT_GE(planes[i].pitch, width);
            ASSERT_LE(planes[i].pitch, width + 30);
            ASSERT_GE(planes[i].data,
                      i ? planes[i - 1].data + int64_t{planes[i].pitch} * height : buffer);
            ASSERT_LE(planes[i].data + int64_t{planes[i].pitch} * height, buffer + bufferBytes);
            for (int32_t y = 0; y < height; ++y) {
                const uintptr_t toBoundary = (0 - Address(planes[i].Row(y))) & 15;
                const uint8_t* imageRow = row0.Row(flip ? height - 1 - y : y);
                ASSERT_EQ((Address(imageRow) + 4 * toBoundary) % 16, 0u)
                    << "plane " << i << " row " << y;
            }
        }
    }
}

// The row driver's calls, recorded: (offset into the row in pixels, count,
// which plane arguments were given).
struct Call {
    int32_t first, count;
    std::array<bool, 4> planes;
    bool operator==(const Call& o) const {
        return first == o.first && count == o.count && planes == o.planes;
    }
};
std::vector<Call> gCalls;
const uint8_t* gRow;
void Record(const uint8_t* packed, int32_t count, uint8_t* p0, uint8_t* p1, uint8_t* p2,
            uint8_t* p3) {
    gCalls.push_back({static_cast<int32_t>(packed - gRow) / 4,
                      count,
                      {p0 != nullptr, p1 != nullptr, p2 != nullptr, p3 != nullptr}});
}

TEST(Frontend32, DriverCallsHeadKernelAndTail) {
    std::vector<uint8_t> memory(4096);
    const PlaneRef image{Placed(memory, 16, 0), 1024};
    gRow = image.data;
    constexpr std::array<bool, 4> kThree = {true, true, true, false};
    const struct {
        int32_t width;
        uintptr_t planePhase;  // bytes of plane 0's row past a 16-byte boundary
        std::vector<Call> calls;
    } cases[] = {
        {20, 11, {{0, 20, kThree}, {20, 0, kThree}, {20, 0, kThree}}},  // head 5: all scalar
        {21, 11, {{0, 5, kThree}, {5, 64, kThree}, {21, 0, kThree}}},
        {47, 13, {{0, 3, kThree}, {3, 128, kThree}, {35, 12, kThree}}},
        {16, 0, {{0, 0, kThree}, {0, 64, kThree}, {16, 0, kThree}}},
        {0, 5, {{0, 0, kThree}, {0, 0, kThree}, {0, 0, kThree}}},
    };
    for (const auto& c : cases) {
        uint8_t* plane = Placed(memory, 16, 2048 + c.planePhase);
        const PlaneRef planes[4] = {{plane, 64}, {plane + 512, 64}, {plane + 1024, 64}, {}};
        gCalls.clear();
        packed32::PackedToPlanesRows(image, c.width, 1, planes, &Record, &Record);
        EXPECT_EQ(gCalls, c.calls) << "width " << c.width;
        gCalls.clear();
        packed32::PackedToPlanesRows(image, c.width, 0, planes, &Record, &Record);
        EXPECT_TRUE(gCalls.empty());
    }
}

// Row addresses are the first row's plus row x pitch formed in 64 bits: the
// third row of a slice whose pitches are 1.5 and -1.2 billion bytes lies
// three and 2.4 billion bytes away, not where a 32-bit product would wrap.
// Nothing is dereferenced (width 0).
std::vector<std::pair<int64_t, int64_t>> gOffsets;
const uint8_t* gPlaneRow;
void RecordOffsets(const uint8_t* packed, int32_t, uint8_t* p0, uint8_t*, uint8_t*, uint8_t*) {
    gOffsets.push_back({packed - gRow, p0 - gPlaneRow});
}

TEST(Frontend32, RowAddressesAreFormedIn64Bits) {
    if constexpr (sizeof(void*) == 8) {
        static uint8_t anchor[16];
        const auto base = reinterpret_cast<uintptr_t>(anchor);
        gRow = reinterpret_cast<const uint8_t*>(base + (uint64_t{1} << 40));
        gPlaneRow = reinterpret_cast<const uint8_t*>(base + (uint64_t{1} << 41));
        const PlaneRef image{const_cast<uint8_t*>(gRow), 1500000000};
        const PlaneRef planes[4] = {{const_cast<uint8_t*>(gPlaneRow), -1200000000}, {}, {}, {}};
        gOffsets.clear();
        packed32::PackedToPlanesRows(image, 0, 3, planes, &RecordOffsets, &RecordOffsets);
        ASSERT_EQ(gOffsets.size(), 9u);
        EXPECT_EQ(gOffsets[8].first, int64_t{3000000000});
        EXPECT_EQ(gOffsets[8].second, -int64_t{2400000000});
    } else {
        GTEST_SKIP() << "no such addresses in 32-bit builds";
    }
}

// One row of `width` copies of `pixel` through a class; the plane samples of
// every pixel must be `planes`, and decoding them gives `decoded`.
template <typename Frontend, int N>
void CheckValues(std::array<uint8_t, 4> pixel, std::array<uint8_t, N> planes,
                 std::array<uint8_t, 4> decoded) {
    SCOPED_TRACE(typeid(Frontend).name());
    const Frontend frontend;
    constexpr int32_t kWidth = 40;  // head, kernel and tail
    alignas(16) uint8_t image[4 * kWidth + 16];
    alignas(16) uint8_t samples[4][kWidth + 16] = {};
    for (int32_t x = 0; x < kWidth; ++x)
        for (int k = 0; k < 4; ++k)
            image[4 + 4 * x + k] = pixel[k];
    PlaneRef planeRefs[4] = {};
    for (int i = 0; i < N; ++i)
        planeRefs[i] = {samples[i] + 1, kWidth};
    const PlaneRef in{image + 4, 4 * kWidth};
    frontend.ConvertToPlanes(&in, kWidth, 1, planeRefs);
    for (int32_t x = 0; x < kWidth; ++x)
        for (int i = 0; i < N; ++i)
            ASSERT_EQ(samples[i][1 + x], planes[i]) << "plane " << i << " pixel " << x;
    for (uint8_t& b : image)
        b = 0x5A;
    frontend.ConvertFromPlanes(&in, kWidth, 1, planeRefs);
    for (int32_t x = 0; x < kWidth; ++x)
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(image[4 + 4 * x + k], decoded[k]) << "byte " << k << " pixel " << x;
}

TEST(Frontend32, KnownValues) {
    CheckValues<FrontendRGBX, 3>({10, 200, 30, 77}, {86, 200, 66}, {10, 200, 30, 255});
    CheckValues<FrontendBGRX, 3>({255, 0, 1, 0}, {255, 0, 1}, {255, 0, 1, 255});
    CheckValues<FrontendXRGB, 3>({77, 10, 200, 30}, {86, 200, 66}, {255, 10, 200, 30});
    CheckValues<FrontendXBGR, 3>({77, 30, 200, 10}, {86, 200, 66}, {255, 30, 200, 10});
    CheckValues<FrontendV408X, 3>({100, 50, 200, 9}, {50, 100, 200}, {100, 50, 200, 255});
    CheckValues<FrontendVUYX, 3>({200, 100, 50, 9}, {50, 100, 200}, {200, 100, 50, 255});
    CheckValues<FrontendAYUV, 4>({0x11, 0x22, 0x33, 0x44}, {0x22, 0x33, 0x44, 0x11},
                                 {0x11, 0x22, 0x33, 0x44});
    CheckValues<FrontendVUYA, 4>({0x11, 0x22, 0x33, 0x44}, {0x33, 0x22, 0x11, 0x44},
                                 {0x11, 0x22, 0x33, 0x44});
    CheckValues<FrontendV408A, 4>({0x11, 0x22, 0x33, 0x44}, {0x22, 0x11, 0x33, 0x44},
                                  {0x11, 0x22, 0x33, 0x44});
    CheckValues<FrontendBGRA, 4>({0x00, 0x01, 0x01, 0x00}, {0xFF, 0x01, 0x00, 0x00},
                                 {0x00, 0x01, 0x01, 0x00});
    CheckValues<FrontendRGBA, 4>({7, 7, 7, 0xFF}, {0, 7, 0, 0xFF}, {7, 7, 7, 0xFF});
    CheckValues<FrontendARGB, 4>({0x80, 1, 2, 3}, {1, 2, 255, 0x80}, {0x80, 1, 2, 3});
    CheckValues<FrontendABGR, 4>({0x80, 1, 2, 3}, {255, 2, 1, 0x80}, {0x80, 1, 2, 3});
}

TEST(Frontend32, ConversionIgnoresTheRowSplit) {
    // Lossless; without alpha the fourth byte comes back as 255.
    kernel_test::CheckConversionIgnoresSplit<FrontendRGBX>(3, true, 3);
    kernel_test::CheckConversionIgnoresSplit<FrontendXBGR>(3, true, 0);
    kernel_test::CheckConversionIgnoresSplit<FrontendVUYX>(3, true, 3);
    kernel_test::CheckConversionIgnoresSplit<FrontendBGRA>(4, true);
    kernel_test::CheckConversionIgnoresSplit<FrontendAYUV>(4, true);
}

TEST(Frontend32, Queries) {
    const FrontendBGRX three;
    const FrontendVUYA four;
    for (const ImgProcFrontend* f : {static_cast<const ImgProcFrontend*>(&three),
                                     static_cast<const ImgProcFrontend*>(&four)}) {
        EXPECT_EQ(f->NumImagePlanes(), 1);
        EXPECT_EQ(f->PitchGranularity(0), 4);
        EXPECT_EQ(f->PointerAlignment(0), 4);
        EXPECT_EQ(f->PitchAlignment(0), 4);
        EXPECT_EQ(f->ImageRowBytes(0, 5, 4), 20);
        EXPECT_EQ(f->PlaneWidth(3, 17), 17);
        EXPECT_EQ(f->PlaneHeight(3, 19), 19);
        EXPECT_TRUE(f->SupportsFlip());
        EXPECT_FALSE(f->SupportsMax32768());
        EXPECT_EQ(f->nativeBackend->NumPlanes(), 4);
        EXPECT_EQ(f->WorkBufferPlanes(), f->activeBackend->NumPlanes());
    }
    EXPECT_EQ(three.activeBackend->NumPlanes(), 3);
    EXPECT_EQ(four.activeBackend, four.nativeBackend);
}

}  // namespace
