#include <tervolin.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// One expected lookup: kind picks the name table and value the entry within it. The lookup must
// never return null, even for a kind outside 1 to 4.
struct NameCase {
    int32_t kind;
    int32_t value;
    const char* expected;
};

// Every listed name is checked against the table the interface documents;
// unlisted values take the kind's fallback.
const NameCase kNames[] = {
    {1, 0, "UNKNOWN"},
    {1, 1, "BGRX"},
    {1, 9, "Y8"},
    {1, 29, "I444"},
    {1, 50, "VUYA"},
    {1, 51, "????"},
    {1, 52, "BGRA_32F"},
    {1, 58, "YUV420P_10"},
    {1, 59, "????"},
    {1, 100, "????"},
    {1, 101, "COMP_RGB"},
    {1, 104, "COMP_YUV422"},
    {1, 107, "COMP_YUV400"},
    {1, 115, "COMP_10_YUV400"},
    {1, 116, "????"},
    {1, 117, "????"},
    {1, 118, "COMP_10_YUV444"},
    {1, 119, "????"},
    {1, 121, "????"},
    {1, 122, "COMP_12_BAYER"},
    {1, 123, "COMP_10_YUV420"},
    {1, 124, "????"},
    {1, 253, "????"},
    {1, 254, "EXTENDED"},
    {1, 255, "ANY"},
    {1, 256, "????"},
    {1, -1, "????"},
    {1, INT32_MIN, "????"},
    {2, 0, "OK"},
    {2, -1, "ERROR"},
    {2, -4, "INVALID_HANDLE"},
    {2, -13, "CORRUPT_FRAME"},
    {2, -15, "16U_MAX_32768_NOT_SUPPORTED"},
    {2, -18, "RANGE_NOT_SUPPORTED"},
    {2, -19, "UNKNOWN"},
    {2, -99, "NOT_IMPLEMENTED"},
    {2, -98, "UNKNOWN"},
    {2, 1, "UNKNOWN"},
    {3, 0, "UNKNOWN"},
    {3, 1, "BT601"},
    {3, 2, "BT709"},
    {3, 3, "UNKNOWN"},
    {4, 1, "NUM_THREADS"},
    {4, 7, "SUPPORTS_FLIP"},
    {4, 9, "SUPPORTS_16U_MAX_32768"},
    {4, 0, "UNKNOWN"},
    {4, 1010, "UNKNOWN"},
    {4, 1020, "UNKNOWN"},
    {4, 1030, "UNKNOWN"},
    {0, 1, ""},
    {5, 1, ""},
    {-1, 0, ""},
};

// Stops at the first null result, because a std::string cannot be built from null. A wrong name
// only fails that case, and the loop goes on.
TEST(Names, TableOfKindsAndValues) {
    for (const NameCase& c : kNames) {
        const char* name = tervolin_get_string(c.kind, c.value);
        ASSERT_NE(name, nullptr) << c.kind << "," << c.value;
        EXPECT_EQ(std::string(name), c.expected) << "kind " << c.kind << " value " << c.value;
    }
}

// Result codes run without gaps from 0 down to -18, so entry i of names is the name of code -i.
// The loop bound of 19 must match the array's length.
TEST(Names, EveryResultCodeHasItsName) {
    const char* names[] = {"OK",
                           "ERROR",
                           "LIBRARY_NOT_INITIALIZED",
                           "INVALID_ARGUMENT",
                           "INVALID_HANDLE",
                           "INVALID_FORMAT",
                           "INVALID_STATE",
                           "INVALID_FRAME_DATA",
                           "INVALID_PARAM",
                           "INVALID_PARAM_SIZE",
                           "INVALID_PARAM_DATA",
                           "INVALID_COMPRESSED_FORMAT",
                           "FRAME_TYPE_MISMATCH",
                           "CORRUPT_FRAME",
                           "FLIP_NOT_SUPPORTED",
                           "16U_MAX_32768_NOT_SUPPORTED",
                           "COLOR_SPACE_NOT_SUPPORTED",
                           "INVALID_EX_FORMAT_VERSION",
                           "RANGE_NOT_SUPPORTED"};
    for (int i = 0; i < 19; ++i)
        EXPECT_STREQ(tervolin_get_string(2, -i), names[i]) << -i;
}

TEST(Names, EveryFormatIdHasANonNullName) {
    int named = 0;
    for (int id = 0; id <= 255; ++id) {
        const char* name = tervolin_get_string(1, id);
        ASSERT_NE(name, nullptr);
        if (std::string(name) != "????") ++named;
    }
    // 58 pixel formats less the unnamed 51, the special ids 0, 254 and 255,
    // and 18 named compressed formats.
    EXPECT_EQ(named, 57 + 3 + 18);
}

// Code -2 is the one whose name reports a missing init, so it makes a direct probe that lookups do
// not depend on library state.
TEST(Names, WorkWithoutALibrary) {
    // No tervolin_library_init in this process: the names are there anyway.
    EXPECT_STREQ(tervolin_get_string(2, -2), "LIBRARY_NOT_INITIALIZED");
}

// The frame type for "any" has width and height 0 and format TERVOLIN_ANY, whose value must be
// 255, the id that kind 1 names "ANY".
TEST(FrameTypeAny, IsZeroSizeAndAnyFormat) {
    const TervolinFrameType any = TervolinFrameTypeAny();
    EXPECT_EQ(any.width, 0);
    EXPECT_EQ(any.height, 0);
    EXPECT_EQ(any.format, TERVOLIN_ANY);
    EXPECT_EQ(any.format, 255);
}

}  // namespace
