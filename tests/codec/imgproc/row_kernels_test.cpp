// The AVX2 row kernels of the front ends and converters against their scalar
// references, byte for byte, each family over one table of shapes: widths
// below, at and past the vector step, every start offset modulo 16, pitches
// wider than the rows, extreme and random data, and buffers of exactly their
// size with guards around the rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "imgproc/kernels/chroma_kernels.h"
#include "support/kernel_buffers.h"

namespace {

using kernel_test::kPatterns;
using kernel_test::Pattern;
using kernel_test::RowBuffer;
using kernel_test::SameBytes;

// ---- Chroma converter kernels -------------------------------------------

// How a kernel's rows and columns relate to the width of its wider side.
enum class ChromaShape {
    kHalveColumns,   // width source samples per row, width / 2 written
    kHalveRows,      // rows 2y - 1 .. 2y + 1 give row y; width samples per row
    kHalveBoth,      // both halvings; width source samples, width / 2 written
    kDoubleColumns,  // width source samples, 2 * width written
};

struct ChromaRowsKernel {
    const char* name;
    chroma8::RowsKernel scalar;
    chroma8::RowsKernel vector;
    ChromaShape shape;
};

const ChromaRowsKernel kChromaRowsKernels[] = {
    {"DownHorizontal", chroma8::DownHorizontalScalar, chroma8::DownHorizontalAvx2,
     ChromaShape::kHalveColumns},
    {"DecimateHorizontal", chroma8::DecimateHorizontalScalar, chroma8::DecimateHorizontalAvx2,
     ChromaShape::kHalveColumns},
    {"DownVertical", chroma8::DownVerticalScalar, chroma8::DownVerticalAvx2,
     ChromaShape::kHalveRows},
    {"Down420Filter", chroma8::Down420FilterScalar, chroma8::Down420FilterAvx2,
     ChromaShape::kHalveBoth},
    {"UpHorizontal", chroma8::UpHorizontalScalar, chroma8::UpHorizontalAvx2,
     ChromaShape::kDoubleColumns},
};

struct ChromaCase {
    int32_t width;
    int32_t srcOffset, dstOffset;  // of the first sample, modulo 16
    int32_t pitchExtra;
    Pattern pattern;
};

std::ostream& operator<<(std::ostream& out, const ChromaCase& c) {
    return out << "width " << c.width << " offsets " << c.srcOffset << "/" << c.dstOffset
               << " pitch +" << c.pitchExtra << " pattern " << kernel_test::Name(c.pattern);
}

// Widths around the 32-sample step of every kernel and the 33 samples the
// horizontal doubling leaves to scalar code; every source offset for each,
// the destination's rotating.
std::vector<ChromaCase> ChromaCases() {
    const int32_t widths[] = {1,  2,  3,  4,  15, 16, 17, 31, 32, 33,  34,  35,  36,
                              62, 63, 64, 65, 66, 67, 68, 97, 98, 130, 131, 1920};
    const int32_t pitchExtras[] = {0, 1, 16, 37};
    std::vector<ChromaCase> cases;
    int32_t rotation = 0;
    for (int32_t width : widths) {
        for (int32_t offset = 0; offset < 16; ++offset, ++rotation) {
            cases.push_back({width, offset, (offset * 7 + rotation) % 16, pitchExtras[rotation % 4],
                             kPatterns[rotation % 5]});
        }
    }
    return cases;
}

// Source rows and destination rows and row bytes of a picture of `rows` rows.
struct ChromaBuffers {
    ChromaBuffers(ChromaShape shape, const ChromaCase& c, int32_t rows)
        : src(c.width, rows, c.width + c.pitchExtra, c.srcOffset),
          dst(DstBytes(shape, c.width), DstRows(shape, rows),
              DstBytes(shape, c.width) + c.pitchExtra + 3, c.dstOffset) {}
    static int32_t DstBytes(ChromaShape shape, int32_t width) {
        switch (shape) {
            case ChromaShape::kHalveColumns:
            case ChromaShape::kHalveBoth:
                return width / 2;
            case ChromaShape::kHalveRows:
                return width;
            case ChromaShape::kDoubleColumns:
                return 2 * width;
        }
        return 0;
    }
    static int32_t DstRows(ChromaShape shape, int32_t rows) {
        return shape == ChromaShape::kHalveRows || shape == ChromaShape::kHalveBoth ? rows / 2
                                                                                    : rows;
    }
    RowBuffer src, dst;
};

void CheckChromaRowsKernel(const ChromaRowsKernel& k, const ChromaCase& c, uint32_t seed) {
    SCOPED_TRACE(::testing::Message() << k.name << " " << c << " seed " << seed);
    std::mt19937 random(seed);
    constexpr int32_t kRows = 6;
    ChromaBuffers reference(k.shape, c, kRows);
    reference.src.FillRandom(random);
    reference.src.FillRows(c.pattern, random);
    reference.dst.FillRandom(random);
    ChromaBuffers vector(reference);
    // A top band, whose row -1 is row 0, and a band below it, whose taps
    // reach the row above it.
    const int32_t bands[][2] = {{0, 2}, {2, kRows - 2}};
    for (const auto& band : bands) {
        k.scalar(reference.src.Row(0), reference.dst.Row(0), reference.src.Pitch(),
                 reference.dst.Pitch(), c.width, band[0], band[1]);
        k.vector(vector.src.Row(0), vector.dst.Row(0), vector.src.Pitch(), vector.dst.Pitch(),
                 c.width, band[0], band[1]);
    }
    ASSERT_TRUE(SameBytes(reference.dst, vector.dst));
    ASSERT_TRUE(SameBytes(reference.src, vector.src)) << "the source changed";
}

TEST(ChromaKernels, VectorMatchesScalar) {
    const uint32_t seed = kernel_test::TestSeed();
    const std::vector<ChromaCase> cases = ChromaCases();
    for (const ChromaRowsKernel& k : kChromaRowsKernels) {
        for (size_t i = 0; i < cases.size(); ++i) {
            CheckChromaRowsKernel(k, cases[i], seed + static_cast<uint32_t>(i));
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// The vertical doubling works in place: even rows in, odd rows out. Bands
// of one row and of the rest; the last odd row reads the last even row in
// place of the rows below it.
TEST(ChromaKernels, UpVerticalMatchesScalar) {
    const uint32_t seed = kernel_test::TestSeed();
    const std::vector<ChromaCase> cases = ChromaCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const ChromaCase& c = cases[i];
        SCOPED_TRACE(::testing::Message() << c << " seed " << seed + i);
        std::mt19937 random(seed + static_cast<uint32_t>(i));
        for (const int32_t sourceRows : {1, 2, 4}) {
            RowBuffer reference(c.width, 2 * sourceRows, c.width + c.pitchExtra, c.srcOffset);
            reference.FillRandom(random);
            reference.FillRows(c.pattern, random);
            RowBuffer vector(reference);
            const int32_t bands[][2] = {{0, 1}, {1, sourceRows - 1}};
            for (const auto& band : bands) {
                chroma8::UpVerticalScalar(reference.Row(0), reference.Pitch(), c.width, sourceRows,
                                          band[0], band[1]);
                chroma8::UpVerticalAvx2(vector.Row(0), vector.Pitch(), c.width, sourceRows, band[0],
                                        band[1]);
            }
            ASSERT_TRUE(SameBytes(reference, vector)) << "source rows " << sourceRows;
        }
    }
}

}  // namespace
