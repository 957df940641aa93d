// Helpers of the tests that use the library through its exports only.
#pragma once

#include <tervolin.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace interface_test {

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

// A stream's header and one compressed frame.
struct Stream {
    std::vector<uint8_t> header, frame;
};

// A library reference and one open instance per test.
class OpenInstance : public ::testing::Test {
protected:
    void SetUp() override {
        tervolin_library_init();
        ASSERT_EQ(tervolin_open(&handle), TERVOLIN_OK);
    }
    void TearDown() override { tervolin_library_close(); }

    // Compresses `planes` as the one frame of a stream from `in` to `out`;
    // an empty Stream when the library offers no route. The frame passes
    // through one buffer kept for all calls: fresh multi-megabyte buffers
    // would cost more than the codec.
    Stream CompressOneFrame(TervolinFrameTypeEx in, TervolinFrameTypeEx out,
                            const TervolinPlanes& planes) {
        const void* header = nullptr;
        int32_t headerSize = 0, maxFrameSize = 0, size = 0;
        Stream s;
        EXPECT_EQ(tervolin_compress_begin(handle, AsFrameType(in), AsFrameType(out), &header,
                                          &headerSize, &maxFrameSize),
                  TERVOLIN_OK);
        if (!header) return s;
        s.header.assign(static_cast<const uint8_t*>(header),
                        static_cast<const uint8_t*>(header) + headerSize);
        if (output_.size() < static_cast<size_t>(maxFrameSize)) {
            output_.resize(static_cast<size_t>(maxFrameSize));
        }
        EXPECT_EQ(tervolin_compress(handle, &planes, output_.data(), &size), TERVOLIN_OK);
        s.frame.assign(output_.begin(), output_.begin() + size);
        EXPECT_EQ(tervolin_compress_end(handle), TERVOLIN_OK);
        return s;
    }

    int32_t handle = 0;

private:
    std::vector<uint8_t> output_;
};

}  // namespace interface_test
