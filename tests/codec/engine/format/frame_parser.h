// An independent reader of compressed frames for the tests, written from
// the frame layout (header copy, offset table, coder section, blocks,
// padding) rather than from the writer. It records every violation of the
// layout as a GoogleTest failure and hands back the parts it found.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace frame_parser {

struct Block {
    uint8_t flags = 0;
    uint8_t predictor = 0;
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
};

struct Frame {
    uint32_t headerLength = 0;
    uint32_t firstBlockOffset = 0;
    std::vector<uint32_t> offsets;
    int coderCount = -1;  // -1: no coder section
    std::vector<uint8_t> blockCoders;
    std::vector<std::vector<int32_t>> codeLengths;  // per coder, 256 lengths
    size_t tableBytes = 0;
    std::vector<Block> blocks;
    size_t paddingBytes = 0;
};

inline uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Run-length coded lengths: b < 0x80 is one length; b >= 0x80 is the length
// b & 0x7f followed by a count byte n of further repeats.
inline bool DecodeTable(const uint8_t* in, size_t size, size_t* used, std::vector<int32_t>* out) {
    out->clear();
    size_t i = 0;
    while (out->size() < 256) {
        if (i >= size) return false;
        const uint8_t b = in[i++];
        if (b < 0x80) {
            out->push_back(b);
            continue;
        }
        if (i >= size) return false;
        const int repeats = in[i++];
        EXPECT_NE(repeats, 0) << "a pair with a count of 0";
        for (int r = 0; r <= repeats && out->size() < 256; ++r)
            out->push_back(b & 0x7f);
    }
    *used = i;
    return true;
}

// Parses `size` bytes of a frame with `blockCount` blocks; `header` is the
// stream header the frame must begin with. `perFrameTables`: the stream
// carries a coder section.
inline Frame Parse(const uint8_t* frame, size_t size, const std::vector<uint8_t>& header,
                   size_t blockCount, bool perFrameTables) {
    Frame f;
    EXPECT_GE(size, header.size() + 4 + 4 * blockCount + 15);
    if (size < header.size() + 4 + 4 * blockCount) return f;
    EXPECT_EQ(std::memcmp(frame, header.data(), header.size()), 0) << "header copy";
    f.headerLength = U32(frame + 4);
    EXPECT_EQ(f.headerLength, header.size());
    const uint8_t* d = frame + f.headerLength;
    const size_t dataSize = size - f.headerLength;
    f.firstBlockOffset = U32(d);
    for (size_t k = 0; k < blockCount; ++k)
        f.offsets.push_back(U32(d + 4 + 4 * k));

    size_t position = 4 + 4 * blockCount;
    if (perFrameTables) {
        f.coderCount = d[position++];
        f.blockCoders.assign(d + position, d + position + blockCount);
        position += blockCount;
        for (int c = 0; c < f.coderCount; ++c) {
            std::vector<int32_t> lengths;
            size_t used = 0;
            if (!DecodeTable(d + position, dataSize - position, &used, &lengths)) {
                ADD_FAILURE() << "table " << c << " runs past the frame";
                return f;
            }
            f.codeLengths.push_back(lengths);
            position += used;
            f.tableBytes += used;
        }
    }
    EXPECT_EQ(f.firstBlockOffset, blockCount ? f.offsets[0] : position);
    if (blockCount) {
        EXPECT_EQ(f.offsets[0], position) << "first block after the coder section";
    }

    // Each block's extent runs to the next offset, the last one's to the
    // frame's end (padding included); the caller finds the exact payload.
    for (size_t k = 0; k < blockCount; ++k) {
        const size_t start = f.offsets[k];
        const size_t next = k + 1 < blockCount ? f.offsets[k + 1] : dataSize;
        if (next < start + 2 || next > dataSize) {
            ADD_FAILURE() << "block " << k << " offsets " << start << ".." << next;
            return f;
        }
        f.blocks.push_back(Block{d[start], d[start + 1], d + start + 2, next - start - 2});
    }
    return f;
}

// Whether 256 lengths make a complete prefix code of at most 12 bits.
inline bool CompleteCode(const std::vector<int32_t>& lengths) {
    uint32_t space = 0;
    for (int32_t l : lengths) {
        if (l < 1 || l > 12) return false;
        space += 1u << (12 - l);
    }
    return space == 4096;
}

// The canonical code of the lengths: the longest codes take the smallest
// values, symbols of one length in ascending order.
class CanonicalDecoder {
public:
    explicit CanonicalDecoder(const std::vector<int32_t>& lengths) : symbolOf_(13 * 4096, -1) {
        uint32_t count[13] = {};
        for (int32_t l : lengths)
            ++count[l];
        uint32_t first[13] = {};
        uint32_t value = 0;
        for (int l = 12; l >= 1; --l) {
            first[l] = value;
            value = (value + count[l] + 1) / 2;
        }
        for (size_t s = 0; s < lengths.size(); ++s) {
            const int l = lengths[s];
            symbolOf_[static_cast<size_t>(l) * 4096 + first[l]++] = static_cast<int16_t>(s);
        }
    }

    // Decodes `count` symbols; returns the bits used, or -1 when the stream
    // has no code or ends first.
    int64_t Decode(const uint8_t* in, size_t bytes, uint8_t* out, size_t count) const {
        uint64_t bit = 0;
        for (size_t i = 0; i < count; ++i) {
            uint32_t code = 0;
            int length = 0;
            for (;;) {
                if (bit >= bytes * 8 || length == 12) return -1;
                code = code << 1 | ((in[bit / 8] >> (7 - bit % 8)) & 1u);
                ++bit;
                ++length;
                const int16_t symbol = symbolOf_[static_cast<size_t>(length) * 4096 + code];
                if (symbol >= 0) {
                    out[i] = static_cast<uint8_t>(symbol);
                    break;
                }
            }
        }
        return static_cast<int64_t>(bit);
    }

private:
    std::vector<int16_t> symbolOf_;
};

// Checks the padding after the last block, which ends at data position E:
// 15 zero bytes when header + E is odd, 16 when it is even.
inline void CheckPadding(const uint8_t* frame, size_t size, const Frame& f, size_t lastBlockEnd) {
    const size_t e = f.headerLength + lastBlockEnd;
    EXPECT_EQ(size, e % 2 ? e + 15 : e + 16);
    EXPECT_EQ(size % 2, 0u);
    for (size_t i = e; i < size; ++i)
        EXPECT_EQ(frame[i], 0) << "padding byte " << i - e;
}

}  // namespace frame_parser
