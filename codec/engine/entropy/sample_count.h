// Symbol counts of a block of residuals, from which the plane's Huffman code
// is built.
//
// Only the samples at row positions 0, 4, 8, ... (below the width) of every
// row are counted: a block of W x R samples contributes ceil(W / 4) x R
// samples. A quarter of the samples describes the distribution well enough
// for the code and costs a quarter of the time.
#pragma once

#include <cstdint>

// Overwrites counts[0 .. 255] with the number of counted samples of each
// value. `pitch` is in bytes. Width 0 or no rows gives all zeros. Keeps no
// state: any number of threads may count different blocks at once.
void CountSampleValues(const uint8_t* rows, uint64_t width, uint64_t rowCount, uint64_t pitch,
                       uint64_t* counts);

// The plain rule, for comparison in tests.
void CountSampleValuesScalar(const uint8_t* rows, uint64_t width, uint64_t rowCount, uint64_t pitch,
                             uint64_t* counts);
