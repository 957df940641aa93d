// Bit coding: exact bytes, round trips through every request pattern, and
// hostile or truncated streams. Buffers are allocated at their exact size, so
// AddressSanitizer sees any access past them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "codec/engine/predict/residual_data.h"
#include "engine/entropy/huff_coder.h"

namespace {

using SingleCoder = HuffCoderT<unsigned char, unsigned short, 8u, 12u, 12u>;

// The buffer is sized by MaxCodedBytes and prefilled with 0xCC. It is then cut to the byte count
// FlushBitWriter returns, which leaves exactly the coded stream.
std::vector<uint8_t> Encode(const HuffCoder& coder, const std::vector<uint8_t>& symbols) {
    std::vector<uint8_t> buffer(MaxCodedBytes(symbols.size()), 0xCC);
    BitWriter w;
    InitBitStream(w, buffer.data());
    coder.EncodeSymbols(w, symbols.data(), uint32_t(symbols.size()));
    buffer.resize(FlushBitWriter(w));
    return buffer;
}

// Decodes `count` symbols from `stream` (copied to an exact-size allocation)
// in requests of `request` symbols, then `extra` more in one request.
struct Decoded {
    std::vector<uint8_t> symbols;
    std::vector<uint8_t> extra;
    bool corrupt;
};
Decoded Decode(const HuffCoder& coder, const std::vector<uint8_t>& stream, size_t count,
               size_t request, size_t extra = 0) {
    // At least one byte is allocated so an empty stream still has a valid pointer. The reader is
    // told the true size, which can be 0.
    const std::unique_ptr<uint8_t[]> input(new uint8_t[std::max<size_t>(stream.size(), 1)]);
    std::copy(stream.begin(), stream.end(), input.get());
    BitReader r;
    InitBitStream(r, input.get(), stream.size());
    Decoded d;
    // Each request asks for `request` symbols, and the last one may be shorter. Every request gets
    // a separate exact-size buffer, so ASan catches a write past n.
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(request, count - done);
        const std::unique_ptr<uint8_t[]> part(new uint8_t[n]);
        coder.DecodeSymbols(r, part.get(), uint32_t(n));
        d.symbols.insert(d.symbols.end(), part.get(), part.get() + n);
        done += n;
    }
    // The corrupt flag is read before the extra request. For a clean stream it therefore reflects
    // only the counted symbols.
    d.corrupt = r.corrupt;
    if (extra != 0) {
        d.extra.resize(extra);
        coder.DecodeSymbols(r, d.extra.data(), uint32_t(extra));
    }
    return d;
}

// One code of length 1, one of length 2, two of length 9 and 252 of length 10. Their Kraft sum is
// 1/2 + 1/4 + 2/512 + 252/1024 = 1, so the code is complete.
std::vector<int32_t> ListedLengths() {  // codes 1, 01, 001111110, 001111111, 0000000000...
    std::vector<int32_t> lengths(256, 10);
    lengths[0] = 1;
    lengths[1] = 2;
    lengths[2] = lengths[3] = 9;
    return lengths;
}

TEST(HuffBitCoding, ListedBytes) {
    HuffCoder8 coder;
    ASSERT_TRUE(coder.InitFromCodeLengths(256, ListedLengths().data(), true));
    // The codes written high bit first are 1, 01, 1, which give 1011. Zero padding fills the byte:
    // 0xB0.
    EXPECT_EQ(Encode(coder, {0, 1, 0}), (std::vector<uint8_t>{0xB0}));
    // The codes are 1 + 01 + 001111110, twelve bits: 1010 0111 1110. With four padding zeros this
    // gives 0xA7 0xE0.
    EXPECT_EQ(Encode(coder, {0, 1, 2}), (std::vector<uint8_t>{0xA7, 0xE0}));
    // No symbols give no bytes, not even a padding byte.
    EXPECT_TRUE(Encode(coder, {}).empty());

    std::vector<uint8_t> all(1000);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = uint8_t(i * 7 + i / 256);
    // With 256 codes of length 8, each symbol's code is its own byte value, so encoding reproduces
    // the input.
    ASSERT_TRUE(coder.InitFromCodeLengths(256, std::vector<int32_t>(256, 8).data(), true));
    EXPECT_EQ(Encode(coder, all), all);

    // StoreRawBytes must write exactly k bytes. The byte at k keeps its 0xCC sentinel, including
    // when k is 0.
    for (uint32_t k : {0u, 1u, 7u, 8u, 100u}) {
        std::vector<uint8_t> buffer(k + 1, 0xCC);
        BitWriter w;
        InitBitStream(w, buffer.data());
        coder.StoreRawBytes(w, all.data(), k);
        EXPECT_EQ(FlushBitWriter(w), k);
        EXPECT_TRUE(std::equal(all.begin(), all.begin() + k, buffer.begin()));
        EXPECT_EQ(buffer[k], 0xCC);
    }
}

