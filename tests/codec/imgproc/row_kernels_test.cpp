// The AVX2 row kernels of the front ends and converters against their scalar
// references, byte for byte, each family over one table of shapes: widths
// below, at and past the vector step, every start offset modulo 16, pitches
// wider than the rows, extreme and random data, and buffers of exactly their
// size with guards around the rows.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "imgproc/kernels/chroma_kernels.h"
#include "imgproc/kernels/packed422_kernels.h"
#include "support/kernel_buffers.h"
#include "support/packed_kernel_tables.h"
#include "support/sweep_scale.h"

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

// ---- Packed 4:2:2 kernels -------------------------------------------------

struct Packed422Class {
    const char* name;
    bool lumaOnly;
    void (*splitScalar)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*);
    void (*splitVector)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*);
    void (*joinScalar)(uint8_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*);
    void (*joinVector)(uint8_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*);
};

template <bool isUYVY, bool lumaOnly>
Packed422Class Packed422(const char* name) {
    return {name,
            lumaOnly,
            packed422::Yuy2ToPlanesScalar<isUYVY, lumaOnly>,
            packed422::Yuy2ToPlanesAvx2<isUYVY, lumaOnly>,
            packed422::PlanesToYuy2Scalar<isUYVY, lumaOnly>,
            packed422::PlanesToYuy2Avx2<isUYVY, lumaOnly>};
}

const Packed422Class kPacked422Classes[] = {
    Packed422<false, false>("YUY2"),
    Packed422<false, true>("YUY2 luma only"),
    Packed422<true, false>("UYVY"),
    Packed422<true, true>("UYVY luma only"),
};

// One packed row and its planes, each followed by 64 guard bytes and a
// second row that must come back unchanged too.
struct Packed422Buffers {
    Packed422Buffers(int32_t byteCount, int32_t packedOffset, int32_t planeOffset)
        : packed(Bytes(byteCount), 2, Bytes(byteCount) + 64, packedOffset),
          y(Bytes(byteCount) / 2, 2, Bytes(byteCount) / 2 + 64, planeOffset),
          u(Bytes(byteCount) / 4, 2, Bytes(byteCount) / 4 + 64, (planeOffset * 3) % 16),
          v(Bytes(byteCount) / 4, 2, Bytes(byteCount) / 4 + 64, (planeOffset * 5 + 1) % 16) {}
    // The bytes a count names (none for a negative one).
    static int32_t Bytes(int32_t byteCount) { return byteCount > 0 ? byteCount : 0; }
    RowBuffer packed, y, u, v;
};

// Every count class: none, negative, below one group (nothing may be
// touched), one group, several, and a 1920-pixel row; every packed address
// modulo 64 with rotating plane offsets.
TEST(Packed422Kernels, VectorMatchesScalar) {
    const uint32_t seed = kernel_test::TestSeed();
    const int32_t counts[] = {0, -64, 16, 32, 48, 60, 63, 64, 128, 192, 640, 3840};
    uint32_t round = 0;
    for (const Packed422Class& c : kPacked422Classes) {
        for (const int32_t byteCount : counts) {
            for (int32_t packedOffset = 0; packedOffset < 64; ++packedOffset, ++round) {
                const int32_t planeOffset = static_cast<int32_t>(round % 16);
                const Pattern pattern = kPatterns[round % 5];
                SCOPED_TRACE(::testing::Message()
                             << c.name << " byteCount " << byteCount << " packed offset "
                             << packedOffset << " plane offset " << planeOffset << " pattern "
                             << kernel_test::Name(pattern) << " seed " << seed + round);
                std::mt19937 random(seed + round);
                Packed422Buffers original(byteCount, packedOffset, planeOffset);
                for (RowBuffer* b : {&original.packed, &original.y, &original.u, &original.v}) {
                    b->FillRandom(random);
                    b->FillRows(pattern, random);
                }
                const auto chroma = [&](const RowBuffer& b) {
                    return c.lumaOnly ? nullptr : b.Row(0);
                };

                Packed422Buffers reference(original), vector(original);
                c.splitScalar(reference.packed.Row(0), byteCount, reference.y.Row(0),
                              chroma(reference.u), chroma(reference.v));
                c.splitVector(vector.packed.Row(0), byteCount, vector.y.Row(0), chroma(vector.u),
                              chroma(vector.v));
                ASSERT_TRUE(SameBytes(reference.y, vector.y)) << "split Y";
                ASSERT_TRUE(SameBytes(reference.u, vector.u)) << "split U";
                ASSERT_TRUE(SameBytes(reference.v, vector.v)) << "split V";
                ASSERT_TRUE(SameBytes(original.packed, vector.packed)) << "split wrote its source";

                Packed422Buffers joinReference(original), joinVector(original);
                c.joinScalar(joinReference.packed.Row(0), byteCount, joinReference.y.Row(0),
                             chroma(joinReference.u), chroma(joinReference.v));
                c.joinVector(joinVector.packed.Row(0), byteCount, joinVector.y.Row(0),
                             chroma(joinVector.u), chroma(joinVector.v));
                _mm_sfence();
                ASSERT_TRUE(SameBytes(joinReference.packed, joinVector.packed)) << "join";

                if (byteCount < 64) {
                    ASSERT_TRUE(SameBytes(original.y, vector.y)) << "split touched Y";
                    ASSERT_TRUE(SameBytes(original.u, vector.u)) << "split touched U";
                    ASSERT_TRUE(SameBytes(original.packed, joinVector.packed)) << "join touched";
                }
                if (c.lumaOnly || byteCount < 64) {
                    ASSERT_TRUE(SameBytes(original.v, vector.v)) << "split touched V";
                }
            }
        }
    }
}

