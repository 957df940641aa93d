// The inner step of every Huffman decoder: three dependent table lookups on
// one bit stream. Shared by the single-stream decoder (HuffCoderT) and the
// interleaved one (huff_decode_group), which must stay in step with each
// other symbol for symbol.
//
// The decoder keeps the next stream bits left-aligned in a 64-bit word. The
// word for the next step is loaded before the third lookup of this one, from
// the position after the second, and is shifted into place once the third
// lookup's length is known: the load is off the chain of dependent lookups.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/entropy/huff_coder.h"

#if defined(__GNUC__)
#define TERVOLIN_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define TERVOLIN_ALWAYS_INLINE inline
#endif

namespace huff_decode {

// Stream bits one step consumes at most, and symbols it yields at most.
constexpr uint32_t kStepLookups = 3;
constexpr uint32_t kMaxStepSymbols = 4 * kStepLookups;

// A step loads 8 bytes from at most 3 bytes after its start, so it reads
// whole words when (position >> 3) + kStepReadBytes <= stream size.
constexpr uint64_t kStepReadBytes = 11;

// One step. On entry `bits` holds at least 45 valid bits from `position`;
// on exit again. Writes 4 bytes at each lookup's output position, so at most
// kMaxStepSymbols bytes from `out` on entry. `load(i)` returns the 8 stream
// bytes from byte i as a big-endian word.
template <unsigned LookupBits, typename Load>
TERVOLIN_ALWAYS_INLINE void DecodeStep(const DecodeTables<LookupBits>& tables, uint64_t& bits,
                                       uint64_t& position, uint8_t*& out, Load load) {
    auto lookupOne = [&]() {
        const uint64_t pattern = bits >> (64 - LookupBits);
        const DecodeStepEntry step = tables.steps[pattern];
        std::memcpy(out, tables.symbols[pattern], 4);
        out += step.count;
        position += step.bits;
        return uint32_t{step.bits};
    };
    const uint32_t firstBits = lookupOne();
    bits <<= firstBits;
    const uint32_t secondBits = lookupOne();
    bits <<= secondBits;
    const uint64_t next = load(position >> 3);
    const uint32_t offset = static_cast<uint32_t>(position & 7);
    const uint32_t thirdBits = lookupOne();
    bits = next << (offset + thirdBits);  // at most 7 + 12: 45 valid bits remain
}

}  // namespace huff_decode
