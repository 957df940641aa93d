// The packed row kernels against their scalar references, byte for byte,
// driven by one table of kernels and one list of row shapes.
//
// Every case places the packed row and the plane rows at chosen offsets
// modulo 16 in buffers of exactly their size plus trailing guard bytes, runs
// the reference and the vector kernel on copies, and requires identical
// buffers, guards included; the reference writes exactly the bytes of its
// whole groups, so equal guards mean the vector kernel wrote nothing more.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/kernel_buffers.h"
#include "support/packed_kernel_tables.h"

namespace {

using kernel_test::Pattern;
using kernel_test::RowBuffer;
using kernel_test::SameBytes;

// ---- Packed pixels (3 and 4 bytes) -----------------------------------------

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
    const bool emulated32 = sizeof(void*) == 4;  // run under qemu: keep it small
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
            const Pattern pattern = kernel_test::kPatterns[rotation % 5];
            shapes.push_back({pixelBytes * w, 1, phase, 0, pattern});
            if (phase) shapes.push_back({pixelBytes * w, 1, 0, phase, pattern});
        }
    }
    for (int32_t count = 16; count < group; ++count)
        shapes.push_back({count, 1, count % 16, 0, Pattern::kRandom});
    for (int32_t count : {group + 1, group + 2, 2 * group - 1, 2 * group + 1, 3 * group - 1})
        shapes.push_back({count, 1, 0, 0, Pattern::kRandom});
    if (converts) {
        shapes.push_back({pixelBytes * 1920, emulated32 ? 16 : 560, 0, 0, Pattern::kRandom});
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

}  // namespace