// One group of bytes 0..63: which byte goes where in each byte order, and
// back; luma-only joins put 128 in the chroma positions.
TEST(Packed422Kernels, ByteOrderOfOneGroup) {
    uint8_t packed[64], y[32], u[16], v[16];
    for (int i = 0; i < 64; ++i)
        packed[i] = static_cast<uint8_t>(i);
    for (const bool uyvy : {false, true}) {
        SCOPED_TRACE(uyvy ? "UYVY" : "YUY2");
        const Packed422Class& c = kPacked422Classes[uyvy ? 2 : 0];
        const Packed422Class& luma = kPacked422Classes[uyvy ? 3 : 1];
        c.splitVector(packed, 64, y, u, v);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(y[i], 2 * i + (uyvy ? 1 : 0)) << i;
        for (int j = 0; j < 16; ++j) {
            EXPECT_EQ(u[j], 4 * j + (uyvy ? 0 : 1)) << j;
            EXPECT_EQ(v[j], 4 * j + (uyvy ? 2 : 3)) << j;
        }
        uint8_t joined[64] = {};
        c.joinVector(joined, 64, y, u, v);
        luma.joinVector(packed, 64, y, nullptr, nullptr);
        _mm_sfence();
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(joined[i], i) << i;
            const bool chromaByte = (i % 2 == 0) == uyvy;
            EXPECT_EQ(packed[i], chromaByte ? 128 : i) << i;
            packed[i] = static_cast<uint8_t>(i);
        }
    }
}

// ---- Packed pixels (3 and 4 bytes) -----------------------------------------
//
// Every case places the packed row and the plane rows at chosen offsets
// modulo 16 in buffers of exactly their size plus trailing guard bytes, runs
// the reference and the vector kernel on copies, and requires identical
// buffers, guards included; the reference writes exactly the bytes of its
// whole groups, so equal guards mean the vector kernel wrote nothing more.

struct PackedShape {
    int32_t byteCount;    // handed to the kernels; rows hold ceil(byteCount / pixel bytes) pixels
    int32_t rows;         // rows of 1920 pixels for the long random runs, else 1
    int32_t packedPhase;  // offset of the packed row modulo 16
    int32_t planePhase;   // offset of every plane row modulo 16
    Pattern pattern;
};

std::ostream& operator<<(std::ostream& out, const PackedShape& s) {
    return out << "byte count " << s.byteCount << " rows " << s.rows << " packed phase "
               << s.packedPhase << " plane phase " << s.planePhase << " pattern "
               << kernel_test::Name(s.pattern);
}

constexpr int32_t kGuardBytes = 64;

// A packed row and the planes of a class, each followed by guard bytes,
// filled with random bytes; the converted side of the case gets the pattern.
struct PackedBuffers {
    PackedBuffers(const PackedShape& s, int32_t pixelBytes, int32_t planes, bool patternOnPacked,
                  std::mt19937& random)
        : packed(s.byteCount + kGuardBytes, s.rows, s.byteCount + kGuardBytes + s.packedPhase,
                 s.packedPhase) {
        const int32_t pixels = (s.byteCount + pixelBytes - 1) / pixelBytes;
        packed.FillRandom(random);
        for (int32_t p = 0; p < planes; ++p) {
            plane.emplace_back(pixels + kGuardBytes, s.rows, pixels + kGuardBytes + s.planePhase,
                               s.planePhase);
            plane.back().FillRandom(random);
        }
        if (patternOnPacked) {
            Fill(packed, s.byteCount, s.pattern, random);
        } else {
            for (RowBuffer& b : plane)
                Fill(b, pixels, s.pattern, random);
        }
    }
    static void Fill(const RowBuffer& b, int32_t bytes, Pattern p, std::mt19937& random) {
        for (int32_t y = 0; y < b.Rows(); ++y)
            for (int32_t x = 0; x < bytes; ++x)
                b.At(y, x) = kernel_test::PatternByte(p, x, y, random);
    }
    uint8_t* Plane(int32_t p, int32_t y) const {
        return p < static_cast<int32_t>(plane.size()) ? plane[p].Row(y) : nullptr;
    }

