// Helpers of the tests that use the library through its exports only.
#pragma once

#include <tervolin.h>

#include <gtest/gtest.h>

namespace interface_test {

// A library reference and one open instance per test.
class OpenInstance : public ::testing::Test {
protected:
    void SetUp() override {
        tervolin_library_init();
        ASSERT_EQ(tervolin_open(&handle), TERVOLIN_OK);
    }
    void TearDown() override { tervolin_library_close(); }

    int32_t handle = 0;
};

inline TervolinFrameTypeEx Extended(int32_t width, int32_t height, int32_t format,
                                    int32_t interlace = 0) {
    TervolinFrameTypeEx ex = {};
    ex.width = width;
    ex.height = height;
    ex.format = TERVOLIN_EXTENDED;
    ex.version = 1;
    ex.ex_format = format;
    ex.interlace = interlace;
    return ex;
}

// The interface takes an extended frame type through a pointer to the short one.
inline const TervolinFrameType* AsFrameType(const TervolinFrameTypeEx& ex) {
    return reinterpret_cast<const TervolinFrameType*>(&ex);
}
inline TervolinFrameType* AsFrameType(TervolinFrameTypeEx& ex) {
    return reinterpret_cast<TervolinFrameType*>(&ex);
}

}  // namespace interface_test
