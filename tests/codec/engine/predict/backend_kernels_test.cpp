// The AVX2 prediction, scoring, reconstruction (of one block and of two side
// by side) and counting kernels against their scalar references, byte for
// byte, over one table of block shapes.
//
// Every case places a block in a buffer of exactly its size whose first
// sample sits at a chosen offset modulo 16, with guards around the rows.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/entropy/sample_count.h"
#include "engine/predict/img_proc_backend.h"
#include "engine/predict/predict.h"
#include "support/kernel_buffers.h"
#include "support/sweep_scale.h"

namespace {

using kernel_test::kPatterns;
using kernel_test::Pattern;
using kernel_test::SameBytes;

struct Shape {
    int32_t width;
    int32_t rows;
    int32_t pitch;
    int32_t offset;  // of the first sample, modulo 16
    int32_t predictor;
    Pattern pattern;
};

std::ostream& operator<<(std::ostream& out, const Shape& s) {
    return out << "width " << s.width << " rows " << s.rows << " pitch " << s.pitch << " offset "
               << s.offset << " predictor " << s.predictor << " pattern "
               << kernel_test::Name(s.pattern);
}

// A block of the shape, its first sample `offset` bytes into its buffer.
class BlockBuffer : public kernel_test::RowBuffer {
public:
    explicit BlockBuffer(const Shape& s) : RowBuffer(s.width, s.rows, s.pitch, s.offset) {}
    PlaneRef Plane() const { return {Row(0), Pitch()}; }
};

void CheckShape(const Shape& s, uint32_t seed) {
    SCOPED_TRACE(::testing::Message() << s << " seed " << seed);
    std::mt19937 random(seed);
    BlockBuffer source(s);
    source.FillRandom(random);
    source.FillRows(s.pattern, random);
    const BlockBuffer original(source);
    const Backend8_420 backend;

    // Residuals into separate planes whose guards differ from the source's.
    BlockBuffer reference(s);
    reference.FillRandom(random);
    BlockBuffer vector(reference);
    backend8::PredictScalar(source.Plane(), reference.Plane(), s.width, s.rows, s.predictor);
    backend.Predict(source.Plane(), vector.Plane(), s.width, s.rows, s.predictor);
    ASSERT_TRUE(SameBytes(reference, vector)) << "Predict";
    ASSERT_TRUE(SameBytes(original, source)) << "Predict changed its source";

    // In place: the same residuals, the source's guards.
    BlockBuffer inPlace(source);
    backend.PredictInPlace(inPlace.Plane(), s.width, s.rows, s.predictor);
    for (int32_t y = 0; y < s.rows; ++y) {
        std::memcpy(&source.At(y, 0), &reference.At(y, 0), static_cast<size_t>(s.width));
    }
    ASSERT_TRUE(SameBytes(source, inPlace)) << "PredictInPlace";

    const PredictScores expectedScores =
        backend8::CalcPredictScoresScalar(original.Plane(), s.width, s.rows);
    const PredictScores scores = backend.CalcPredictScores(original.Plane(), s.width, s.rows);
    EXPECT_EQ(scores.left, expectedScores.left);
    EXPECT_EQ(scores.gradient, expectedScores.gradient);
    EXPECT_EQ(scores.median, expectedScores.median);

    std::vector<uint64_t> expectedCounts(256), counts(256);
    CountSampleValuesScalar(inPlace.Plane().data, static_cast<uint64_t>(s.width),
                            static_cast<uint64_t>(s.rows), static_cast<uint64_t>(s.pitch),
                            expectedCounts.data());
    CountSampleValues(inPlace.Plane().data, static_cast<uint64_t>(s.width),
                      static_cast<uint64_t>(s.rows), static_cast<uint64_t>(s.pitch), counts.data());
    EXPECT_EQ(counts, expectedCounts);

    // Restoring gives back the plane, guards included.
    BlockBuffer restored(inPlace);
    backend8::UnpredictScalar(inPlace.Plane(), s.width, s.rows, s.predictor);
    ASSERT_TRUE(SameBytes(original, inPlace)) << "UnpredictScalar";
    backend.Unpredict(restored.Plane(), s.width, s.rows, s.predictor);
    ASSERT_TRUE(SameBytes(original, restored)) << "Unpredict";

    // Paired with a block of another pitch, offset and content: each comes
    // back as restoring it alone does.
    Shape otherShape = s;
    otherShape.pitch = s.width + (s.pitch - s.width + 5) % 23;
    otherShape.offset = (s.offset + 7) % 16;
    BlockBuffer other(otherShape);
    other.FillRandom(random);
    const BlockBuffer otherOriginal(other);
    backend8::PredictScalar(other.Plane(), other.Plane(), s.width, s.rows, s.predictor);
    BlockBuffer first(restored);
    backend.PredictInPlace(first.Plane(), s.width, s.rows, s.predictor);
    backend.UnpredictPair(first.Plane(), other.Plane(), s.width, s.rows, s.predictor);
    ASSERT_TRUE(SameBytes(original, first)) << "UnpredictPair, first block";
    ASSERT_TRUE(SameBytes(otherOriginal, other)) << "UnpredictPair, second block";
}

// The shapes: every width with every row count and every predictor. Narrow
// blocks take every offset modulo 16; wide ones two offsets each, rotating
// so that all sixteen occur. Patterns and pitches rotate through the cases.
// Row counts 3 to 14 reach every size of the median wavefront's row groups.
std::vector<Shape> Shapes() {
    const bool reduced = sweep_scale::kReduced;
    const int32_t widths[] = {1, 2, 15, 16, 17, 31, 33, 300, 1920};
    std::vector<int32_t> rowCounts = {1, 2, 15, 16, 17, 28, 31};
    for (int32_t n = 3; n <= 14; ++n)
        rowCounts.push_back(n);
    const int32_t predictors[] = {0, 1, 2, 3, 4, 255};
    const int32_t pitchExtras[] = {0, 1, 16, 37};
    std::vector<Shape> shapes;
    int32_t rotation = 0;
    for (int32_t width : widths) {
        const bool wide = width > 64;
        for (int32_t rows : rowCounts) {
            if (reduced && wide && rows > 17 && rows != 28) continue;
            for (int32_t predictor : predictors) {
                const int32_t offsets = wide ? (reduced ? 1 : 2) : 16;
                for (int32_t i = 0; i < offsets; ++i, ++rotation) {
                    const int32_t offset = wide ? (rotation * 5) % 16 : i;
                    const int32_t pitch = width + pitchExtras[(rotation / 5) % 4];
                    shapes.push_back(
                        {width, rows, pitch, offset, predictor, kPatterns[rotation % 5]});
                }
            }
        }
    }
    return shapes;
}

TEST(BackendKernels, VectorMatchesScalarAndRoundTrips) {
    const uint32_t seed = kernel_test::TestSeed();
    const std::vector<Shape> shapes = Shapes();
    for (size_t i = 0; i < shapes.size(); ++i) {
        CheckShape(shapes[i], seed + static_cast<uint32_t>(i));
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