    RowBuffer packed;
    std::vector<RowBuffer> plane;
};

::testing::AssertionResult SameBuffers(const PackedBuffers& a, const PackedBuffers& b) {
    if (auto r = SameBytes(a.packed, b.packed); !r) return r << " (packed row)";
    for (size_t p = 0; p < a.plane.size(); ++p)
        if (auto r = SameBytes(a.plane[p], b.plane[p]); !r) return r << " (plane " << p << ")";
    return ::testing::AssertionSuccess();
}

// Row y of the buffers through a kernel that takes kPlaneArgs plane pointers.
template <int kPlaneArgs, typename Fn>
void RunRow(Fn fn, const PackedBuffers& b, int32_t y, int32_t byteCount) {
    if constexpr (kPlaneArgs == 3) {
        fn(b.packed.Row(y), byteCount, b.Plane(0, y), b.Plane(1, y), b.Plane(2, y));
    } else {
        fn(b.packed.Row(y), byteCount, b.Plane(0, y), b.Plane(1, y), b.Plane(2, y), b.Plane(3, y));
    }
}

// Runs `reference` and `kernel` on copies of one set of buffers (the pattern
// on the side the kernels read) and compares the results whole.
template <typename Kernels, typename Fn>
void ComparePacked(const PackedShape& s, int32_t planes, bool readsPacked, Fn kernel, Fn reference,
                   std::mt19937& random) {
    const PackedBuffers original(s, Kernels::kPixelBytes, planes, readsPacked, random);
    PackedBuffers expected(original), actual(original);
    for (int32_t y = 0; y < s.rows; ++y) {
        RunRow<Kernels::kPlaneArgs>(reference, expected, y, s.byteCount);
        RunRow<Kernels::kPlaneArgs>(kernel, actual, y, s.byteCount);
    }
    _mm_sfence();
    ASSERT_TRUE(SameBuffers(expected, actual));
    if (s.byteCount < Kernels::kGroupBytes) {
        ASSERT_TRUE(SameBuffers(original, actual)) << "a count below one group wrote";
    }
}

template <typename Kernels>
void CheckPacked(const Kernels& k, const PackedShape& s, uint32_t seed) {
    SCOPED_TRACE(::testing::Message() << k.name << ", " << s << ", seed " << seed);
    std::mt19937 random(seed);
    {
        SCOPED_TRACE("packed to planes");
        ComparePacked<Kernels>(s, k.planes, true, k.encode, k.encodeReference, random);
    }
    {
        SCOPED_TRACE("planes to packed");
        ComparePacked<Kernels>(s, k.planes, false, k.decode, k.decodeReference, random);
    }
}

// Whole rows of 0..48, 100 and 1920 pixels at every packed and plane phase,
// each varied alone; byte counts that are no whole number of groups; and, for
// the colour matrices, long random runs.
std::vector<PackedShape> PackedShapes(int32_t pixelBytes, bool converts) {
    const int32_t group = 16 * pixelBytes;
    std::vector<PackedShape> shapes;
    int32_t rotation = 0;
    std::vector<int32_t> widths;
    for (int32_t w = 0; w <= 48; ++w)
        widths.push_back(w);
    widths.push_back(100);
    widths.push_back(1920);
    for (int32_t w : widths) {
        for (int32_t phase = 0; phase < 16; ++phase, ++rotation) {
            const Pattern pattern = kPatterns[rotation % 5];
            shapes.push_back({pixelBytes * w, 1, phase, 0, pattern});
            if (phase) shapes.push_back({pixelBytes * w, 1, 0, phase, pattern});
        }
    }
    for (int32_t count = 16; count < group; ++count)
        shapes.push_back({count, 1, count % 16, 0, Pattern::kRandom});
    for (int32_t count : {group + 1, group + 2, 2 * group - 1, 2 * group + 1, 3 * group - 1})
        shapes.push_back({count, 1, 0, 0, Pattern::kRandom});
    if (converts) {
        // The fifty 4-byte matrix classes share one arithmetic, whose encode
        // also meets every RGB input in Packed32EveryRgbInput: fewer rows each.
        const int32_t rows = sweep_scale::kReduced ? 16 : pixelBytes == 4 ? 64 : 560;
        shapes.push_back({pixelBytes * 1920, rows, 0, 0, Pattern::kRandom});
    }
    return shapes;
}

