// Bit streams of coded blocks.
//
// A block's stream is the concatenation of its symbols' codes, each written
// from its most significant bit, packed into bytes from the most significant
// bit of the first byte on. The last byte is padded with zero bits. There is
// no header, length field or end marker: the frame records the byte size.
//
//   byte 0           byte 1           byte 2
//   7 6 5 4 3 2 1 0  7 6 5 4 3 2 1 0  7 6 5 4 3 2 1 0
//   [code 0  ][code 1    ][c2][code 3     ]0 0 0 0 0
//
// Both directions move 64 bits at a time as big-endian words (memcpy plus a
// byte swap, which the compiler turns into MOVBE). The coder's tables live in
// HuffCoder; the per-block state lives here, on the caller's stack, so any
// number of threads may code blocks with the same coder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

inline void StoreBigEndian64(uint8_t* p, uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

// Writer of one block. Every store writes 8 bytes at `cursor`, so the buffer
// needs room for the coded bytes plus 8 (MaxCodedBytes); the writer does not
// check its end, because its input is the encoder's own and its size bound is
// known in advance.
struct BitWriter {
    uint64_t bits = 0;         // pending bits, the newest in bit 0; higher bits are stale
    uint32_t pendingBits = 0;  // 0..64 between calls: 0..7
    uint8_t* cursor = nullptr;
    uint8_t* start = nullptr;
};

// Bytes a writer needs for `symbolCount` symbols of codes up to
// `maxCodeLength` bits: the worst-case payload plus the 8 bytes of the last
// 64-bit store.
constexpr size_t MaxCodedBytes(size_t symbolCount, unsigned maxCodeLength = 12) {
    return (symbolCount * maxCodeLength + 7) / 8 + 8;
}

inline void InitBitStream(BitWriter& w, uint8_t* buffer) {
    w.bits = 0;
    w.pendingBits = 0;
    w.cursor = buffer;
    w.start = buffer;
}

// Appends `length` bits (below 64, and at most 64 - pendingBits); `code` has
// no bits above them.
inline void AppendBits(BitWriter& w, uint64_t code, uint32_t length) {
    w.bits = (w.bits << length) | code;
    w.pendingBits += length;
}

// Writes the whole pending bytes and keeps the 0 to 7 bits of a partial one.
// Requires 1 <= pendingBits <= 64; bytes past the new cursor are rewritten by
// the next store.
inline void StorePendingBits(BitWriter& w) {
    StoreBigEndian64(w.cursor, w.bits << (64 - w.pendingBits));
    w.cursor += w.pendingBits >> 3;
    w.pendingBits &= 7;
}

// Writes the pending bits, padded with zeros to a whole byte, and returns the
// stream's size in bytes. The writer can go on afterwards, from a byte
// boundary.
inline size_t FlushBitWriter(BitWriter& w) {
    if (w.pendingBits != 0) {
        const uint32_t padding = (8 - (w.pendingBits & 7)) & 7;
        w.bits <<= padding;
        w.pendingBits += padding;
        StorePendingBits(w);
    }
    w.bits = 0;
    return static_cast<size_t>(w.cursor - w.start);
}

// Reader of one block. `position` counts the stream bits consumed, decoded
// look-ahead included; it may pass the end, where the stream reads as zero
// bits. No read ever touches a byte before `start` or at or past `end`.
//
// `corrupt` is sticky and is checked once per block: it is set when the
// stream holds a bit pattern that is no code, when the symbols handed out need
// more bits than the stream has, or when a raw load asks for more bytes than
// remain. Once set, every further request is answered with zero symbols.
struct BitReader {
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    uint64_t position = 0;
    // Symbols decoded beyond the last request, handed out first by the next.
    uint32_t surplusIndex = 0;
    uint32_t surplusCount = 0;
    bool corrupt = false;
    uint8_t surplus[32];
};

inline void InitBitStream(BitReader& r, const uint8_t* data, size_t size) {
    r.start = data;
    r.end = data + size;
    r.position = 0;
    r.surplusIndex = 0;
    r.surplusCount = 0;
    r.corrupt = false;
}

inline uint64_t StreamBits(const BitReader& r) {
    return static_cast<uint64_t>(r.end - r.start) * 8;
}

// The 8 stream bytes from byte `index` on as a big-endian word, with zero
// bytes past the end.
inline uint64_t LoadStreamWord(const BitReader& r, uint64_t index) {
    const uint64_t size = static_cast<uint64_t>(r.end - r.start);
    if (index + 8 <= size) return LoadBigEndian64(r.start + index);
    uint8_t tail[8] = {};
    if (index < size) std::memcpy(tail, r.start + index, static_cast<size_t>(size - index));
    return LoadBigEndian64(tail);
}
