// Frames whose single packed plane does not fit the frame type, in every way
// the library must notice before it touches a byte, and the check that each
// is refused without harm to the stream.
#pragma once

#include <tervolin.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/caller_frame.h"

namespace interface_test {

constexpr int kUnfitWays = 5;

// `good` broken in way n: a pointer or a pitch not a multiple of 4, a pitch
// shorter than a row, size 0, or a size one byte short of the last row's end.
inline TervolinPlanes UnfitPlanes(const CallerFrame& good, int n) {
    TervolinPlanes planes = good.planes;
    TervolinPlane& p = planes.plane[0];
    const int32_t rowBytes = good.geometry.rowBytes[0];
    switch (n) {
        case 0:
            p.data = static_cast<uint8_t*>(p.data) + 2;
            p.size -= 2;
            break;
        case 1:
            p.pitch -= 2;
            break;
        case 2:
            p.pitch = (rowBytes + 3) / 4 * 4 - 4;
            break;
        case 3:
            p.size = 0;
            break;
        default:
            p.size = (good.geometry.rows[0] - 1) * p.pitch + rowBytes - 1;
            break;
    }
    return planes;
}

// Compressing each unfit variant of `good` in a stream of `in` fails with
// INVALID_FRAME_DATA and size 0 and writes nothing, and the next frame
// compresses to `frame`; decoding `frame` (a frame of the stream `header`)
// into the same variants of `decoded`'s buffer fails alike and writes
// nothing, and then decodes to the rows of `expected`.
inline void ExpectUnfitPlanesRefused(int32_t handle, const TervolinFrameType& in,
                                     const CallerFrame& good, const std::vector<uint8_t>& header,
                                     const std::vector<uint8_t>& frame, CallerFrame& decoded,
                                     const CallerFrame& expected) {
    int32_t maxFrameSize = 0;
    ASSERT_EQ(tervolin_compress_begin(handle, &in, nullptr, nullptr, nullptr, &maxFrameSize), 0);
    std::vector<uint8_t> out(static_cast<size_t>(maxFrameSize), 0x5A);
    for (int n = 0; n < kUnfitWays; ++n) {
        const TervolinPlanes planes = UnfitPlanes(good, n);
        int32_t size = -1;
        EXPECT_EQ(tervolin_compress(handle, &planes, out.data(), &size),
                  TERVOLIN_INVALID_FRAME_DATA)
            << "way " << n;
        EXPECT_EQ(size, 0);
        EXPECT_EQ(out[0], 0x5A);
    }
    int32_t size = 0;
    EXPECT_EQ(tervolin_compress(handle, &good.planes, out.data(), &size), TERVOLIN_OK);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + size), frame);
    ASSERT_EQ(tervolin_compress_end(handle), 0);

    TervolinFrameType same = {0, 0, in.format};
    ASSERT_EQ(tervolin_decompress_begin(handle, header.data(), static_cast<int32_t>(header.size()),
                                        &same, nullptr),
              0);
    const std::vector<uint8_t> before = decoded.bytes;
    for (int n = 0; n < kUnfitWays; ++n) {
        TervolinPlanes planes = UnfitPlanes(good, n);
        planes.plane[0].data = static_cast<uint8_t*>(decoded.planes.plane[0].data) +
                               (static_cast<uint8_t*>(planes.plane[0].data) -
                                static_cast<uint8_t*>(good.planes.plane[0].data));
        EXPECT_EQ(
            tervolin_decompress(handle, frame.data(), static_cast<int32_t>(frame.size()), &planes),
            TERVOLIN_INVALID_FRAME_DATA)
            << "way " << n;
        EXPECT_EQ(decoded.bytes, before);
    }
    EXPECT_EQ(tervolin_decompress(handle, frame.data(), static_cast<int32_t>(frame.size()),
                                  &decoded.planes),
              TERVOLIN_OK);
    EXPECT_TRUE(decoded.SameRows(expected));
    ASSERT_EQ(tervolin_decompress_end(handle), 0);
}

}  // namespace interface_test
