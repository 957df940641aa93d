// Worked examples of the 8-bit back ends: plane geometry, single residuals
// with the mod-256 wrap, which columns are scored, field-style calls and the
// positions that sample counting looks at.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "engine/predict/img_proc_backend.h"
#include "engine/entropy/sample_count.h"

namespace {

const Backend8_444 kBackend;

TEST(BackendGeometry, PlaneSizesAndSampleDepth) {
    const Backend8_400 gray;
    const Backend8_422 yuv422;
    const Backend8_420 yuv420;
    const Backend8_4444 rgba;
    const ImgProcBackend* all[] = {&gray, &kBackend, &yuv422, &yuv420, &rgba};
    const int32_t planes[] = {1, 3, 3, 3, 4};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(all[i]->NumPlanes(), planes[i]);
        EXPECT_EQ(all[i]->PlaneWidth(0, 1920), 1920);
        EXPECT_EQ(all[i]->PlaneHeight(0, 1080), 1080);
        EXPECT_EQ(all[i]->BytesPerSample(), 1);
        EXPECT_EQ(all[i]->BitsPerSample(), 8);
    }
    EXPECT_EQ(yuv422.PlaneWidth(1, 1920), 960);
    EXPECT_EQ(yuv422.PlaneHeight(1, 1080), 1080);
    EXPECT_EQ(yuv420.PlaneHeight(1, 1080), 540);
    EXPECT_EQ(yuv422.PlaneWidth(3, 1920), 960);  // the plane index is not bounded
    EXPECT_EQ(yuv422.PlaneWidth(1, 7), 3);
    EXPECT_EQ(yuv420.SubsamplingX(), 2);
    EXPECT_EQ(yuv420.SubsamplingY(), 2);
    EXPECT_EQ(yuv422.SubsamplingY(), 1);
}

// The residual of the bottom-right sample of the 2 x 2 block
//   TL T
//   L  s
// for the given predictor.
uint8_t CornerResidual(uint8_t left, uint8_t top, uint8_t topLeft, uint8_t sample,
                       int32_t predictor) {
    uint8_t block[4] = {topLeft, top, left, sample};
    kBackend.PredictInPlace({block, 2}, 2, 2, predictor);
    uint8_t residuals[4];
    uint8_t source[4] = {topLeft, top, left, sample};
    kBackend.Predict({source, 2}, {residuals, 2}, 2, 2, predictor);
    EXPECT_EQ(std::memcmp(block, residuals, 4), 0);
    // The block's edges are predicted from one neighbour whatever the predictor.
    EXPECT_EQ(block[0], topLeft);
    EXPECT_EQ(block[1], static_cast<uint8_t>(top - topLeft));
    EXPECT_EQ(block[2], static_cast<uint8_t>(left - topLeft));
    kBackend.Unpredict({block, 2}, 2, 2, predictor);
    EXPECT_EQ(block[3], sample);
    return residuals[3];
}

struct CornerCase {
    uint8_t left, top, topLeft;
    int32_t predictor;
    uint8_t prediction;
};

TEST(BackendPrediction, WrappedGradientEntersTheMedian) {
    const CornerCase cases[] = {
        // G = 290 mod 256 = 34; clamping G to 255 first would give 200.
        {200, 100, 10, kPredictMedian, 100},
        {200, 100, 10, kPredictGradient, 34},
        {200, 100, 10, kPredictLeft, 200},
        {200, 200, 100, kPredictMedian, 200},  // G = 44
        {10, 20, 250, kPredictMedian, 20},     // G = 36
        {250, 250, 0, kPredictGradient, 244},  // 500 mod 256
        // Every id but left and gradient means median.
        {200, 100, 10, 0, 100},
        {200, 100, 10, 4, 100},
        {200, 100, 10, 255, 100},
        {200, 100, 10, -1, 100},
    };
    for (const CornerCase& c : cases) {
        for (int sample : {0, 77, 255}) {
            EXPECT_EQ(
                CornerResidual(c.left, c.top, c.topLeft, static_cast<uint8_t>(sample), c.predictor),
                static_cast<uint8_t>(sample - c.prediction))
                << "L " << int{c.left} << " T " << int{c.top} << " TL " << int{c.topLeft}
                << " predictor " << c.predictor;
        }
    }
}

TEST(BackendPrediction, NarrowAndShortBlocks) {
    // Width 1: a column of differences, whatever the predictor.
    uint8_t column[4] = {9, 5, 250, 3};
    kBackend.PredictInPlace({column, 1}, 1, 4, kPredictMedian);
    EXPECT_EQ(std::vector<uint8_t>(column, column + 4), (std::vector<uint8_t>{9, 252, 245, 9}));
    // One row: a row of differences.
    uint8_t row[4] = {9, 5, 250, 3};
    kBackend.PredictInPlace({row, 4}, 4, 1, kPredictGradient);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 4), (std::vector<uint8_t>{9, 252, 245, 9}));
}

// An allocation whose start is 16-byte aligned, so that tests can place rows
// at chosen address offsets.
struct AlignedPlane {
    explicit AlignedPlane(size_t size) : storage(size + 16) {
        const size_t shift = (16 - reinterpret_cast<uintptr_t>(storage.data()) % 16) % 16;
        data = storage.data() + shift;
    }
    std::vector<uint8_t> storage;
    uint8_t* data;
};

