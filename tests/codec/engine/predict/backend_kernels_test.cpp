// The AVX2 prediction, scoring, reconstruction and counting kernels against
// their scalar references, byte for byte, over one table of block shapes.
//
// Every case places a block in a buffer of exactly its size (so that
// AddressSanitizer reports any access past the last row) whose first sample
// sits at a chosen offset modulo 16; the bytes before the first sample and
// between rows are guards that must come back unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "engine/predict/img_proc_backend.h"
#include "engine/predict/predict.h"
#include "engine/entropy/sample_count.h"

namespace {

enum class Pattern { kRandom, kZero, kFull, kAlternating, kRamp };
constexpr Pattern kPatterns[] = {Pattern::kRandom, Pattern::kZero, Pattern::kFull,
                                 Pattern::kAlternating, Pattern::kRamp};
const char* Name(Pattern p) {
    switch (p) {
        case Pattern::kRandom:
            return "random";
        case Pattern::kZero:
            return "all 0";
        case Pattern::kFull:
            return "all 255";
        case Pattern::kAlternating:
            return "alternating 0/255";
        case Pattern::kRamp:
            return "ramp";
    }
    return "";
}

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
               << s.offset << " predictor " << s.predictor << " pattern " << Name(s.pattern);
}

// A buffer of exactly offset + (rows - 1) * pitch + width bytes whose start
// is 16-byte aligned; the block's first sample is `offset` bytes in.
class BlockBuffer {
public:
    BlockBuffer(const Shape& s)
        : shape_(s),
          size_(static_cast<size_t>(s.offset) + static_cast<size_t>(s.rows - 1) * s.pitch +
                s.width),
          bytes_(static_cast<uint8_t*>(::operator new[](size_, std::align_val_t{16}))) {}
    BlockBuffer(const BlockBuffer& other) : BlockBuffer(other.shape_) {
        std::memcpy(bytes_.get(), other.bytes_.get(), size_);
    }
    BlockBuffer& operator=(const BlockBuffer&) = delete;

    PlaneRef Plane() const { return {bytes_.get() + shape_.offset, shape_.pitch}; }
    uint8_t& At(int32_t y, int32_t x) const { return Plane().Row(y)[x]; }
    uint8_t* Bytes() const { return bytes_.get(); }
    size_t Size() const { return size_; }

private:
    struct Deleter {
        void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{16}); }
    };
    Shape shape_;
    size_t size_;
    std::unique_ptr<uint8_t, Deleter> bytes_;
};

void FillRandom(const BlockBuffer& buffer, std::mt19937& random) {
    for (size_t i = 0; i < buffer.Size(); ++i)
        buffer.Bytes()[i] = static_cast<uint8_t>(random());
}

void FillSamples(const BlockBuffer& buffer, const Shape& s, std::mt19937& random) {
    for (int32_t y = 0; y < s.rows; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            uint8_t v = 0;
            switch (s.pattern) {
                case Pattern::kRandom:
                    v = static_cast<uint8_t>(random());
                    break;
                case Pattern::kZero:
                    v = 0;
                    break;
                case Pattern::kFull:
                    v = 255;
                    break;
                case Pattern::kAlternating:
                    v = (x + y) % 2 ? 255 : 0;
                    break;
                case Pattern::kRamp:
                    v = static_cast<uint8_t>(x * 3 + y * 7);
                    break;
            }
            buffer.At(y, x) = v;
        }
    }
}

// Compares two whole buffers (samples and guards); names the first
// differing byte by row and column of the block, or as a guard byte.
::testing::AssertionResult SameBytes(const Shape& s, const BlockBuffer& expected,
                                     const BlockBuffer& actual) {
    for (size_t i = 0; i < expected.Size(); ++i) {
        if (expected.Bytes()[i] == actual.Bytes()[i]) continue;
        const long fromFirst = static_cast<long>(i) - s.offset;
        const long row = fromFirst < 0 ? -1 : fromFirst / s.pitch;
        const long column = fromFirst < 0 ? fromFirst : fromFirst % s.pitch;
        return ::testing::AssertionFailure()
               << (row < 0 || column >= s.width ? "guard byte" : "sample") << " at row " << row
               << " column " << column << ": expected " << int{expected.Bytes()[i]} << ", got "
               << int{actual.Bytes()[i]};
    }
    return ::testing::AssertionSuccess();
}

void CheckShape(const Shape& s, uint32_t seed) {
    SCOPED_TRACE(::testing::Message() << s << " seed " << seed);
    std::mt19937 random(seed);
    BlockBuffer source(s);
    FillRandom(source, random);
    FillSamples(source, s, random);
    const BlockBuffer original(source);
    const Backend8_420 backend;

    // Residuals into separate planes whose guards differ from the source's.
    BlockBuffer reference(s);
    FillRandom(reference, random);
    BlockBuffer vector(reference);
    backend8::PredictScalar(source.Plane(), reference.Plane(), s.width, s.rows, s.predictor);
    backend.Predict(source.Plane(), vector.Plane(), s.width, s.rows, s.predictor);
    ASSERT_TRUE(SameBytes(s, reference, vector)) << "Predict";
    ASSERT_TRUE(SameBytes(s, original, source)) << "Predict changed its source";

    // In place: the same residuals, the source's guards.
    BlockBuffer inPlace(source);
    backend.PredictInPlace(inPlace.Plane(), s.width, s.rows, s.predictor);
    for (int32_t y = 0; y < s.rows; ++y) {
        std::memcpy(&source.At(y, 0), &reference.At(y, 0), static_cast<size_t>(s.width));
    }
    ASSERT_TRUE(SameBytes(s, source, inPlace)) << "PredictInPlace";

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
    ASSERT_TRUE(SameBytes(s, original, inPlace)) << "UnpredictScalar";
    backend.Unpredict(restored.Plane(), s.width, s.rows, s.predictor);
    ASSERT_TRUE(SameBytes(s, original, restored)) << "Unpredict";
}

// The shapes: every width with every row count and every predictor. Narrow
// blocks take every offset modulo 16; wide ones two offsets each, rotating
// so that all sixteen occur. Patterns and pitches rotate through the cases.
// Row counts 3 to 14 reach every size of the median wavefront's row groups.
std::vector<Shape> Shapes() {
    const bool emulated32 = sizeof(void*) == 4;  // run under qemu: keep it small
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
            if (emulated32 && wide && rows > 17 && rows != 28) continue;
            for (int32_t predictor : predictors) {
                const int32_t offsets = wide ? (emulated32 ? 1 : 2) : 16;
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
    const char* fixed = std::getenv("TERVOLIN_TEST_SEED");
    const uint32_t seed =
        fixed ? static_cast<uint32_t>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    std::cout << "seed " << seed << " (set TERVOLIN_TEST_SEED to repeat)\n";
    const std::vector<Shape> shapes = Shapes();
    for (size_t i = 0; i < shapes.size(); ++i) {
        CheckShape(shapes[i], seed + static_cast<uint32_t>(i));
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