// Codes for the round trips: the listed ones, equal lengths, an incomplete
// code, and codes built from residual-like and random data.
std::vector<std::vector<int32_t>> TestCodes() {
    // All lengths of 12 give a Kraft sum of 256 / 4096 = 1/16, so that code is incomplete.
    std::vector<std::vector<int32_t>> sets = {ListedLengths(), std::vector<int32_t>(256, 8),
                                              std::vector<int32_t>(256, 12)};
    SingleCoder builder;
    std::mt19937 rng(5);
    // Each pass builds lengths from the counts of generated residuals with a different bits value.
    // The SingleCoder builder is reused and rebuilt from scratch each time.
    for (double bits : {0.2, 3.0, 4.5, 6.0}) {
        builder.BuildFromCounts(
            256, residual_data::CountsOf(residual_data::Residuals(20000, bits, 3)).data(), true);
        sets.push_back(builder.CodeLengths());
    }
    // Random counts from 0 to 999 give one more code, built by the same builder.
    std::vector<uint64_t> random(256);
    for (auto& c : random)
        c = rng() % 1000;
    builder.BuildFromCounts(256, random.data(), true);
    sets.push_back(builder.CodeLengths());
    return sets;
}

TEST(HuffBitCoding, PairAndSinglePathsWriteIdenticalBytes) {
    std::mt19937 rng(11);
    for (const std::vector<int32_t>& lengths : TestCodes()) {
        HuffCoder8 pairs;
        SingleCoder singles;
        HuffCoder8 builtForDecoding;  // holds the pair table of an older code
        ASSERT_TRUE(pairs.InitFromCodeLengths(256, lengths.data(), true));
        ASSERT_TRUE(singles.InitFromCodeLengths(256, lengths.data(), true));
        ASSERT_TRUE(builtForDecoding.InitFromCodeLengths(256, ListedLengths().data(), true));
        // The second init builds this coder for decoding with the current lengths. Its encode
        // output must still match, so encoding follows the current lengths and not the older
        // table.
        ASSERT_TRUE(builtForDecoding.InitFromCodeLengths(256, lengths.data(), false));
        // Counts from 0 to 79 include every odd count, which leaves a symbol over after pairing.
        for (size_t count = 0; count < 80; ++count) {
            std::vector<uint8_t> symbols(count);
            for (auto& s : symbols)
                s = uint8_t(rng());
            const std::vector<uint8_t> expected = Encode(singles, symbols);
            ASSERT_EQ(Encode(pairs, symbols), expected) << count;
            ASSERT_EQ(Encode(builtForDecoding, symbols), expected) << count;
        }
    }
}

TEST(HuffBitCoding, WriterCallsConcatenateStreams) {
    HuffCoder8 coder;
    ASSERT_TRUE(coder.InitFromCodeLengths(256, ListedLengths().data(), true));
    std::mt19937 rng(12);
    std::vector<uint8_t> symbols(3000);
    for (auto& s : symbols)
        s = uint8_t(rng() % 8);
    const std::vector<uint8_t> whole = Encode(coder, symbols);
    std::vector<uint8_t> buffer(MaxCodedBytes(symbols.size()));
    BitWriter w;
    InitBitStream(w, buffer.data());
    // Row lengths cycle 1, 2, ..., 37, 1, and so on. Bits carry on across calls with no padding in
    // between, so the pieces join into the single-call stream.
    for (size_t done = 0, row = 1; done < symbols.size(); done += row, row = row % 37 + 1) {
        const size_t n = std::min(row, symbols.size() - done);
        coder.EncodeSymbols(w, symbols.data() + done, uint32_t(n));
    }
    buffer.resize(FlushBitWriter(w));
    EXPECT_EQ(buffer, whole);
}

