// Huffman coders: one canonical code of at most 12 bits per plane and frame,
// with the tables that make coding fast.
//
// Encoding appends the codes of a block's residuals to a BitWriter, two
// symbols per table access (pairCodes). Decoding resolves up to four symbols
// per access of a 12-bit lookup table. Either table is built only for the
// direction that needs it: a frame's code lengths, which a hostile frame
// chooses, cost the decoder 4096 table entries and never the 65536 of the
// pair table.
//
// A coder is built on one thread while nothing codes with it; afterwards
// EncodeSymbols, DecodeSymbols, StoreRawBytes and LoadRawBytes only read it,
// so any number of threads may code blocks with it at once, each with its own
// BitWriter or BitReader.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/entropy/bit_io.h"
#include "engine/entropy/huff_code_lengths.h"

// The joint code of the symbol a followed by the symbol b, stored at index
// a | (b << 8).
struct PairCodeEntry {
    uint32_t code;
    uint32_t length;
};

// What the next LookupBits stream bits (first bit most significant) begin
// with: the longest run of up to four whole codes. A decoder's dependent
// chain (look up, shift the bit buffer, look up again) reads only `steps`,
// two bytes per pattern, so the chain arrays of several lanes stay in L1; the
// symbols, needed only for the output, live in an array of their own.
struct DecodeStepEntry {
    uint8_t bits;   // total length of the run's codes
    uint8_t count;  // codes in the run; 0 for bits that begin no code (an incomplete code)
};

template <unsigned LookupBits>
struct DecodeTables {
    static constexpr uint32_t kPatterns = 1u << LookupBits;
    DecodeStepEntry steps[kPatterns];
    uint8_t symbols[kPatterns][4];  // the run's symbols, the first in [0]; zero past count
};

class HuffCoder {
public:
    HuffCoder(const HuffCoder&) = delete;
    HuffCoder& operator=(const HuffCoder&) = delete;
    virtual ~HuffCoder() = default;

    // Appends the codes of `count` symbols with the code last built. The
    // writer's buffer must have room for MaxCodedBytes of everything written
    // to it. A coder built for decoding encodes too, without the pair table.
    virtual void EncodeSymbols(BitWriter& writer, const uint8_t* symbols, uint32_t count) const = 0;

    // Writes exactly `count` symbols to `out`. The rows of one block are
    // decoded through one reader: symbols decoded beyond a request are kept in
    // the reader and handed out first by the next request. When the stream
    // has a pattern that is no code, or runs out before the symbols handed out
    // (the bits past its end read as zeros), the reader is marked corrupt;
    // decoding stops at the bad pattern and owed symbols are filled with
    // zeros. A coder not built for decoding marks every reader corrupt.
    virtual void DecodeSymbols(BitReader& reader, uint8_t* out, uint32_t count) const = 0;

    // Copies `count` bytes to the stream, after the pending bits padded to a
    // byte. The buffer must hold them.
    virtual void StoreRawBytes(BitWriter& writer, const uint8_t* src, uint32_t count) const = 0;

    // Copies `count` bytes from the stream, from the next whole byte on. The
    // caller checks that they are there; if fewer remain, those are copied,
    // the rest of `dst` is zero-filled and the reader is marked corrupt. Never
    // reads past the end of the input.
    virtual void LoadRawBytes(BitReader& reader, uint8_t* dst, uint32_t count) const = 0;

    // Rebuilds the code from one length per symbol: the codes, and the pair
    // table (when the coder uses one) if `encodeOnly`, else the decode lookup.
    // Returns false, changing nothing, for a symbol count other than the
    // coder's, a length outside 1..maxCodeLength, or lengths that over-fill
    // the code space. Lengths that leave part of it empty are accepted.
    // Does not change CodeLengths().
    virtual bool InitFromCodeLengths(int symbolCount, const int32_t* lengths, bool encodeOnly) = 0;

    // The lengths of the last code built from counts; these go into the frame.
    const std::vector<int32_t>& CodeLengths() const { return codeLengths; }
    // The code of each symbol; empty before the first build.
    const std::vector<CodeEntry>& Codes() const { return codes; }

