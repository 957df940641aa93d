// The stream header: the 32-byte description of a compressed stream. It is
// produced once per compression stream, kept by the caller (the plug-ins
// store it in the AVI video format chunk) and handed back to decompression,
// and a copy begins every compressed frame.
//
//   offset size field             written as
//   0      4    magic             "TRVN"
//   4      4    length            32 (a header given to decompression may be
//                                 longer: per-plane code-length tables follow,
//                                 entropy mode 1); in a frame's copy: where
//                                 the frame's data part begins
//   8      1    version           7 (readers accept up to 7)
//   9      1    compressedFormat  the stream's compressed format (101..123)
//   10     1    maxCodeLength     longest Huffman code (12 for 8-bit samples)
//   11     1    colorSpace        1 BT601 / 2 BT709 for YUV formats; 2 otherwise
//   12     4    flags             bit 0 (version <= 6): per-frame tables;
//                                 bit 1: interlaced; bit 2: full-range YUV;
//                                 bit 17: always set, not read;
//                                 bits 20-23 (version 7): entropy mode
//   16     4    width
//   20     4    height
//   24     4    width2            the width again; not read
//   28     4    sliceHeight       rows per slice
//
// All fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct StreamHeader {
    char magic[4];
    uint32_t length;
    uint8_t version;
    uint8_t compressedFormat;
    uint8_t maxCodeLength;
    uint8_t colorSpace;
    uint32_t flags;
    int32_t width;
    int32_t height;
    int32_t width2;
    int32_t sliceHeight;
};
static_assert(sizeof(StreamHeader) == 32, "the header is 32 bytes");
static_assert(offsetof(StreamHeader, flags) == 12 && offsetof(StreamHeader, sliceHeight) == 28,
              "fields at their byte offsets");

namespace stream_header {

constexpr uint32_t kSize = 32;
constexpr uint8_t kVersion = 7;
constexpr char kMagic[4] = {'T', 'R', 'V', 'N'};

constexpr uint32_t kFlagPerFrameTablesV6 = 1u << 0;
constexpr uint32_t kFlagInterlaced = 1u << 1;
constexpr uint32_t kFlagFullRange = 1u << 2;
constexpr uint32_t kFlagAlwaysSet = 1u << 17;
constexpr int kEntropyShift = 20;

// Entropy modes: tables per plane in the header, or per coder in every frame.
constexpr int kEntropyHeaderTables = 1;
constexpr int kEntropyFrameTables = 2;

// Whether `length` bytes at `bytes` are an acceptable stream header: at least
// 32 bytes, the magic, a `length` field equal to `length`, version <= 7.
bool IsValid(const uint8_t* bytes, size_t length);

// Whether a valid header describes a stream the decoder can run: a slice
// height of at least 1 and entropy mode 1 or 2. Every header the library
// writes passes; others would leave rows undecoded or decode nothing.
bool IsSupported(const StreamHeader& header);

// The fixed part of a header; `bytes` must hold 32 bytes. The target is
// little-endian, so the byte image is the record.
inline StreamHeader Read(const uint8_t* bytes) {
    StreamHeader header;
    std::memcpy(&header, bytes, sizeof header);
    return header;
}

inline bool HasMagic(const uint8_t* bytes) {
    return std::memcmp(bytes, kMagic, 4) == 0;
}

// The entropy mode a header declares: flags bits 20-23 from version 7 on,
// flags bit 0 before (set: per-frame tables).
int EntropyMode(const StreamHeader& header);

inline bool IsInterlaced(const StreamHeader& header) {
    return (header.flags & kFlagInterlaced) != 0;
}

// Slices of ceil(height / sliceHeight); 0 for a slice height below 1. Any
// int32 geometry gives an exact count.
inline int32_t SliceCount(const StreamHeader& header) {
    if (header.sliceHeight < 1 || header.height < 1) return 0;
    return static_cast<int32_t>((int64_t{header.height} + header.sliceHeight - 1) /
                                header.sliceHeight);
}

// The colour space as the routes see it: every value up to 2 counts as BT709
// for the RGB family.
int NormalizedColorSpace(const StreamHeader& header);

}  // namespace stream_header

// The run-length code of a code-length table (one length, below 128, per
// symbol): runs of equal lengths, at most 256 long; a run of one length v is
// the byte v, a run of r > 1 lengths v the bytes v | 0x80 and r - 1.
namespace code_length_table {

// The most bytes a table of `symbols` lengths can take.
constexpr size_t MaxEncodedSize(int symbols) {
    return static_cast<size_t>(symbols);
}

// Writes the run-length code of `lengths[0..symbols)` to `out` and returns
// the number of bytes written (at most MaxEncodedSize(symbols)).
size_t Write(const uint8_t* lengths, int symbols, uint8_t* out);

// Decodes `symbols` lengths from the `size` bytes at `in` into `lengths`; a
// run that passes the last symbol is cut there. Returns the number of bytes
// consumed, or 0 when the input ends before every symbol has a length (the
// lengths decoded so far are written, the rest left as they were).
size_t Read(const uint8_t* in, size_t size, int symbols, int32_t* lengths);

}  // namespace code_length_table
