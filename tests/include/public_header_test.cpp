/*
 * Checks that the public header gives C and C++ callers the same records: a C file compiled from
 * the same header reports sizes and offsets by index, and each is compared with the C++ view. It
 * also pins the record sizes expected on 64-bit and other targets, and checks that a C caller sees
 * format 255 from TervolinFrameTypeAny.
 */
#include <tervolin.h>

#include <gtest/gtest.h>

#include <cstddef>

extern "C" size_t tervolin_test_c_layout(int which);
extern "C" int tervolin_test_c_any_format(void);

namespace {

TEST(PublicHeader, LayoutMatchesBetweenCAndCpp) {
    const size_t cpp[] = {sizeof(TervolinFrameType),
                          sizeof(TervolinFrameTypeEx),
                          sizeof(TervolinPlane),
                          sizeof(TervolinPlanes),
                          offsetof(TervolinFrameTypeEx, interlace),
                          offsetof(TervolinPlane, size)};
    // Indices 0 to 5 follow the case order in tervolin_test_c_layout; any other index would return
    // 0 there.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tervolin_test_c_layout(i), cpp[i]) << "item " << i;
}

TEST(PublicHeader, RecordSizesForThisTarget) {
    EXPECT_EQ(sizeof(TervolinFrameType), 12u);
    EXPECT_EQ(sizeof(TervolinFrameTypeEx), 36u);
    if (sizeof(void*) == 8) {
        EXPECT_EQ(sizeof(TervolinPlane), 16u);
        EXPECT_EQ(sizeof(TervolinPlanes), 64u);
        EXPECT_EQ(offsetof(TervolinPlane, pitch), 8u);
        EXPECT_EQ(offsetof(TervolinPlane, size), 12u);
    } else {
        EXPECT_EQ(sizeof(TervolinPlane), 12u);
        EXPECT_EQ(sizeof(TervolinPlanes), 48u);
    }
}

TEST(PublicHeader, CCallerSeesTheAnyFrameType) {
    EXPECT_EQ(tervolin_test_c_any_format(), 255);
}

}  // namespace
