// A caller's frame for the bench tool: the planes of one pixel format in one
// buffer, with padding after every row and guard bytes around every plane,
// so that the tool can prove what a decoder wrote. Before a decode the rows
// are poisoned with bytes that differ from the expected picture and
// everything else holds a fixed pattern; afterwards the rows must equal the
// picture exactly and the pattern must be intact.
#pragma once

#include <tervolin.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_formats.h"

namespace bench {

class CheckedFrame {
public:
    // Every byte starts with the padding pattern.
    CheckedFrame(const FormatRecipe& recipe, int width, int height);

    const FormatRecipe& Recipe() const { return *recipe_; }
    const TervolinPlanes& Planes() const { return planes_; }
    int PlaneWidth(int plane) const { return width_ >> recipe_->planes[plane].xShift; }
    int Rows(int plane) const { return height_ >> recipe_->planes[plane].yShift; }
    int RowBytes(int plane) const {
        return PlaneWidth(plane) * recipe_->planes[plane].bytesPerPixel;
    }
    uint8_t* Row(int plane, int y);
    const uint8_t* Row(int plane, int y) const;
    // The bytes of the picture in one frame, padding excluded.
    int64_t RawBytes() const;

    // Rows: `reference`'s rows with every byte XOR `mask` (non-zero, so
    // every byte differs from the reference's); the rest: the pattern.
    void Poison(const CheckedFrame& reference, uint8_t mask);

    // The first row byte that differs from `expected`'s, described with its
    // plane, row and column; empty when the rows are equal.
    std::string FindRowDifference(const CheckedFrame& expected) const;

    // The first byte outside the rows that no longer holds the pattern,
    // described by where it lies; empty when the pattern is intact.
    std::string FindPaddingWrite() const;

private:
    // Offset of a plane's first row from the aligned base.
    size_t RowOffset(int plane, int y) const;

    const FormatRecipe* recipe_;
    int width_, height_;
    std::vector<uint8_t> buffer_;
    uint8_t* base_;  // 64-byte aligned start inside buffer_
    size_t size_;    // bytes from base_ that the layout uses
    size_t planeOffset_[4] = {};
    int32_t pitch_[4] = {};
    TervolinPlanes planes_{};
};

}  // namespace bench
