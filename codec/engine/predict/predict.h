// Prediction and reconstruction of one block of an 8-bit plane.
//
// A block is `rows` rows (>= 1) of `width` samples (>= 1); row y starts at
// plane.data + y * plane.pitch, and the pitch is at least the width. Every
// block is self-contained: its first sample is stored unchanged, the rest of
// its first row is predicted from the left and its first column from above,
// so no sample outside the block is read and blocks can be handled in any
// order on any thread. All arithmetic is on bytes modulo 256; nothing is
// clamped.
//
// For the other samples, with L the left, T the top and TL the top-left
// neighbour (all source samples), the prediction is
//   left:     L
//   gradient: G = (L + T - TL) mod 256
//   median:   median(L, T, G), G wrapped before it enters the median
// and every predictor id other than left and gradient means median (a
// damaged frame may carry any byte there).
//
// Each operation has a plain scalar reference, kept compiled so the tests can
// compare the vector kernels with it byte for byte. The kernels never write a
// byte of a row beyond `width`.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/predict/img_proc_backend.h"
#include "engine/predict/plane_ref.h"

namespace backend8 {

inline uint8_t MedianPrediction(uint8_t left, uint8_t top, uint8_t topLeft) {
    const uint8_t gradient = static_cast<uint8_t>(left + top - topLeft);
    return std::min(std::max(gradient, std::min(left, top)), std::max(left, top));
}

// The prediction of a sample with both a left and a top neighbour.
inline uint8_t Prediction(int32_t predictor, uint8_t left, uint8_t top, uint8_t topLeft) {
    if (predictor == kPredictLeft) return left;
    if (predictor == kPredictGradient) return static_cast<uint8_t>(left + top - topLeft);
    return MedianPrediction(left, top, topLeft);
}

// ---- Scalar references -------------------------------------------------

// Writes the residuals of `source` into `residuals`. Rows are walked from the
// last to the first and each row from right to left, so every neighbour
// still holds its source value when it is read: `residuals` may be `source`
// itself (prediction in place).
void PredictScalar(PlaneRef source, PlaneRef residuals, int32_t width, int32_t rows,
                   int32_t predictor);

// Scores of the three predictors: for rows 1 .. rows - 1, over the columns
// of the row's 16-byte-aligned run only (see AlignedRun), each sample adds
// 128 minus the magnitude of its residual read as a signed byte. Column 0,
// the unaligned head and tail of each row and row 0 are never scored, so
// the scores do not depend on how the block is split into vector steps.
PredictScores CalcPredictScoresScalar(PlaneRef plane, int32_t width, int32_t rows);

// Restores the samples of a block of residuals in place, in row order.
void UnpredictScalar(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor);

// ---- AVX2 kernels: same contracts and results as the references -------

void PredictAvx2(PlaneRef source, PlaneRef residuals, int32_t width, int32_t rows,
                 int32_t predictor);
PredictScores CalcPredictScoresAvx2(PlaneRef plane, int32_t width, int32_t rows);
void UnpredictAvx2(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor);
// Two blocks of one size and predictor, rows of neither inside the other's:
// the samples of two UnpredictAvx2 calls. Median blocks run their wavefronts
// side by side, so that the two dependency chains overlap.
void UnpredictPairAvx2(PlaneRef first, PlaneRef second, int32_t width, int32_t rows,
                       int32_t predictor);

// The median wavefront behind UnpredictAvx2. Rows 1 .. rows - 1 of a median
// block go in groups of up to kMaxWavefrontRows rows: one 16-byte vector
// holds one sample of each row of the group plus one of the row above.
constexpr int32_t kMaxWavefrontRows = 15;

// Median restore of the group of N rows g0 .. g(N-1) whose first row starts
// N samples before `start`; columns = max(0, width - N). Restores row gi's
// columns N - i .. N - i + columns - 1 (nothing for columns 0). Requires the
// row above the group complete and row gi restored through column N - 1 - i
// (each row one column behind the row above). Reads and writes nothing
// outside the rows' widths. Instances exist for N = 2 .. 15.
template <int N>
void MedianRestoreRows(uint8_t* start, int32_t columns, int32_t pitch);

// Median restore of `count` samples of a lone row from `first` on; count is
// a multiple of 16 (nothing when <= 0). Requires the sample before `first`
// and the row above, from one column before `first` to the end of the span,
// restored.
void MedianRestoreSpan(uint8_t* first, int32_t count, int32_t pitch);

// The scored run of a row: columns first .. first + count - 1, where first
// is the first column >= 1 at a 16-byte-aligned address and count the
// largest multiple of 16 that fits before the row ends (0 when none does).
struct AlignedRun {
    int32_t first;
    int32_t count;
};

inline AlignedRun FindAlignedRun(const uint8_t* row, int32_t width) {
    const int32_t phase = static_cast<int32_t>(reinterpret_cast<uintptr_t>(row) % 16);
    const int32_t head = std::min(width - 1, 15 - phase);
    return {head + 1, (width - 1 - head) / 16 * 16};
}

}  // namespace backend8
