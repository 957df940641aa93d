// Construction of canonical, length-limited Huffman codes.
//
// The encoder derives code lengths from symbol counts; the frame carries the
// lengths, and both sides turn them into the same canonical codes, in which
// the longest codes take the numerically smallest values:
//
//   lengths  a = 1, b = 2, c = 2   ->   b = 00, c = 01, a = 1
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The code of one symbol: its bits right-aligned, the first bit of the code
// being the most significant of them.
struct CodeEntry {
    uint16_t code;
    uint16_t length;
};

// Working storage of ComputeCodeLengths. A coder keeps one, so that building
// a code of the same size again allocates nothing.
struct CodeLengthWorkspace {
    std::vector<uint32_t> sorted;
    std::vector<uint8_t> isLeaf;
    std::vector<std::size_t> levelSize;
    std::vector<uint64_t> below;
    std::vector<uint64_t> merged;
};

// Optimal code lengths of at most `maxLength` bits for `symbolCount` symbols
// (package-merge). Every symbol gets a code, zero counts included, and a
// symbol never gets a longer code than a symbol with a smaller count; the
// code is complete (the sum of 2^-length is exactly 1). Ties between equal
// counts are broken by symbol value, so the result is deterministic.
// Requires 2 <= symbolCount <= 2^maxLength, maxLength <= 31, and counts whose
// sum times maxLength fits in 64 bits. Returns false, with `lengths` empty,
// when those limits on symbolCount or maxLength are not met.
bool ComputeCodeLengths(uint32_t symbolCount, const uint64_t* counts, int maxLength,
                        std::vector<int32_t>& lengths, CodeLengthWorkspace& workspace);
inline bool ComputeCodeLengths(uint32_t symbolCount, const uint64_t* counts, int maxLength,
                               std::vector<int32_t>& lengths) {
    CodeLengthWorkspace workspace;
    return ComputeCodeLengths(symbolCount, counts, maxLength, lengths, workspace);
}

// Assigns canonical codes: longest lengths first, and within one length in
// ascending symbol order, each symbol takes the next value of a counter that
// is halved (rounding up) from one length to the next shorter one. Fails when
// a length lies outside 1..maxLength (maxLength below 32, at most 16 for the
// 16-bit code field) or when the lengths over-fill the code space. Codes that
// leave part of the code space empty are accepted; decoding reports the bit
// patterns that belong to no code. `codes` is written only on success.
bool AssignCanonicalCodes(uint32_t symbolCount, const int32_t* lengths, int maxLength,
                          CodeEntry* codes);