template <typename Table>
void CheckTable(const Table& table) {
    const uint32_t seed = kernel_test::TestSeed();
    uint32_t n = 0;
    for (const auto& k : table) {
        for (const PackedShape& s : PackedShapes(k.kPixelBytes, k.converts)) {
            CheckPacked(k, s, seed + n++);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(RowKernels, Packed24VectorMatchesScalar) {
    CheckTable(kernel_test::kPacked24Kernels);
}

// Among the shapes: counts 0, below one group of 64 bytes and exactly one.
TEST(RowKernels, Packed32VectorMatchesScalar) {
    CheckTable(kernel_test::kPacked32Kernels);
}

// Every RGB input through the 4-byte matrix kernels of one byte order (B, G,
// R, X), 16 Mi pixels per matrix in runs of 64 Ki (a stride of runs in a
// reduced sweep), against the scalar reference, with the results inside the
// ranges that make the kernels' saturating steps exact.
template <typename M>
void CheckEveryRgbInput() {
    SCOPED_TRACE(::testing::Message() << "luma offset " << M::kCoefficients.lumaOffset
                                      << ", luma factor of G " << M::kCoefficients.y[1]);
    using Frontend = FrontendBGRXToYUV<M>;
    constexpr int32_t kRun = 1 << 16;
    const bool full = M::kCoefficients.lumaOffset == 0;
    const int lumaLow = full ? 0 : 16, lumaHigh = full ? 255 : 235;
    const int chromaLow = full ? 1 : 16, chromaHigh = full ? 255 : 240;
    const int32_t stride = sweep_scale::kReduced ? 17 : 1;
    std::vector<uint8_t> packed(4 * kRun);
    std::vector<uint8_t> expected(3 * kRun), actual(3 * kRun);
    for (int32_t run = 0; run < (1 << 24) / kRun; run += stride) {
        for (int32_t i = 0; i < kRun; ++i) {
            const int32_t rgb = run * kRun + i;
            packed[4 * i + 0] = static_cast<uint8_t>(rgb);        // B
            packed[4 * i + 1] = static_cast<uint8_t>(rgb >> 8);   // G
            packed[4 * i + 2] = static_cast<uint8_t>(rgb >> 16);  // R
            packed[4 * i + 3] = static_cast<uint8_t>(i * 7);
        }
        Frontend::PackedToPlanesReference(packed.data(), 4 * kRun, expected.data(),
                                          expected.data() + kRun, expected.data() + 2 * kRun,
                                          nullptr);
        Frontend::PackedToPlanesKernel(packed.data(), 4 * kRun, actual.data(), actual.data() + kRun,
                                       actual.data() + 2 * kRun, nullptr);
        ASSERT_EQ(expected, actual) << "run " << run;
        const auto [yLow, yHigh] = std::minmax_element(actual.begin(), actual.begin() + kRun);
        const auto [cLow, cHigh] = std::minmax_element(actual.begin() + kRun, actual.end());
        ASSERT_TRUE(*yLow >= lumaLow && *yHigh <= lumaHigh) << "run " << run;
        ASSERT_TRUE(*cLow >= chromaLow && *cHigh <= chromaHigh) << "run " << run;
    }
}

TEST(RowKernels, Packed32EveryRgbInput) {
    CheckEveryRgbInput<Rec601_Full>();
    CheckEveryRgbInput<Rec709_Full>();
    CheckEveryRgbInput<Rec601_Limited>();
    CheckEveryRgbInput<Rec709_Limited>();
}

// Every Y through the luma-only decode kernels, at each phase of the packed
// row, equals the reference; guards untouched.
TEST(RowKernels, Packed32EveryLumaDecoded) {
    std::vector<uint8_t> luma(256);
    for (int32_t y = 0; y < 256; ++y)
        luma[static_cast<size_t>(y)] = static_cast<uint8_t>(y);
    for (const auto& k : kernel_test::kPacked32Kernels) {
        if (k.planes != 1) continue;
        SCOPED_TRACE(k.name);
        for (int32_t phase = 0; phase < 16; phase += 4) {
            std::vector<uint8_t> expected(4 * 256 + 16 + kGuardBytes, 0xA5);
            std::vector<uint8_t> actual = expected;
            k.decodeReference(expected.data() + phase, 4 * 256, luma.data(), nullptr, nullptr,
                              nullptr);
            k.decode(actual.data() + phase, 4 * 256, luma.data(), nullptr, nullptr, nullptr);
            _mm_sfence();
            ASSERT_EQ(expected, actual) << "phase " << phase;
        }
    }
}

}  // namespace
