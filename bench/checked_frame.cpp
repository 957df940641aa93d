#include "checked_frame.h"

#include <cstdio>

namespace bench {
namespace {

// Planes and pitches are multiples of 64 bytes, which meets every alignment
// a front end asks of a caller's frame; each row is followed by at least 64
// bytes of padding and each plane is surrounded by 64 guard bytes, wider
// than any vector store that could run past a row.
constexpr size_t kAlign = 64;
constexpr size_t kGuard = 64;

size_t RoundUp(size_t n) {
    return (n + kAlign - 1) / kAlign * kAlign;
}

// The pattern byte at an offset: pseudo-random, so that a stray write of any
// value is almost surely seen.
uint8_t PatternByte(size_t offset) {
    return static_cast<uint8_t>((static_cast<uint32_t>(offset) * 2654435761u) >> 24);
}

}  // namespace

CheckedFrame::CheckedFrame(const FormatRecipe& recipe, int width, int height)
    : recipe_(&recipe), width_(width), height_(height) {
    size_t offset = 0;
    for (int p = 0; p < recipe.planeCount; ++p) {
        pitch_[p] = static_cast<int32_t>(RoundUp(static_cast<size_t>(RowBytes(p))) + kAlign);
        planeOffset_[p] = offset + kGuard;
        offset = RoundUp(planeOffset_[p] + static_cast<size_t>(pitch_[p]) * Rows(p) + kGuard);
    }
    size_ = offset;
    buffer_.resize(size_ + kAlign);
    base_ = buffer_.data() + (kAlign - reinterpret_cast<uintptr_t>(buffer_.data()) % kAlign);
    for (size_t i = 0; i < size_; ++i)
        base_[i] = PatternByte(i);
    for (int p = 0; p < recipe.planeCount; ++p) {
        planes_.plane[p] = {base_ + planeOffset_[p], pitch_[p],
                            static_cast<int32_t>(static_cast<size_t>(pitch_[p]) * Rows(p))};
    }
}

size_t CheckedFrame::RowOffset(int plane, int y) const {
    return planeOffset_[plane] + static_cast<size_t>(pitch_[plane]) * y;
}

uint8_t* CheckedFrame::Row(int plane, int y) {
    return base_ + RowOffset(plane, y);
}

const uint8_t* CheckedFrame::Row(int plane, int y) const {
    return base_ + RowOffset(plane, y);
}

int64_t CheckedFrame::RawBytes() const {
    int64_t total = 0;
    for (int p = 0; p < recipe_->planeCount; ++p)
        total += int64_t{RowBytes(p)} * Rows(p);
    return total;
}

void CheckedFrame::Poison(const CheckedFrame& reference, uint8_t mask) {
    for (size_t i = 0; i < size_; ++i)
        base_[i] = PatternByte(i);
    for (int p = 0; p < recipe_->planeCount; ++p) {
        for (int y = 0; y < Rows(p); ++y) {
            const uint8_t* from = reference.Row(p, y);
            uint8_t* to = Row(p, y);
            for (int x = 0; x < RowBytes(p); ++x)
                to[x] = static_cast<uint8_t>(from[x] ^ mask);
        }
    }
}

std::string CheckedFrame::FindRowDifference(const CheckedFrame& expected) const {
    for (int p = 0; p < recipe_->planeCount; ++p) {
        for (int y = 0; y < Rows(p); ++y) {
            const uint8_t* got = Row(p, y);
            const uint8_t* want = expected.Row(p, y);
            for (int x = 0; x < RowBytes(p); ++x) {
                if (got[x] == want[x]) continue;
                char text[96];
                std::snprintf(text, sizeof text, "plane %d row %d byte %d: 0x%02x, expected 0x%02x",
                              p, y, x, got[x], want[x]);
                return text;
            }
        }
    }
    return {};
}

std::string CheckedFrame::FindPaddingWrite() const {
    // Walks the buffer in address order: the gap before each row, then the
    // row itself, which is skipped.
    size_t position = 0;
    char text[128];
    auto findInGap = [&](size_t end) {
        for (; position < end; ++position) {
            if (base_[position] != PatternByte(position)) return true;
        }
        return false;
    };
    for (int p = 0; p < recipe_->planeCount; ++p) {
        for (int y = 0; y < Rows(p); ++y) {
            const size_t rowStart = RowOffset(p, y);
            if (findInGap(rowStart)) {
                if (y == 0) {
                    std::snprintf(text, sizeof text,
                                  "plane %d: byte %zu before its first row was written", p,
                                  rowStart - position);
                } else {
                    std::snprintf(text, sizeof text,
                                  "plane %d row %d: byte %zu past the row's end was written", p,
                                  y - 1, position - (RowOffset(p, y - 1) + RowBytes(p)) + 1);
                }
                return text;
            }
            position = rowStart + static_cast<size_t>(RowBytes(p));
        }
        const size_t planeEnd = p + 1 < recipe_->planeCount ? planeOffset_[p + 1] - kGuard : size_;
        const size_t lastRowEnd = position;
        if (findInGap(planeEnd)) {
            std::snprintf(text, sizeof text,
                          "plane %d row %d: byte %zu past the row's end was written", p,
                          Rows(p) - 1, position - lastRowEnd + 1);
            return text;
        }
    }
    return {};
}

}  // namespace bench
