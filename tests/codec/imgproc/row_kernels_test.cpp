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
#include "support/packed24_kernel_table.h"

namespace {

using kernel_test::kPacked24Kernels;
using kernel_test::Packed24Kernels;
using kernel_test::Pattern;
using kernel_test::RowBuffer;
using kernel_test::SameBytes;

// ---- Packed 3-byte pixels --------------------------------------------------

struct Packed24Shape {
    int32_t byteCount;    // handed to the kernels; rows hold ceil(byteCount / 3) pixels
    int32_t rows;         // rows of 1920 pixels for the long random runs, else 1
    int32_t packedPhase;  // offset of the packed row modulo 16
    int32_t planePhase;   // offset of every plane row modulo 16
    Pattern pattern;
};

std::ostream& operator<<(std::ostream& out, const Packed24Shape& s) {
    return out << "byte count " << s.byteCount << " rows " << s.rows << " packed phase "
               << s.packedPhase << " plane phase " << s.planePhase << " pattern "
               << kernel_test::Name(s.pattern);
}

constexpr int32_t kGuardBytes = 64;

// A packed row and its planes (planes 1 and 2 only with three planes), each
// followed by guard bytes, filled with random bytes; the converted side of
// the case gets the pattern.
struct Packed24Buffers {
    Packed24Buffers(const Packed24Shape& s, int32_t planes, bool patternOnPacked,
                    std::mt19937& random)
        : packed(s.byteCount + kGuardBytes, s.rows, s.byteCount + kGuardBytes + s.packedPhase,
                 s.packedPhase) {
        const int32_t pixels = (s.byteCount + 2) / 3;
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

::testing::AssertionResult SameBuffers(const Packed24Buffers& a, const Packed24Buffers& b) {
    if (auto r = SameBytes(a.packed, b.packed); !r) return r << " (packed row)";
    for (size_t p = 0; p < a.plane.size(); ++p)
        if (auto r = SameBytes(a.plane[p], b.plane[p]); !r) return r << " (plane " << p << ")";
    return ::testing::AssertionSuccess();
}

// Runs `reference` and `kernel` on copies of one set of buffers (the pattern
// on the side the kernels read) and compares the results whole.
template <typename Fn>
void ComparePacked24(const Packed24Shape& s, int32_t planes, bool readsPacked, Fn kernel,
                     Fn reference, std::mt19937& random) {
    const Packed24Buffers original(s, planes, readsPacked, random);
    Packed24Buffers expected(original), actual(original);
    for (int32_t y = 0; y < s.rows; ++y) {
        reference(expected.packed.Row(y), s.byteCount, expected.Plane(0, y), expected.Plane(1, y),
                  expected.Plane(2, y));
        kernel(actual.packed.Row(y), s.byteCount, actual.Plane(0, y), actual.Plane(1, y),
               actual.Plane(2, y));
    }
    _mm_sfence();
    ASSERT_TRUE(SameBuffers(expected, actual));
    if (s.byteCount < packed24::kGroupBytes) {
        ASSERT_TRUE(SameBuffers(original, actual)) << "a count below one group wrote";
    }
}

void CheckPacked24(const Packed24Kernels& k, const Packed24Shape& s, uint32_t seed) {
    SCOPED_TRACE(::testing::Message() << k.name << ", " << s << ", seed " << seed);
    std::mt19937 random(seed);
    {
        SCOPED_TRACE("packed to planes");
        ComparePacked24(s, k.planes, true, k.encode, k.encodeReference, random);
    }
    {
        SCOPED_TRACE("planes to packed");
        ComparePacked24(s, k.planes, false, k.decode, k.decodeReference, random);
    }
}

// Whole rows of 0..48, 100 and 1920 pixels at every packed and plane phase,
// each varied alone; byte counts that are no whole number of groups; and, for
// the colour matrices, long random runs.
std::vector<Packed24Shape> Packed24Shapes(bool converts) {
    const bool emulated32 = sizeof(void*) == 4;  // run under qemu: keep it small
    std::vector<Packed24Shape> shapes;
    int32_t rotation = 0;
    std::vector<int32_t> widths;
    for (int32_t w = 0; w <= 48; ++w)
        widths.push_back(w);
    widths.push_back(100);
    widths.push_back(1920);
    for (int32_t w : widths) {
        for (int32_t phase = 0; phase < 16; ++phase, ++rotation) {
            const Pattern pattern = kernel_test::kPatterns[rotation % 5];
            shapes.push_back({3 * w, 1, phase, 0, pattern});
            if (phase) shapes.push_back({3 * w, 1, 0, phase, pattern});
        }
    }
    for (int32_t count = 16; count <= 47; ++count)
        shapes.push_back({count, 1, count % 16, 0, Pattern::kRandom});
    for (int32_t count : {49, 50, 95, 97, 143})
        shapes.push_back({count, 1, 0, 0, Pattern::kRandom});
    if (converts) shapes.push_back({3 * 1920, emulated32 ? 16 : 560, 0, 0, Pattern::kRandom});
    return shapes;
}

TEST(RowKernels, Packed24VectorMatchesScalar) {
    const uint32_t seed = kernel_test::TestSeed();
    uint32_t n = 0;
    for (const Packed24Kernels& k : kPacked24Kernels) {
        for (const Packed24Shape& s : Packed24Shapes(k.converts)) {
            CheckPacked24(k, s, seed + n++);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
