/*
 * Implements the coder template: building a canonical code from counts or lengths, encoding it
 * with single or pair tables, and table-driven decoding. BuildFromCounts computes lengths and
 * passes them to InitFromCodeLengths, which assigns the codes, clears both readiness flags and
 * rebuilds only the table for the requested direction. EncodeSymbols uses the pair table only
 * while pairCodesReady, and DecodeSymbols decodes only while decodeReady. Each decode request goes
 * through DecodeRun twice, first straight into the output and then into the reader's surplus
 * buffer. The symbols left in that buffer are handed out first by the next request.
 */
#include "engine/entropy/huff_coder.h"

#include <algorithm>
#include <cstring>

#include "engine/entropy/huff_decode_step.h"

#define HUFF_CODER_TEMPLATE                                                                \
    template <typename Symbol, typename Code, unsigned SymbolBits, unsigned MaxCodeLength, \
              unsigned LookupBits>
#define HUFF_CODER HuffCoderT<Symbol, Code, SymbolBits, MaxCodeLength, LookupBits>

namespace {

// Encodes whole groups of four symbols, `joint` giving the concatenated code
// of each group: at most 48 bits, which with the 7 bits a store leaves
// pending always fit the 64-bit accumulator, so every group ends with one
// store. Returns the number of symbols encoded.
template <typename JointCode>
TERVOLIN_ALWAYS_INLINE uint32_t EncodeGroupsOfFour(BitWriter& w, const uint8_t* symbols,
                                                   uint32_t count, JointCode joint) {
    // Rounds down to a multiple of four: for count 10, eight symbols go out in two groups and the
    // caller's tail loop encodes the last two singly.
    const uint32_t whole = count & ~3u;
    for (uint32_t i = 0; i < whole; i += 4) {
        uint32_t length;
        const uint64_t code = joint(symbols + i, length);
        AppendBits(w, code, length);
        // Storing after every group keeps the pending bits below a byte, which is what lets the
        // next group of up to 48 bits fit.
        StorePendingBits(w);
    }
    return whole;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

HUFF_CODER_TEMPLATE
bool HUFF_CODER::BuildFromCounts(int count, const uint64_t* counts, bool encodeOnly) {
    // For the instantiated coder (256 symbols, 12 bits), ComputeCodeLengths meets its limits, so
    // only a wrong count fails here.
    if (count != symbolCount || !ComputeCodeLengths(static_cast<uint32_t>(count), counts,
                                                    MaxCodeLength, codeLengths, lengthWorkspace)) {
        return false;
    }
    return InitFromCodeLengths(count, codeLengths.data(), encodeOnly);
}

HUFF_CODER_TEMPLATE
bool HUFF_CODER::InitFromCodeLengths(int count, const int32_t* lengths, bool encodeOnly) {
    constexpr uint32_t kSymbols = 1u << SymbolBits;
    if (count != static_cast<int>(kSymbols)) return false;
    // Codes are assigned into a local array, so a failure leaves `codes`, both tables and both
    // flags as they were.
    CodeEntry newCodes[kSymbols];
    if (!AssignCanonicalCodes(kSymbols, lengths, MaxCodeLength, newCodes)) return false;
    codes.assign(newCodes, newCodes + kSymbols);
    // Both flags drop before any table is rebuilt, so neither table of the previous code is used
    // with the new one; only the direction requested becomes ready again.
    pairCodesReady = false;
    decodeReady = false;
    if (encodeOnly) {
        if (usePairTable) BuildPairCodes();
    } else {
        BuildDecodeLookup();
    }
    return true;
}

HUFF_CODER_TEMPLATE
void HUFF_CODER::BuildPairCodes() {
    constexpr uint32_t kSymbols = 1u << SymbolBits;
    // One entry per ordered pair: 256 * 256 entries for 8-bit symbols. Because the outer loop runs
    // over the second symbol, the entry for (a, b) lands at b * 256 + a.
    pairCodes.resize(size_t{kSymbols} * kSymbols);
    PairCodeEntry* entry = pairCodes.data();
    for (uint32_t b = 0; b < kSymbols; ++b) {
        const CodeEntry second = codes[b];
        for (uint32_t a = 0; a < kSymbols; ++a) {
            *entry++ = PairCodeEntry{(uint32_t{codes[a].code} << second.length) | second.code,
                                     uint32_t{codes[a].length} + second.length};
        }
    }
    pairCodesReady = true;
}

HUFF_CODER_TEMPLATE
void HUFF_CODER::BuildDecodeLookup() {
    constexpr uint32_t kPatterns = 1u << LookupBits;
    constexpr uint32_t kMask = kPatterns - 1;
    // The code each pattern begins with; length 0 where it begins with none.
    struct FirstCode {
        uint8_t symbol;
        uint8_t length;
    };
    // Zero-initialised, so patterns that no code covers keep length 0 and later yield a step of no
    // symbols.
    FirstCode first[kPatterns] = {};
    for (uint32_t s = 0; s < codes.size(); ++s) {
        // A code fills every pattern it prefixes. For example, the 3-bit code 101 has shift 9 and
        // covers patterns 2560 to 3071. Lengths are 1..MaxCodeLength, at most LookupBits, so the
        // shift is never negative.
        const uint32_t shift = LookupBits - codes[s].length;
        const uint32_t begin = uint32_t{codes[s].code} << shift;
        std::fill(first + begin, first + begin + (1u << shift),
                  FirstCode{static_cast<uint8_t>(s), static_cast<uint8_t>(codes[s].length)});
    }
    // Greedy runs: a run stops at four symbols, at a code that does not end
    // within the pattern, or at bits that begin no code. Bits after the
    // consumed ones are looked up with zeros appended, which finds the same
    // code whenever that code ends within the pattern.
    if (!tables) tables = std::make_unique<Tables>();
    for (uint32_t pattern = 0; pattern < kPatterns; ++pattern) {
        uint8_t symbols[4] = {};
        uint32_t count = 0, used = 0;
        while (count < 4) {
            // Shifting out the consumed bits leaves zeros at the bottom. With used = 5, the 7
            // remaining bits become the pattern's top bits.
            const FirstCode code = first[(pattern << used) & kMask];
            // A code longer than the bits left may be an artefact of the appended zeros, so the
            // run stops before it.
            if (code.length == 0 || used + code.length > LookupBits) break;
            symbols[count++] = code.symbol;
            used += code.length;
        }
        tables->steps[pattern] =
            DecodeStepEntry{static_cast<uint8_t>(used), static_cast<uint8_t>(count)};
        std::memcpy(tables->symbols[pattern], symbols, 4);
    }
    decodeReady = true;
}

// ---------------------------------------------------------------------------
// Encoding

HUFF_CODER_TEMPLATE
void HUFF_CODER::EncodeSymbols(BitWriter& writer, const uint8_t* symbols, uint32_t count) const {
    // A local copy stays in registers: the byte stores could alias the
    // caller's writer.
    BitWriter w = writer;
    const CodeEntry* single = codes.data();
    uint32_t done;
    if (pairCodesReady) {
        const PairCodeEntry* pairs = pairCodes.data();
        done = EncodeGroupsOfFour(w, symbols, count, [pairs](const uint8_t* s, uint32_t& length) {
            const PairCodeEntry first = pairs[s[0] | (s[1] << 8)];
            const PairCodeEntry second = pairs[s[2] | (s[3] << 8)];
            length = first.length + second.length;
            return (uint64_t{first.code} << second.length) | second.code;
        });
    } else {
        done = EncodeGroupsOfFour(w, symbols, count, [single](const uint8_t* s, uint32_t& length) {
            const CodeEntry c0 = single[s[0]], c1 = single[s[1]];
            const CodeEntry c2 = single[s[2]], c3 = single[s[3]];
            const uint32_t front = (uint32_t{c0.code} << c1.length) | c1.code;
            const uint32_t back = (uint32_t{c2.code} << c3.length) | c3.code;
            const uint32_t backLength = uint32_t{c2.length} + c3.length;
            length = c0.length + c1.length + backLength;
            return (uint64_t{front} << backLength) | back;
        });
    }
    // Tail of fewer than four symbols, one code per store.
    for (uint32_t i = done; i < count; ++i) {
        AppendBits(w, single[symbols[i]].code, single[symbols[i]].length);
        StorePendingBits(w);
    }
    // The updated cursor and pending bits become visible to the caller only here.
    writer = w;
}

HUFF_CODER_TEMPLATE
void HUFF_CODER::StoreRawBytes(BitWriter& w, const uint8_t* src, uint32_t count) const {
    FlushBitWriter(w);
    if (count == 0) return;
    std::memcpy(w.cursor, src, count);
    w.cursor += count;
}

// ---------------------------------------------------------------------------
// Decoding

HUFF_CODER_TEMPLATE
uint32_t HUFF_CODER::DecodeRun(BitReader& r, uint8_t* out, uint32_t target) const {
    const Tables& table = *tables;
    const uint64_t size = static_cast<uint64_t>(r.end - r.start);
    const uint8_t* const data = r.start;
    uint8_t* const first = out;
    uint8_t* const goal = out + target;
    uint64_t position = r.position;
    // Left-aligns the next stream bit: the word starts at the containing byte and is shifted past
    // the bits already consumed in it.
    uint64_t bits = LoadStreamWord(r, position >> 3) << (position & 7);
    while (out < goal) {
        const uint8_t* const stepStart = out;
        // Direct loads are used while a whole step's reads lie inside the stream; near the end,
        // LoadStreamWord keeps reads within bounds.
        if ((position >> 3) + huff_decode::kStepReadBytes <= size) {
            huff_decode::DecodeStep(table, bits, position, out,
                                    [data](uint64_t i) { return LoadBigEndian64(data + i); });
        } else {
            huff_decode::DecodeStep(table, bits, position, out,
                                    [&r](uint64_t i) { return LoadStreamWord(r, i); });
        }
        // Without progress the stream sits on bits that begin no code.
        if (out == stepStart) {
            r.corrupt = true;
            break;
        }
    }
    r.position = position;
    return static_cast<uint32_t>(out - first);
}

HUFF_CODER_TEMPLATE
void HUFF_CODER::CheckOverrun(BitReader& r) const {
    // Decoding may run past the end on zero bits. Symbols still waiting in the surplus were
    // decoded but not handed out, so their bits are not charged. For example, position 100 with 96
    // bits available and undelivered lengths 3 and 2 gives 95, which is not corrupt.
    const uint64_t available = StreamBits(r);
    if (r.position <= available) return;
    uint64_t undelivered = 0;
    for (uint32_t i = r.surplusIndex; i < r.surplusCount; ++i) {
        undelivered += codes[r.surplus[i]].length;
    }
    if (r.position - undelivered > available) r.corrupt = true;
}

HUFF_CODER_TEMPLATE
void HUFF_CODER::DecodeSymbols(BitReader& r, uint8_t* out, uint32_t count) const {
    if (count == 0) return;
    // An uncreated lookup or an earlier error yields zeros instead of reading tables.
    if (r.corrupt || !decodeReady) {
        r.corrupt = true;
        std::memset(out, 0, count);
        return;
    }
    // Symbols decoded by a previous request come first.
    const uint32_t kept = std::min(count, r.surplusCount - r.surplusIndex);
    std::memcpy(out, r.surplus + r.surplusIndex, kept);
    r.surplusIndex += kept;
    out += kept;
    const uint32_t wanted = count - kept;
    if (wanted != 0) {
        // A step yields at most 12 symbols and writes at most 15 bytes, so
        // decoding straight into `out` stops 16 symbols short; the rest goes
        // through the surplus buffer.
        const uint32_t direct = wanted > 16 ? wanted - 16 : 0;
        uint32_t produced = DecodeRun(r, out, direct);
        if (!r.corrupt) {
            const uint32_t rest = wanted - produced;  // 1..16
            // The run may decode more than `rest`. The extra symbols stay in the surplus behind
            // index `rest` for the next request.
            const uint32_t decoded = DecodeRun(r, r.surplus, rest);
            if (!r.corrupt) {
                std::memcpy(out + produced, r.surplus, rest);
                produced += rest;
                r.surplusIndex = rest;
                r.surplusCount = decoded;
            }
        }
        if (r.corrupt) {
            // Owed symbols become zeros and the surplus is dropped, so a later request hands out
            // nothing stale.
            std::memset(out + produced, 0, wanted - produced);
            r.surplusIndex = r.surplusCount = 0;
            return;
        }
    }
    CheckOverrun(r);
}

HUFF_CODER_TEMPLATE
void HUFF_CODER::LoadRawBytes(BitReader& r, uint8_t* dst, uint32_t count) const {
    const uint64_t size = static_cast<uint64_t>(r.end - r.start);
    // Rounds up to the next whole byte, for example bit 13 to byte 2, clamped so that a position
    // past the end starts at the end.
    const uint64_t byte = std::min((r.position + 7) >> 3, size);
    const uint64_t available = r.corrupt ? 0 : size - byte;
    const uint32_t copied = static_cast<uint32_t>(std::min<uint64_t>(count, available));
    if (copied != 0) std::memcpy(dst, r.start + byte, copied);
    if (copied != count) std::memset(dst + copied, 0, count - copied);
    // Leaves the reader byte-aligned just after the copied bytes.
    r.position = (byte + copied) * 8;
    if (copied < count) r.corrupt = true;
}

// The single instantiation, matching the extern template declaration that HuffCoder8 derives from.
template class HuffCoderT<unsigned char, unsigned short, 8u, 12u, 12u>;