TEST(BackendScores, OnlyTheAlignedRunIsScored) {
    // Rows at offset 5 modulo 16 (pitch 112), width 100: head columns 1 to 10,
    // groups at 11, 27, 43, 59 and 75, tail 91 to 99. A residual of 0 scores
    // 128, so a block that is constant on columns 11 to 90 and wild
    // elsewhere scores exactly 80 x 128 per predictor and row.
    AlignedPlane plane(3 * 112 + 5);
    uint8_t* first = plane.data + 5;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 100; ++x) {
            first[y * 112 + x] = (x >= 10 && x <= 90) ? 42 : static_cast<uint8_t>(x * 37 + y * 101);
        }
    }
    const PredictScores scores = kBackend.CalcPredictScores({first, 112}, 100, 3);
    EXPECT_EQ(scores.left, 2 * 80 * 128);
    EXPECT_EQ(scores.gradient, 2 * 80 * 128);
    EXPECT_EQ(scores.median, 2 * 80 * 128);
}

TEST(BackendScores, TiesAndRowsWithoutRun) {
    AlignedPlane plane(16 * 64);
    // A constant block: all three predictors score alike, which the engine
    // resolves to left.
    std::memset(plane.data, 7, 16 * 64);
    PredictScores scores = kBackend.CalcPredictScores({plane.data, 64}, 64, 16);
    EXPECT_EQ(scores.left, 15 * 48 * 128);  // aligned run of 48 columns per row
    EXPECT_EQ(scores.gradient, scores.left);
    EXPECT_EQ(scores.median, scores.left);
    // A horizontal ramp: gradient and median are exact, left is off by one.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 64; ++x)
            plane.data[y * 64 + x] = static_cast<uint8_t>(3 * x);
    }
    scores = kBackend.CalcPredictScores({plane.data, 64}, 64, 16);
    EXPECT_EQ(scores.left, 15 * 48 * 125);
    EXPECT_EQ(scores.gradient, 15 * 48 * 128);
    EXPECT_EQ(scores.median, 15 * 48 * 128);
    // A residual of -128 scores 0.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 64; ++x)
            plane.data[y * 64 + x] = static_cast<uint8_t>(128 * x);
    }
    scores = kBackend.CalcPredictScores({plane.data, 64}, 64, 16);
    EXPECT_EQ(scores.left, 0);
    // One row, width 1, and rows whose run is empty score nothing.
    for (auto [width, rows] : {std::pair{64, 1}, {1, 16}, {16, 16}}) {
        scores = kBackend.CalcPredictScores({plane.data, 64}, width, rows);
        EXPECT_EQ(scores.left, 0);
        EXPECT_EQ(scores.gradient, 0);
        EXPECT_EQ(scores.median, 0);
    }
}

TEST(BackendReconstruction, FieldsRestoreLikeTheFrame) {
    // An interlaced block is predicted and restored as two fields, each with
    // twice the pitch and half the rows; both halves come back exactly.
    const int32_t width = 100, rows = 28, pitch = 112;
    AlignedPlane plane(rows * pitch);
    for (int i = 0; i < rows * pitch; ++i)
        plane.data[i] = static_cast<uint8_t>(i * 7 + i / 13);
    const std::vector<uint8_t> original(plane.data, plane.data + rows * pitch);
    for (int32_t predictor : {1, 2, 3}) {
        for (int field = 0; field < 2; ++field) {
            kBackend.PredictInPlace({plane.data + field * pitch, 2 * pitch}, width, rows / 2,
                                    predictor);
        }
        for (int field = 0; field < 2; ++field) {
            kBackend.Unpredict({plane.data + field * pitch, 2 * pitch}, width, rows / 2, predictor);
        }
        EXPECT_EQ(std::memcmp(plane.data, original.data(), original.size()), 0)
            << "predictor " << predictor;
    }
}

struct CountCase {
    int width;
    std::vector<int> countedPositions;
};

TEST(SampleCounting, CountsEveryFourthPosition) {
    const CountCase cases[] = {
        {0, {}},
        {4, {0}},
        {5, {0, 4}},
        {17, {0, 4, 8, 12, 16}},
        {33, {0, 4, 8, 12, 16, 20, 24, 28, 32}},
    };
    for (const CountCase& c : cases) {
        // Sample x of each row has the value x, so counts[x] says whether
        // position x was counted (once per row).
        const int rows = 3, pitch = 40;
        std::vector<uint8_t> block(rows * pitch);
        for (int i = 0; i < rows * pitch; ++i)
            block[i] = static_cast<uint8_t>(i % pitch);
        std::vector<uint64_t> counts(256, 99);  // previous contents are ignored
        CountSampleValues(block.data(), c.width, rows, pitch, counts.data());
        std::vector<uint64_t> expected(256, 0);
        for (int x : c.countedPositions)
            expected[x] = rows;
        EXPECT_EQ(counts, expected) << "width " << c.width;
    }
    // No rows: nothing counted.
    std::vector<uint64_t> counts(256, 99);
    const uint8_t sample = 0;
    CountSampleValues(&sample, 16, 0, 16, counts.data());
    EXPECT_EQ(counts, std::vector<uint64_t>(256, 0));
}

TEST(SampleCounting, ZeroResidualsCountCeilWidthOverFourPerRow) {
    std::vector<uint8_t> block(300 * 28, 0);
    std::vector<uint64_t> counts(256);
    CountSampleValues(block.data(), 299, 28, 300, counts.data());
    EXPECT_EQ(counts[0], 75u * 28);
    EXPECT_EQ(std::accumulate(counts.begin() + 1, counts.end(), uint64_t{0}), 0u);
}

}  // namespace