TEST(HuffBitCoding, RoundTripsInEveryRequestPattern) {
    std::mt19937 rng(2024);
    for (const std::vector<int32_t>& lengths : TestCodes()) {
        HuffCoder8 encoder, decoder;
        ASSERT_TRUE(encoder.InitFromCodeLengths(256, lengths.data(), true));
        // The decoder is built with false, since decoding needs a decode build.
        ASSERT_TRUE(decoder.InitFromCodeLengths(256, lengths.data(), false));
        for (size_t count : {0, 1, 2, 3, 15, 16, 17, 18, 31, 33, 100, 1000, 10000}) {
            std::vector<uint8_t> symbols(count);
            for (auto& s : symbols)
                s = uint8_t(rng());
            // In blocks of more than 100 symbols, the first half is zeros.
            if (count > 100) {  // also a skewed block, where lookups yield four symbols
                std::fill(symbols.begin(), symbols.begin() + count / 2, 0);
            }
            const std::vector<uint8_t> stream = Encode(encoder, symbols);
            // 20 extra symbols are requested past the coded count. What they decode to is compared
            // below across request patterns.
            const Decoded once = Decode(decoder, stream, count, count, 20);
            EXPECT_EQ(once.symbols, symbols) << "one call, count " << count;
            EXPECT_FALSE(once.corrupt) << count;
            for (size_t request : {size_t{1}, size_t{5}, size_t{16}, size_t{17}, size_t{1920}}) {
                const Decoded rows = Decode(decoder, stream, count, request, 20);
                ASSERT_EQ(rows.symbols, symbols) << "count " << count << " request " << request;
                EXPECT_FALSE(rows.corrupt);
                // What is decoded past the end must not depend on how the counted symbols were
                // requested.
                EXPECT_EQ(rows.extra, once.extra) << "after count " << count;
            }
        }
    }
}

// An incomplete code leaves bit patterns that begin no code. Random bytes hit
// them: every request still gets its symbols, decoding ends, nothing outside
// the buffers is touched, and the reader reports the corruption.
TEST(HuffBitCoding, PatternsOfNoCodeStopTheBlock) {
    std::mt19937 rng(77);
    // Raising every length by one, capped at 12, halves each Kraft term. A complete code thus
    // becomes at most half-full and so incomplete.
    std::vector<std::vector<int32_t>> incomplete = {std::vector<int32_t>(256, 12)};
    // i % 7 cycles through the first seven sets, and set 0 is used twice.
    for (int i = 0; i < 8; ++i) {
        std::vector<int32_t> lengths = TestCodes()[size_t(i % 7)];
        for (auto& l : lengths)
            l = std::min(l + 1, 12);
        incomplete.push_back(lengths);
    }
    for (const std::vector<int32_t>& lengths : incomplete) {
        HuffCoder8 decoder;
        ASSERT_TRUE(decoder.InitFromCodeLengths(256, lengths.data(), false));
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<uint8_t> stream(size_t(rng() % 600));
            // With canonical 12-bit codes, as the stream at 842 shows, every code starts with four
            // zero bits. A leading 1 bit begins no code.
            for (auto& b : stream)
                b = uint8_t(rng() | 0x80);  // 1 bits lead into the gaps
            for (size_t request : {size_t{1}, size_t{13}, size_t{5000}}) {
                // 5000 symbols are asked of at most 599 bytes. Every request must still be filled,
                // and the 10 extra symbols after the fault are all zero.
                const Decoded d = Decode(decoder, stream, 5000, request, 10);
                EXPECT_TRUE(d.corrupt) << "request " << request;
                ASSERT_EQ(d.symbols.size(), 5000u);
                EXPECT_EQ(d.extra, std::vector<uint8_t>(10, 0));
            }
        }
    }

    // The symbols before the bad pattern are delivered, the rest is zero.
    HuffCoder8 coder;
    ASSERT_TRUE(coder.InitFromCodeLengths(256, std::vector<int32_t>(256, 12).data(), false));
    // The bits 000000000001 and 000000001111 decode to 1 and 15. The next 12 bits begin with 1,
    // which starts no code.
    const std::vector<uint8_t> stream = {0x00, 0x10, 0x0F, 0xFF, 0x00, 0x00};  // 1, 15, gap
    // The symbols decoded before the gap come out, and every later one is zero.
    const Decoded d = Decode(coder, stream, 40, 40);
    EXPECT_TRUE(d.corrupt);
    std::vector<uint8_t> expected(40, 0);
    expected[0] = 1;
    expected[1] = 15;
    EXPECT_EQ(d.symbols, expected);
}