    const int bytesPerSymbol;  // bytes of one symbol in a DecodeLookupEntry
    const int symbolBits;
    const int maxCodeLength;
    const int lookupBits;  // stream bits resolved per decode table access
    const int symbolCount;
    const bool usePairTable;  // encode two symbols per table access

protected:
    HuffCoder(int bytesPerSymbol, int symbolBits, int maxCodeLength, int lookupBits,
              bool usePairTable)
        : bytesPerSymbol(bytesPerSymbol),
          symbolBits(symbolBits),
          maxCodeLength(maxCodeLength),
          lookupBits(lookupBits),
          symbolCount(1 << symbolBits),
          usePairTable(usePairTable) {}

    // The tables keep their capacity from frame to frame.
    std::vector<int32_t> codeLengths;
    std::vector<CodeEntry> codes;
    std::vector<PairCodeEntry> pairCodes;
    bool pairCodesReady = false;  // pairCodes belongs to the current code
};

// A coder for SymbolBits-bit symbols with codes of at most MaxCodeLength bits
// (held in Code) and a decode table indexed by LookupBits stream bits.
template <typename Symbol, typename Code, unsigned SymbolBits, unsigned MaxCodeLength,
          unsigned LookupBits>
class HuffCoderT : public HuffCoder {
    static_assert(sizeof(Symbol) == 1 && SymbolBits == 8, "the interface moves byte symbols");
    static_assert(sizeof(Code) * 8 >= MaxCodeLength && MaxCodeLength <= 16);
    // The first code of every 12-bit pattern is whole, and a decode step of
    // three lookups plus a refill offset of up to 7 bits fits in 64 bits.
    static_assert(MaxCodeLength <= LookupBits && 7 + 4 * LookupBits <= 64);

public:
    // A coder that encodes one symbol per table access; the engine's coders
    // are HuffCoder8.
    HuffCoderT() : HuffCoderT(false) {}
    ~HuffCoderT() override = default;

    // Encoder side: builds the code from one 64-bit count per symbol and keeps
    // its lengths in CodeLengths(). With the coder's symbol count it cannot
    // fail; any other count returns false.
    bool BuildFromCounts(int symbolCount, const uint64_t* counts, bool encodeOnly);

    void EncodeSymbols(BitWriter& writer, const uint8_t* symbols, uint32_t count) const override;
    void DecodeSymbols(BitReader& reader, uint8_t* out, uint32_t count) const override;
    void StoreRawBytes(BitWriter& writer, const uint8_t* src, uint32_t count) const override;
    void LoadRawBytes(BitReader& reader, uint8_t* dst, uint32_t count) const override;
    bool InitFromCodeLengths(int symbolCount, const int32_t* lengths, bool encodeOnly) override;

    using Tables = DecodeTables<LookupBits>;
    // The decode tables of the current code; null unless it was built for
    // decoding.
    const Tables* DecodeTablesOrNull() const { return decodeReady ? tables.get() : nullptr; }

protected:
    explicit HuffCoderT(bool usePairTable)
        : HuffCoder(1, SymbolBits, MaxCodeLength, LookupBits, usePairTable) {}

private:
    void BuildPairCodes();
    void BuildDecodeLookup();
    // Decodes into `out` until at least `target` symbols are there or the
    // stream is found corrupt; returns the number decoded. Writes at most 15
    // bytes past the last symbol it returns.
    uint32_t DecodeRun(BitReader& reader, uint8_t* out, uint32_t target) const;
    // Marks the reader corrupt when the symbols handed out so far need more
    // bits than the stream has.
    void CheckOverrun(BitReader& reader) const;

    std::unique_ptr<Tables> tables;  // kept from frame to frame
    bool decodeReady = false;        // `tables` belongs to the current code
    CodeLengthWorkspace lengthWorkspace;
};

extern template class HuffCoderT<unsigned char, unsigned short, 8u, 12u, 12u>;

// The engine's coder for 8-bit residuals: 12-bit codes, 12-bit decode lookup
// and the pair table for encoding.
class HuffCoder8 final : public HuffCoderT<unsigned char, unsigned short, 8u, 12u, 12u> {
public:
    HuffCoder8() : HuffCoderT(true) {}
    ~HuffCoder8() override = default;
};
