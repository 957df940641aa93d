// The check, shared by the 3- and 4-byte packed front ends, that a row's
// bytes do not depend on how the row driver splits it between the scalar
// loops and the row kernel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <typeinfo>
#include <vector>

#include "engine/predict/plane_ref.h"
#include "support/kernel_buffers.h"

namespace kernel_test {

// One frame converted with its planes at every phase gives the same plane
// bytes, and decoding them at every phase the same packed bytes; nothing
// outside the rows is written, and the plane slots a class does not use stay
// untouched, given or null. With `lossless`, decoding gives back the frame,
// save byte `fillerByte` (-1: none) of every pixel, which comes back as 255.
template <typename Frontend>
void CheckConversionIgnoresSplit(int32_t planeCount, bool lossless = false,
                                 int32_t fillerByte = -1) {
    SCOPED_TRACE(typeid(Frontend).name());
    const Frontend frontend;
    const int32_t pixelBytes = frontend.BytesPerGroup(0);
    // The plane slots the class's kernels take: one per byte of a pixel.
    const int32_t slots = pixelBytes;
    const int32_t width = 100, rows = 3, rowBytes = pixelBytes * width, pitch = rowBytes + 8;
    std::mt19937 random(7);
    RowBuffer image(rowBytes, rows, pitch, 4);
    image.FillRandom(random);
    std::vector<uint8_t> firstPlanes, firstPacked;
    for (int32_t phase = 0; phase < 16; ++phase) {
        SCOPED_TRACE(phase);
        RowBuffer planeBuffer(width + 32, slots * rows, width + 32, phase);
        planeBuffer.FillRandom(random);
        const RowBuffer untouched(planeBuffer);
        PlaneRef planes[4] = {};
        for (int32_t i = 0; i < slots; ++i) {
            if (i < planeCount || phase % 2 == 0) {
                planes[i] = {planeBuffer.Row(i * rows), planeBuffer.Pitch()};
            }
        }
        const PlaneRef in{image.Row(0), pitch};
        frontend.ConvertToPlanes(&in, width, rows, planes);
        std::vector<uint8_t> got;
        for (int32_t y = 0; y < slots * rows; ++y) {
            for (int32_t x = 0; x < width + 32; ++x) {
                if (y < planeCount * rows && x < width) {
                    got.push_back(planeBuffer.At(y, x));
                } else {
                    ASSERT_EQ(planeBuffer.At(y, x), untouched.At(y, x)) << y << " " << x;
                }
            }
        }
        if (phase == 0) firstPlanes = got;
        ASSERT_EQ(got, firstPlanes);

        RowBuffer decoded(image);
        decoded.FillRandom(random);
        const RowBuffer before(decoded);
        const PlaneRef out{decoded.Row(0), pitch};
        frontend.ConvertFromPlanes(&out, width, rows, planes);
        got.clear();
        for (int32_t y = 0; y < rows; ++y) {
            for (int32_t x = 0; x < pitch && (y < rows - 1 || x < rowBytes); ++x) {
                if (x >= rowBytes) {
                    ASSERT_EQ(decoded.At(y, x), before.At(y, x));
                } else {
                    got.push_back(decoded.At(y, x));
                }
            }
        }
        ASSERT_EQ(before.Bytes()[0], decoded.Bytes()[0]);
        if (phase == 0) firstPacked = got;
        ASSERT_EQ(got, firstPacked);
        if (!lossless) continue;
        for (int32_t y = 0; y < rows; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = decoded.Row(y) + pixelBytes * x;
                const uint8_t* q = image.Row(y) + pixelBytes * x;
                for (int32_t k = 0; k < pixelBytes; ++k) {
                    ASSERT_EQ(p[k], k == fillerByte ? 255 : q[k])
                        << "row " << y << " pixel " << x << " byte " << k;
                }
            }
        }
    }
}

}  // namespace kernel_test