// A stream cut short: every request is answered, nothing past the end is
// read, and the reader reports that the symbols needed more bits than there
// were. Asking for more symbols than were coded is the same fault.
TEST(HuffBitCoding, TruncatedStreamsAreReported) {
    std::mt19937 rng(31);
    for (const std::vector<int32_t>& lengths : TestCodes()) {
        HuffCoder8 encoder, decoder;
        ASSERT_TRUE(encoder.InitFromCodeLengths(256, lengths.data(), true));
        ASSERT_TRUE(decoder.InitFromCodeLengths(256, lengths.data(), false));
        // Three quarters of the symbols are 0, which keeps the stream short for the cuts below.
        std::vector<uint8_t> symbols(700);
        for (auto& s : symbols)
            s = uint8_t(rng() % 4 == 0 ? rng() : 0);
        const std::vector<uint8_t> stream = Encode(encoder, symbols);
        // The cuts range from empty, through a few bytes and half, to one byte short.
        for (size_t cut : {size_t{0}, size_t{1}, size_t{7}, stream.size() / 2, stream.size() - 1}) {
            const std::vector<uint8_t> shortStream(stream.begin(), stream.begin() + cut);
            for (size_t request : {size_t{1}, size_t{64}, symbols.size()}) {
                const Decoded d = Decode(decoder, shortStream, symbols.size(), request);
                EXPECT_TRUE(d.corrupt) << "cut " << cut << " request " << request;
                ASSERT_EQ(d.symbols.size(), symbols.size());
            }
        }
        // Asking for more than was coded: the last byte's padding may hold a
        // few more codes; beyond those the stream has run out.
        const Decoded more = Decode(decoder, stream, symbols.size() + 12, 100);
        // The first 700 symbols still match; the 12 extra ones run past the stream and set the
        // flag.
        EXPECT_TRUE(more.corrupt);
        EXPECT_TRUE(std::equal(symbols.begin(), symbols.end(), more.symbols.begin()));
    }
}

TEST(HuffBitCoding, DecodingNeedsADecodeBuildOfTheCurrentCode) {
    HuffCoder8 coder;
    ASSERT_TRUE(coder.InitFromCodeLengths(256, ListedLengths().data(), false));
    EXPECT_EQ(Decode(coder, {0xB0}, 3, 3).symbols, (std::vector<uint8_t>{0, 1, 0}));
    // Re-initialising for encoding replaces the decode build. The same stream then gives three
    // zeros and sets the corrupt flag.
    ASSERT_TRUE(coder.InitFromCodeLengths(256, ListedLengths().data(), true));
    const Decoded d = Decode(coder, {0xB0}, 3, 3);
    EXPECT_TRUE(d.corrupt);
    EXPECT_EQ(d.symbols, std::vector<uint8_t>(3, 0));
}

TEST(HuffBitCoding, RawLoadsStopAtTheEnd) {
    HuffCoder8 coder;
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::unique_ptr<uint8_t[]> input(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), input.get());

    BitReader r;
    InitBitStream(r, input.get(), bytes.size());
    uint8_t out[16];
    // 4 + 6 bytes use up exactly the 10 available, which is not a fault.
    coder.LoadRawBytes(r, out, 4);
    coder.LoadRawBytes(r, out + 4, 6);
    EXPECT_FALSE(r.corrupt);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out));

    InitBitStream(r, input.get(), bytes.size());
    std::fill(out, out + 16, 0xCC);
    coder.LoadRawBytes(r, out, 7);
    // 7 + 9 asks for 16 of 10 bytes. The first 10 arrive, the 6 missing bytes are zeroed, and the
    // flag is set.
    coder.LoadRawBytes(r, out + 7, 9);
    EXPECT_TRUE(r.corrupt);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out));
    EXPECT_EQ(std::vector<uint8_t>(out + 10, out + 16), std::vector<uint8_t>(6, 0));

    // A null, empty input is allowed: a zero-byte load is clean, and the first byte asked for
    // marks the stream corrupt.
    InitBitStream(r, nullptr, 0);
    coder.LoadRawBytes(r, out, 0);
    EXPECT_FALSE(r.corrupt);
    coder.LoadRawBytes(r, out, 1);
    EXPECT_TRUE(r.corrupt);
}

}  // namespace
