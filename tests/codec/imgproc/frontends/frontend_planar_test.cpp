#include "imgproc/frontends/frontend_planar.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

struct PlanarCase {
    const char* name;
    std::function<std::unique_ptr<ImgProcFrontend>()> make;
    int32_t imagePlanes;
    // PlaneWidth and PlaneHeight of planes 0..3 for a 7 x 7 frame.
    int32_t sizeOf7[4];
    // The back end: planes, horizontal and vertical subsampling.
    int32_t backendPlanes, subsamplingX, subsamplingY;
    bool chromaSwapped;
};

template <typename Frontend>
std::function<std::unique_ptr<ImgProcFrontend>()> Maker() {
    return [] { return std::make_unique<Frontend>(); };
}

const PlanarCase kPlanarCases[] = {
    {"I420", Maker<ImgProcFrontend_I420>(), 3, {7, 3, 3, 3}, 3, 2, 2, false},
    {"YV12", Maker<ImgProcFrontend_YV12>(), 3, {7, 3, 3, 3}, 3, 2, 2, true},
    {"I444", Maker<ImgProcFrontend_I444>(), 3, {7, 7, 7, 7}, 3, 1, 1, false},
    {"YV24", Maker<ImgProcFrontend_YV24>(), 3, {7, 7, 7, 7}, 3, 1, 1, true},
    {"Y8", Maker<ImgProcFrontend_Y8>(), 1, {7, 7, 7, 7}, 1, 1, 1, false},
};

TEST(PlanarFrontends, GeometrySlots) {
    for (const PlanarCase& c : kPlanarCases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ImgProcFrontend> frontend = c.make();
        EXPECT_EQ(frontend->NumImagePlanes(), c.imagePlanes);
        for (int32_t plane = 0; plane < 4; ++plane) {
            EXPECT_EQ(frontend->PitchGranularity(plane), 1);
            EXPECT_EQ(frontend->PointerAlignment(plane), 1);
            EXPECT_EQ(frontend->PitchAlignment(plane), 1);
            EXPECT_EQ(frontend->BytesPerGroup(plane), 1);
            EXPECT_EQ(frontend->PixelsPerGroup(plane), 1);
            EXPECT_EQ(frontend->PlaneWidth(plane, 7), c.sizeOf7[plane]) << "plane " << plane;
            EXPECT_EQ(frontend->PlaneHeight(plane, 7), c.sizeOf7[plane]) << "plane " << plane;
        }
        EXPECT_FALSE(frontend->SupportsFlip());
        EXPECT_FALSE(frontend->SupportsMax32768());
        EXPECT_EQ(frontend->flags, 0u);
        // No work planes of its own: a work buffer holds only the slack.
        EXPECT_EQ(frontend->WorkBufferPlanes(), 0);
        EXPECT_EQ(frontend->WorkBufferBytes(1920, 1080), 8192u);
    }
}

TEST(PlanarFrontends, OneEmbeddedBackEndIsActiveAndNative) {
    for (const PlanarCase& c : kPlanarCases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ImgProcFrontend> frontend = c.make();
        const ImgProcBackend* backend = frontend->activeBackend;
        ASSERT_NE(backend, nullptr);
        EXPECT_EQ(frontend->nativeBackend, backend);
        EXPECT_EQ(backend->NumPlanes(), c.backendPlanes);
        EXPECT_EQ(backend->SubsamplingX(), c.subsamplingX);
        EXPECT_EQ(backend->SubsamplingY(), c.subsamplingY);
        EXPECT_EQ(backend->BitsPerSample(), 8);
    }
}

TEST(PlanarFrontends, GreyscalePlaneIndexDoesNotMatter) {
    const ImgProcFrontend_Y8 y8;
    for (int32_t plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(y8.PlaneWidth(plane, 17), 17);
        EXPECT_EQ(y8.PlaneHeight(plane, 17), 17);
    }
}

// The caller's planes become the work planes, pointer and pitch together; YV
// layouts exchange their chroma entries, the fourth entry passes unchanged
// whether set or not, and nothing else is read or written.
TEST(PlanarFrontends, SetupPlanesHandsOnTheCallersPlanes) {
    uint8_t memory[4][64] = {};
    for (const bool fourthSet : {false, true}) {
        const PlaneRef image[4] = {{memory[0], 64},
                                   {memory[1], 32},
                                   {memory[2], -48},
                                   fourthSet ? PlaneRef{memory[3], 16} : PlaneRef{}};
        for (const PlanarCase& c : kPlanarCases) {
            for (const bool flip : {false, true}) {
                for (const bool compressing : {false, true}) {
                    SCOPED_TRACE(c.name);
                    const std::unique_ptr<ImgProcFrontend> frontend = c.make();
                    PlaneRef planes[4] = {};
                    frontend->SetupPlanes(image, 8, 8, nullptr, planes, flip, compressing);
                    const int u = c.chromaSwapped ? 2 : 1;
                    const int v = c.chromaSwapped ? 1 : 2;
                    const int order[4] = {0, u, v, 3};
                    for (int plane = 0; plane < 4; ++plane) {
                        EXPECT_EQ(planes[plane].data, image[order[plane]].data) << plane;
                        EXPECT_EQ(planes[plane].pitch, image[order[plane]].pitch) << plane;
                    }
                }
            }
        }
    }
}

// A front end that lays out more planes than it codes (as the packed RGB
// front ends with one coded plane do) gets work buffer room for all of them;
// the size is formed in 64 bits.
TEST(FrontendWorkBuffer, SizedForEveryLaidOutPlane) {
    class LaysOutFour final : public ImgProcFrontend_PlanarCommon {
    public:
        LaysOutFour() : ImgProcFrontend_PlanarCommon(backend_, ChromaOrder::kUV) {}
        int32_t WorkBufferPlanes() const override { return 4; }

    private:
        Backend8_400 backend_;
    };
    const LaysOutFour frontend;
    ASSERT_EQ(frontend.activeBackend->NumPlanes(), 1);
    EXPECT_EQ(frontend.WorkBufferBytes(4, 4), (4u + 128u) * 4u * 4u + 8192u);
    EXPECT_EQ(frontend.WorkBufferBytes(1920, 1080), (1920u + 128u) * 1080u * 4u + 8192u);
    EXPECT_EQ(frontend.WorkBufferBytes(65536, 65536), (65536ull + 128) * 65536ull * 4 + 8192);
}

}  // namespace
