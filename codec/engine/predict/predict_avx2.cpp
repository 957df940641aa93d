// AVX2 prediction and predictor scores.
//
// Prediction walks the block from the last row up and each row from right to
// left, 32 and then 16 samples per step, with unaligned loads of the sample,
// its left, top and top-left neighbours. In that order every neighbour still
// holds its source value when it is read, so the same routine predicts into a
// separate residual plane and in place, and the row's alignment does not
// matter. The columns left over at the start of a row (fewer than 16) go
// one by one.
#include <immintrin.h>

#include "engine/predict/predict.h"

namespace backend8 {
namespace {

// The byte operations on 16- and 32-byte vectors, so that one template
// serves both widths.
__m128i Load(const __m128i*, const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
__m256i Load(const __m256i*, const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
void Store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
void Store(uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
__m128i Add(__m128i a, __m128i b) {
    return _mm_add_epi8(a, b);
}
__m256i Add(__m256i a, __m256i b) {
    return _mm256_add_epi8(a, b);
}
__m128i Sub(__m128i a, __m128i b) {
    return _mm_sub_epi8(a, b);
}
__m256i Sub(__m256i a, __m256i b) {
    return _mm256_sub_epi8(a, b);
}
__m128i Min(__m128i a, __m128i b) {
    return _mm_min_epu8(a, b);
}
__m256i Min(__m256i a, __m256i b) {
    return _mm256_min_epu8(a, b);
}
__m128i Max(__m128i a, __m128i b) {
    return _mm_max_epu8(a, b);
}
__m256i Max(__m256i a, __m256i b) {
    return _mm256_max_epu8(a, b);
}

template <typename V>
V LoadVector(const uint8_t* p) {
    return Load(static_cast<const V*>(nullptr), p);
}

template <typename V>
V MedianOf(V left, V top, V topLeft) {
    const V gradient = Sub(Add(left, top), topLeft);
    return Min(Max(gradient, Min(left, top)), Max(left, top));
}

// The prediction of sizeof(V) samples at row + x, x >= 1, for a row with a
// row above (`above`) or, for the first row of the block, without one
// (`above` null: predicted from the left).
template <int32_t kPredictor, typename V>
V PredictionAt(const uint8_t* row, const uint8_t* above, int32_t x) {
    const V left = LoadVector<V>(row + x - 1);
    if (kPredictor == kPredictLeft) return left;
    const V top = LoadVector<V>(above + x);
    const V topLeft = LoadVector<V>(above + x - 1);
    if (kPredictor == kPredictGradient) return Sub(Add(left, top), topLeft);
    return MedianOf(left, top, topLeft);
}

template <int32_t kPredictor, typename V>
void PredictVectorAt(const uint8_t* row, const uint8_t* above, uint8_t* out, int32_t x) {
    const V sample = LoadVector<V>(row + x);
    Store(out + x, Sub(sample, PredictionAt<kPredictor, V>(row, above, x)));
}

// Columns 1 .. width - 1 of one row, right to left.
template <int32_t kPredictor>
void PredictRow(const uint8_t* row, const uint8_t* above, uint8_t* out, int32_t width) {
    int32_t x = width;
    while (x - 32 >= 1) {
        x -= 32;
        PredictVectorAt<kPredictor, __m256i>(row, above, out, x);
    }
    if (x - 16 >= 1) {
        x -= 16;
        PredictVectorAt<kPredictor, __m128i>(row, above, out, x);
    }
    for (--x; x >= 1; --x) {
        const uint8_t prediction = kPredictor == kPredictLeft
                                       ? row[x - 1]
                                       : Prediction(kPredictor, row[x - 1], above[x], above[x - 1]);
        out[x] = static_cast<uint8_t>(row[x] - prediction);
    }
}

template <int32_t kPredictor>
void PredictBlock(PlaneRef source, PlaneRef residuals, int32_t width, int32_t rows) {
    for (int32_t y = rows - 1; y >= 1; --y) {
        const uint8_t* row = source.Row(y);
        const uint8_t* above = source.Row(y - 1);
        uint8_t* out = residuals.Row(y);
        PredictRow<kPredictor>(row, above, out, width);
        out[0] = static_cast<uint8_t>(row[0] - above[0]);
    }
    PredictRow<kPredictLeft>(source.data, nullptr, residuals.data, width);
    residuals.data[0] = source.data[0];
}

// Sum of |residual - 128| over 32 or 16 samples, in 64-bit lanes.
__m256i ScoreSum(__m256i residual) {
    return _mm256_sad_epu8(residual, _mm256_set1_epi8(-128));
}
__m256i ScoreSum(__m128i residual) {
    return _mm256_zextsi128_si256(_mm_sad_epu8(residual, _mm_set1_epi8(-128)));
}

struct ScoreSums {
    __m256i left = _mm256_setzero_si256();
    __m256i gradient = _mm256_setzero_si256();
    __m256i median = _mm256_setzero_si256();
};

template <typename V>
void ScoreVectorAt(const uint8_t* row, const uint8_t* above, int32_t x, ScoreSums& sums) {
    const V sample = LoadVector<V>(row + x);
    const V left = LoadVector<V>(row + x - 1);
    const V top = LoadVector<V>(above + x);
    const V topLeft = LoadVector<V>(above + x - 1);
    sums.left = _mm256_add_epi64(sums.left, ScoreSum(Sub(sample, left)));
    sums.gradient =
        _mm256_add_epi64(sums.gradient, ScoreSum(Sub(sample, Sub(Add(left, top), topLeft))));
    sums.median =
        _mm256_add_epi64(sums.median, ScoreSum(Sub(sample, MedianOf(left, top, topLeft))));
}

// The low 32 bits of the sum of the four 64-bit lanes: the int32 total,
// wrapped as the reference wraps it.
int32_t Total(__m256i sums) {
    const __m128i half =
        _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    const __m128i total = _mm_add_epi64(half, _mm_unpackhi_epi64(half, half));
    return _mm_cvtsi128_si32(total);
}

}  // namespace

void PredictAvx2(PlaneRef source, PlaneRef residuals, int32_t width, int32_t rows,
                 int32_t predictor) {
    switch (predictor) {
        case kPredictLeft:
            return PredictBlock<kPredictLeft>(source, residuals, width, rows);
        case kPredictGradient:
            return PredictBlock<kPredictGradient>(source, residuals, width, rows);
        default:
            return PredictBlock<kPredictMedian>(source, residuals, width, rows);
    }
}

PredictScores CalcPredictScoresAvx2(PlaneRef plane, int32_t width, int32_t rows) {
    ScoreSums sums;
    for (int32_t y = 1; y < rows; ++y) {
        const uint8_t* row = plane.Row(y);
        const uint8_t* above = plane.Row(y - 1);
        const AlignedRun run = FindAlignedRun(row, width);
        const int32_t end = run.first + run.count;
        int32_t x = run.first;
        for (; x + 32 <= end; x += 32)
            ScoreVectorAt<__m256i>(row, above, x, sums);
        if (x < end) ScoreVectorAt<__m128i>(row, above, x, sums);
    }
    return {Total(sums.left), Total(sums.gradient), Total(sums.median)};
}

}  // namespace backend8
