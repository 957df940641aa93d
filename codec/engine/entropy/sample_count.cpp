/*
 * Counts how often each byte value occurs among every fourth sample of each row of a block. The
 * plain loop and the unrolled one visit the same positions, so they give equal counts. The
 * unrolled one spreads its increments over four tables and merges them at the end.
 */
#include "engine/entropy/sample_count.h"

#include <cstddef>
#include <cstring>

void CountSampleValuesScalar(const uint8_t* rows, uint64_t width, uint64_t rowCount, uint64_t pitch,
                             uint64_t* counts) {
    std::memset(counts, 0, 256 * sizeof(uint64_t));
    for (uint64_t y = 0; y < rowCount; ++y) {
        const uint8_t* row = rows + static_cast<size_t>(y * pitch);
        for (uint64_t x = 0; x < width; x += 4)
            ++counts[row[x]];
    }
}

// Counted positions go to four sub-histograms in rotation, so that runs of
// equal values (the common case of residuals) do not queue up on one
// counter's store-to-load chain; the four are merged once at the end.
void CountSampleValues(const uint8_t* rows, uint64_t width, uint64_t rowCount, uint64_t pitch,
                       uint64_t* counts) {
    uint32_t histograms[4][256];
    std::memset(histograms, 0, sizeof histograms);
    // pairEnd and groupEnd are multiples of 32 and 16, so the three loops hand over at multiples
    // of 4 and together visit exactly x = 0, 4, 8, ... below width. For width 37 the pair loop
    // counts 0..28, the group loop none and the tail 32 and 36: ten samples, ceil(37 / 4).
    const size_t groupEnd = static_cast<size_t>(width / 16 * 16);
    const size_t pairEnd = static_cast<size_t>(width / 32 * 32);
    for (uint64_t y = 0; y < rowCount; ++y) {
        const uint8_t* row = rows + static_cast<size_t>(y * pitch);
        size_t x = 0;
        for (; x < pairEnd; x += 32) {
            ++histograms[0][row[x]];
            ++histograms[1][row[x + 4]];
            ++histograms[2][row[x + 8]];
            ++histograms[3][row[x + 12]];
            ++histograms[0][row[x + 16]];
            ++histograms[1][row[x + 20]];
            ++histograms[2][row[x + 24]];
            ++histograms[3][row[x + 28]];
        }
        for (; x < groupEnd; x += 16) {
            ++histograms[0][row[x]];
            ++histograms[1][row[x + 4]];
            ++histograms[2][row[x + 8]];
            ++histograms[3][row[x + 12]];
        }
        // The tail always feeds table 0, since the rotation only matters inside the unrolled
        // loops.
        for (; x < width; x += 4)
            ++histograms[0][row[x]];
    }
    for (int v = 0; v < 256; ++v) {
        counts[v] = static_cast<uint64_t>(histograms[0][v] + histograms[1][v] + histograms[2][v] +
                                          histograms[3][v]);
    }
}
