// What every kernel test needs to compare a vector kernel with its scalar
// reference byte for byte: rows in a buffer of exactly their size (so that
// AddressSanitizer reports any access past the last row), the first byte at a
// chosen offset modulo 16, guards before the first row and between rows that
// must come back unchanged, data patterns that provoke the mod-256 wrap, a
// comparison that names the first differing row and column, and a seed that
// can be fixed to repeat a run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <random>

namespace kernel_test {

enum class Pattern { kRandom, kZero, kFull, kAlternating, kRamp };
constexpr Pattern kPatterns[] = {Pattern::kRandom, Pattern::kZero, Pattern::kFull,
                                 Pattern::kAlternating, Pattern::kRamp};

inline const char* Name(Pattern p) {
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

// The byte a pattern puts at column x of row y.
inline uint8_t PatternByte(Pattern p, int32_t x, int32_t y, std::mt19937& random) {
    switch (p) {
        case Pattern::kRandom:
            return static_cast<uint8_t>(random());
        case Pattern::kZero:
            return 0;
        case Pattern::kFull:
            return 255;
        case Pattern::kAlternating:
            return (x + y) % 2 ? 255 : 0;
        case Pattern::kRamp:
            return static_cast<uint8_t>(x * 3 + y * 7);
    }
    return 0;
}

// The seed of a randomised test: TERVOLIN_TEST_SEED when set, else a fresh
// one; printed either way so that a failure can be repeated.
inline uint32_t TestSeed() {
    const char* fixed = std::getenv("TERVOLIN_TEST_SEED");
    const uint32_t seed =
        fixed ? static_cast<uint32_t>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    std::cout << "seed " << seed << " (set TERVOLIN_TEST_SEED to repeat)\n";
    return seed;
}

// `rows` rows of `rowBytes` bytes, `pitch` apart, in a buffer of exactly
// offset + (rows - 1) * pitch + rowBytes bytes whose start is 16-byte
// aligned; the first row begins `offset` bytes in. Copies copy every byte.
class RowBuffer {
public:
    RowBuffer(int32_t rowBytes, int32_t rows, int32_t pitch, int32_t offset)
        : rowBytes_(rowBytes),
          rows_(rows),
          pitch_(pitch),
          offset_(offset),
          size_(static_cast<size_t>(offset) +
                (rows > 0 ? static_cast<size_t>(rows - 1) * static_cast<size_t>(pitch) +
                                static_cast<size_t>(rowBytes)
                          : 0)),
          bytes_(static_cast<uint8_t*>(
              ::operator new[](size_ > 0 ? size_ : 1, std::align_val_t{16}))) {}
    RowBuffer(const RowBuffer& other)
        : RowBuffer(other.rowBytes_, other.rows_, other.pitch_, other.offset_) {
        std::memcpy(bytes_.get(), other.bytes_.get(), size_);
    }
    RowBuffer& operator=(const RowBuffer&) = delete;

    uint8_t* Row(int32_t y) const { return bytes_.get() + offset_ + static_cast<size_t>(y) * pitch_; }
    uint8_t& At(int32_t y, int32_t x) const { return Row(y)[x]; }
    uint8_t* Bytes() const { return bytes_.get(); }
    size_t Size() const { return size_; }
    int32_t RowBytes() const { return rowBytes_; }
    int32_t Rows() const { return rows_; }
    int32_t Pitch() const { return pitch_; }
    int32_t Offset() const { return offset_; }

    // Every byte, guards included, from the generator.
    void FillRandom(std::mt19937& random) const {
        for (size_t i = 0; i < size_; ++i) bytes_.get()[i] = static_cast<uint8_t>(random());
    }
    // The rows' bytes from a pattern; guards stay as they are.
    void FillRows(Pattern p, std::mt19937& random) const {
        for (int32_t y = 0; y < rows_; ++y)
            for (int32_t x = 0; x < rowBytes_; ++x) At(y, x) = PatternByte(p, x, y, random);
    }

private:
    struct Deleter {
        void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{16}); }
    };
    int32_t rowBytes_, rows_, pitch_, offset_;
    size_t size_;
    std::unique_ptr<uint8_t, Deleter> bytes_;
};

// Compares two buffers of one geometry whole (rows and guards); names the
// first differing byte by row and column, or as a guard byte.
inline ::testing::AssertionResult SameBytes(const RowBuffer& expected, const RowBuffer& actual) {
    if (expected.Size() != actual.Size())
        return ::testing::AssertionFailure() << "buffers of different geometry";
    for (size_t i = 0; i < expected.Size(); ++i) {
        if (expected.Bytes()[i] == actual.Bytes()[i]) continue;
        const long fromFirst = static_cast<long>(i) - expected.Offset();
        const long row = fromFirst < 0 ? -1 : fromFirst / expected.Pitch();
        const long column = fromFirst < 0 ? fromFirst : fromFirst % expected.Pitch();
        return ::testing::AssertionFailure()
               << (row < 0 || column >= expected.RowBytes() ? "guard byte" : "byte") << " at row "
               << row << " column " << column << ": expected " << int{expected.Bytes()[i]}
               << ", got " << int{actual.Bytes()[i]};
    }
    return ::testing::AssertionSuccess();
}

}  // namespace kernel_test
