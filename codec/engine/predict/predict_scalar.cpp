// Scalar references of prediction, predictor scores and reconstruction: the
// rules one sample at a time, written for clarity, not speed.
#include <cstdlib>

#include "engine/predict/predict.h"

namespace backend8 {

void PredictScalar(PlaneRef source, PlaneRef residuals, int32_t width, int32_t rows,
                   int32_t predictor) {
    // Row 0 comes last, so its source samples are still there when row 1 reads them as top
    // neighbours.
    for (int32_t y = rows - 1; y >= 0; --y) {
        const uint8_t* row = source.Row(y);
        uint8_t* out = residuals.Row(y);
        // Row 0 has no row above, so each column but 0 is predicted from its left; samples 10, 12,
        // 9 give residuals 10, 2, 253.
        if (y == 0) {
            for (int32_t x = width - 1; x >= 1; --x)
                out[x] = static_cast<uint8_t>(row[x] - row[x - 1]);
            out[0] = row[0];
            continue;
        }
        const uint8_t* above = source.Row(y - 1);
        for (int32_t x = width - 1; x >= 1; --x) {
            out[x] = static_cast<uint8_t>(
                row[x] - Prediction(predictor, row[x - 1], above[x], above[x - 1]));
        }
        // Column 0 below row 0 is always predicted from above, whatever the predictor.
        out[0] = static_cast<uint8_t>(row[0] - above[0]);
    }
}

PredictScores CalcPredictScoresScalar(PlaneRef plane, int32_t width, int32_t rows) {
    // Totals wrap modulo 2^32 like the int32 sums they stand for.
    uint32_t left = 0, gradient = 0, median = 0;
    // Small residuals score high: residual 0 scores 128, residual 255 (a signed -1) scores 127,
    // and residual 128 scores 0.
    const auto score = [](uint8_t residual) {
        return static_cast<uint32_t>(std::abs(residual - 128));
    };
    for (int32_t y = 1; y < rows; ++y) {
        const uint8_t* row = plane.Row(y);
        const uint8_t* above = plane.Row(y - 1);
        const AlignedRun run = FindAlignedRun(row, width);
        for (int32_t x = run.first; x < run.first + run.count; ++x) {
            const uint8_t l = row[x - 1], t = above[x], tl = above[x - 1];
            left += score(static_cast<uint8_t>(row[x] - l));
            // The gradient is summed as int here; wrapping the whole difference to a byte gives
            // the same byte as wrapping the gradient first.
            gradient += score(static_cast<uint8_t>(row[x] - (l + t - tl)));
            median += score(static_cast<uint8_t>(row[x] - MedianPrediction(l, t, tl)));
        }
    }
    return {static_cast<int32_t>(left), static_cast<int32_t>(gradient),
            static_cast<int32_t>(median)};
}

// Row 0 is restored first as a running sum; each later row then uses the restored row above and
// its own restored left sample, the reverse of PredictScalar's order.
void UnpredictScalar(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor) {
    uint8_t* first = plane.Row(0);
    for (int32_t x = 1; x < width; ++x)
        first[x] = static_cast<uint8_t>(first[x] + first[x - 1]);
    for (int32_t y = 1; y < rows; ++y) {
        uint8_t* row = plane.Row(y);
        const uint8_t* above = plane.Row(y - 1);
        row[0] = static_cast<uint8_t>(row[0] + above[0]);
        for (int32_t x = 1; x < width; ++x) {
            row[x] = static_cast<uint8_t>(
                row[x] + Prediction(predictor, row[x - 1], above[x], above[x - 1]));
        }
    }
}

}  // namespace backend8
