// Code construction: package-merge lengths, canonical codes, the decode
// lookup, and which tables a build makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "codec/engine/predict/residual_data.h"
#include "engine/entropy/huff_coder.h"

namespace {

// Writes the code's `length` low bits most significant first, as the stream would carry them. For
// example, code 2 with length 3 gives "010".
std::string Bits(const CodeEntry& c) {
    std::string s;
    for (int i = c.length - 1; i >= 0; --i)
        s += ((c.code >> i) & 1) ? '1' : '0';
    return s;
}

// Kraft sum scaled by 2^12: 4096 for a complete code.
uint32_t KraftUnits(const std::vector<int32_t>& lengths) {
    // Each length l takes 2^(12-l) of the 4096 twelve-bit patterns. For lengths {1,2,2} that is
    // 2048 + 1024 + 1024 = 4096, a complete code.
    uint32_t sum = 0;
    for (int32_t l : lengths)
        sum += 1u << (12 - l);
    return sum;
}

// Total coded size in bits, the sum of count × length. The optimality test compares it against
// UnlimitedHuffman's cost.
uint64_t CodedBits(const std::vector<int32_t>& lengths, const std::vector<uint64_t>& counts) {
    uint64_t bits = 0;
    for (size_t s = 0; s < counts.size(); ++s)
        bits += counts[s] * uint64_t(lengths[s]);
    return bits;
}

// Size of an unlimited Huffman code and its longest code, by the textbook
// merge of the two lightest trees.
std::pair<uint64_t, int> UnlimitedHuffman(const std::vector<uint64_t>& counts) {
    using Tree = std::pair<uint64_t, int>;  // weight, depth of its deepest leaf
    // Min-heap on (weight, depth). On equal weights the shallower tree comes out first, so merges
    // keep depth low.
    std::priority_queue<Tree, std::vector<Tree>, std::greater<Tree>> heap;
    for (uint64_t c : counts)
        heap.push({c, 0});
    uint64_t cost = 0;
    while (heap.size() > 1) {
        const Tree a = heap.top();
        heap.pop();
        const Tree b = heap.top();
        heap.pop();
        // Each merge pushes every leaf under a and b one level deeper. Adding their weights
        // therefore accumulates the sum of count × depth, the coded size.
        cost += a.first + b.first;
        heap.push({a.first + b.first, std::max(a.second, b.second) + 1});
    }
    // With a single symbol the loop never runs, giving cost 0 and depth 0.
    return {cost, heap.top().second};
}

// Expands (count, length) runs. For example, {{2, 2}, {2, 3}} gives {2, 2, 3, 3}.
std::vector<int32_t> Lengths(std::initializer_list<std::pair<int, int32_t>> runs) {
    std::vector<int32_t> lengths;
    for (const auto& [count, length] : runs)
        lengths.insert(lengths.end(), size_t(count), length);
    return lengths;
}

TEST(HuffCode, CanonicalCodesOfListedLengthSets) {
    CodeEntry three[3];
    // Longer codes take the smaller values. The two length-2 symbols get 00 and 01, and the
    // length-1 symbol gets what is left, 1.
    ASSERT_TRUE(AssignCanonicalCodes(3, std::vector<int32_t>{1, 2, 2}.data(), 12, three));
    EXPECT_EQ(Bits(three[0]), "1");
    EXPECT_EQ(Bits(three[1]), "00");
    EXPECT_EQ(Bits(three[2]), "01");

    HuffCoder8 coder;
    ASSERT_TRUE(
        coder.InitFromCodeLengths(256, Lengths({{2, 2}, {2, 3}, {4, 9}, {248, 10}}).data(), true));
    EXPECT_EQ(Bits(coder.Codes()[0]), "10");
    EXPECT_EQ(Bits(coder.Codes()[1]), "11");
    EXPECT_EQ(Bits(coder.Codes()[2]), "010");
    EXPECT_EQ(Bits(coder.Codes()[3]), "011");

    ASSERT_TRUE(
        coder.InitFromCodeLengths(256, Lengths({{1, 1}, {1, 2}, {2, 9}, {252, 10}}).data(), true));
    EXPECT_EQ(Bits(coder.Codes()[0]), "1");
    EXPECT_EQ(Bits(coder.Codes()[1]), "01");
    // The 252 ten-bit codes take the values 0..251. The nine-bit codes therefore start at 252/2 =
    // 126, which is 001111110.
    EXPECT_EQ(Bits(coder.Codes()[2]), "001111110");
    EXPECT_EQ(Bits(coder.Codes()[3]), "001111111");
    for (int s = 4; s < 256; ++s) {
        EXPECT_EQ(coder.Codes()[size_t(s)].code, s - 4);
        EXPECT_EQ(coder.Codes()[size_t(s)].length, 10);
    }

    // Equal lengths give codes in symbol order, complete or not.
    for (int32_t length : {8, 12}) {
        ASSERT_TRUE(
            coder.InitFromCodeLengths(256, std::vector<int32_t>(256, length).data(), false));
        for (int s = 0; s < 256; ++s) {
            EXPECT_EQ(coder.Codes()[size_t(s)].code, s);
            EXPECT_EQ(coder.Codes()[size_t(s)].length, length);
        }
    }
}

TEST(HuffCode, RefusedLengthsChangeNothing) {
    HuffCoder8 coder;
    const std::vector<int32_t> good = Lengths({{1, 1}, {1, 2}, {2, 9}, {252, 10}});
    ASSERT_TRUE(coder.InitFromCodeLengths(256, good.data(), false));
    const std::vector<CodeEntry> before = coder.Codes();
    ASSERT_NE(coder.DecodeTablesOrNull(), nullptr);
    // Copies the lookup so that each entry can be compared after the refused calls.
    const HuffCoder8::Tables tablesBefore = *coder.DecodeTablesOrNull();

    struct Case {
        const char* what;
        std::vector<int32_t> lengths;
    };
    std::vector<Case> cases = {
        {"a zero", good},
        {"a 13", good},
        {"a negative length", good},
        {"three ones", good},
        {"over-full by one", Lengths({{256, 8}})},
    };
    // Each case spoils one valid set in exactly one way.
    cases[0].lengths[7] = 0;
    cases[1].lengths[200] = 13;
    cases[2].lengths[0] = -1;
    // Three length-1 codes need 3 × 2048 > 4096 patterns.
    cases[3].lengths[0] = cases[3].lengths[1] = cases[3].lengths[2] = 1;
    // 255 × 16 + 32 = 4112, over-full by one 16-unit share.
    cases[4].lengths[255] = 7;
    for (const Case& c : cases) {
        for (bool encodeOnly : {false, true}) {
            EXPECT_FALSE(coder.InitFromCodeLengths(256, c.lengths.data(), encodeOnly)) << c.what;
        }
    }
    // A symbol count other than 256 is refused, even with valid lengths.
    EXPECT_FALSE(coder.InitFromCodeLengths(255, good.data(), false));
    // Refused although 512 × 8 = 4096 makes the lengths complete.
    EXPECT_FALSE(coder.InitFromCodeLengths(512, std::vector<int32_t>(512, 9).data(), false));
    const std::vector<uint64_t> counts(256, 1);
    EXPECT_FALSE(coder.BuildFromCounts(128, counts.data(), true));

    // Every refusal, for either build kind, must leave the codes from the accepted call untouched.
    for (int s = 0; s < 256; ++s) {
        EXPECT_EQ(coder.Codes()[size_t(s)].code, before[size_t(s)].code);
        EXPECT_EQ(coder.Codes()[size_t(s)].length, before[size_t(s)].length);
    }
    const HuffCoder8::Tables* tables = coder.DecodeTablesOrNull();
    ASSERT_NE(tables, nullptr);
    for (uint32_t i = 0; i < HuffCoder8::Tables::kPatterns; ++i) {
        EXPECT_EQ(tables->steps[i].count, tablesBefore.steps[i].count);
        EXPECT_EQ(tables->steps[i].bits, tablesBefore.steps[i].bits);
    }
}

TEST(HuffCode, ListedCountSets) {
    HuffCoder8 coder;
    for (uint64_t value : {uint64_t{0}, uint64_t{1}, uint64_t{123456789}}) {
        // Equal counts, even all zero, give the flat 8-bit code in symbol order.
        ASSERT_TRUE(coder.BuildFromCounts(256, std::vector<uint64_t>(256, value).data(), true));
        EXPECT_EQ(coder.CodeLengths(), std::vector<int32_t>(256, 8)) << value;
        for (int s = 0; s < 256; ++s)
            EXPECT_EQ(coder.Codes()[size_t(s)].code, s);
    }

    for (int only : {0, 77, 255}) {
        std::vector<uint64_t> counts(256, 0);
        counts[size_t(only)] = 1000;
        ASSERT_TRUE(coder.BuildFromCounts(256, counts.data(), true));
        std::vector<int32_t> lengths = coder.CodeLengths();
        // Every symbol gets a code even with count 0. The lone counted symbol takes half the
        // space, and the 255 others share the rest: 16 + 254 × 8 = 2048.
        EXPECT_EQ(lengths[size_t(only)], 1);
        EXPECT_EQ(Bits(coder.Codes()[size_t(only)]), "1");
        lengths.erase(lengths.begin() + only);
        EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 8), 1);
        EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 9), 254);
    }

    // Fibonacci counts would need codes of 60 and more bits without the limit.
    std::vector<uint64_t> fibonacci(256, 0);
    fibonacci[0] = fibonacci[1] = 1;
    for (size_t i = 2; i < 60; ++i)
        fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
    // Guards the premise: if the unlimited code fitted in 12 bits, the length limit would go
    // untested.
    ASSERT_GT(UnlimitedHuffman(fibonacci).second, 12);
    ASSERT_TRUE(coder.BuildFromCounts(256, fibonacci.data(), true));
    // Limited lengths must reach the limit exactly and still fill all 4096 patterns.
    EXPECT_EQ(*std::max_element(coder.CodeLengths().begin(), coder.CodeLengths().end()), 12);
    EXPECT_EQ(KraftUnits(coder.CodeLengths()), 4096u);
}

// Lengths 1..12, a complete code, never a longer code for a more frequent
// symbol, and optimal: as small as an unlimited Huffman code whenever that
// needs no more than 12 bits, never smaller.
TEST(HuffCode, LengthsFromCountsAreValidAndOptimal) {
    // Fixed seed, so a failing set can be reproduced by name.
    std::mt19937_64 rng(20240611);
    std::vector<std::pair<std::string, std::vector<uint64_t>>> sets;
    for (int i = 0; i < 20; ++i) {
        std::vector<uint64_t> uniform(256), skewed(256), sparse(256, 0);
        for (auto& c : uniform)
            c = rng() % 100000;
        for (auto& c : skewed)
            c = uint64_t(std::exp2(double(rng() % 400) / 10.0));  // up to 2^40
        // At most 1 + i nonzero counts. Repeated positions overwrite, so a set may have fewer.
        for (int k = 0; k < 1 + i; ++k)
            sparse[rng() % 256] = 1 + rng() % 1000;
        sets.push_back({"uniform " + std::to_string(i), uniform});
        sets.push_back({"skewed " + std::to_string(i), skewed});
        sets.push_back({"sparse " + std::to_string(i), sparse});
    }
    for (double bits : {0.3, 1.0, 2.0, 3.0, 4.5, 6.0, 7.5}) {
        sets.push_back({"geometric " + std::to_string(bits),
                        residual_data::CountsOf(residual_data::Residuals(100000, bits, 7))});
    }
    std::vector<uint64_t> single(256, 0);
    single[128] = 1;
    sets.push_back({"single symbol", single});

    HuffCoder8 coder;
    for (const auto& [name, counts] : sets) {
        ASSERT_TRUE(coder.BuildFromCounts(256, counts.data(), true)) << name;
        const std::vector<int32_t>& lengths = coder.CodeLengths();
        ASSERT_EQ(lengths.size(), 256u);
        EXPECT_EQ(KraftUnits(lengths), 4096u) << name;
        for (size_t a = 0; a < 256; ++a) {
            ASSERT_GE(lengths[a], 1) << name;
            ASSERT_LE(lengths[a], 12) << name;
            for (size_t b = 0; b < 256; ++b) {
                // Strictly greater counts only. Equal counts may take either order of lengths.
                if (counts[a] > counts[b]) {
                    ASSERT_LE(lengths[a], lengths[b]) << name;
                }
            }
        }
        const auto [huffmanBits, huffmanDepth] = UnlimitedHuffman(counts);
        const uint64_t bits = CodedBits(lengths, counts);
        EXPECT_GE(bits, huffmanBits) << name;
        // When the unlimited code needs more than 12 bits, the limited code can only be larger.
        // Only the lower bound is checked then.
        if (huffmanDepth <= 12) {
            EXPECT_EQ(bits, huffmanBits) << name;
        }
    }
}

// Every entry of the decode lookup against a bit-by-bit reading of the code:
// the longest run of up to four whole codes at the front of the pattern, and
// count 0 exactly where the pattern begins with no code.
TEST(HuffCode, DecodeLookupMatchesBitwiseReading) {
    std::mt19937 rng(99);
    std::vector<std::vector<int32_t>> lengthSets = {
        std::vector<int32_t>(256, 12),                 // incomplete: 256 of 4096
        Lengths({{1, 1}, {1, 2}, {2, 9}, {252, 10}}),  // complete
        Lengths({{1, 1}, {1, 3}, {254, 12}}),          // gap in the middle
        std::vector<int32_t>(256, 8),
    };
    HuffCoder8 coder;
    for (int i = 0; i < 20; ++i) {
        std::vector<uint64_t> counts(256);
        for (auto& c : counts)
            c = rng() % (i % 2 ? 50 : 1000000);
        // Random counts become realistic lengths. Odd i uses small counts, giving many ties.
        coder.BuildFromCounts(256, counts.data(), true);
        std::vector<int32_t> lengths = coder.CodeLengths();
        lengthSets.push_back(lengths);
        for (int32_t& l : lengths)
            l = std::min(l + int32_t(rng() % 2), int32_t{12});  // incomplete
        lengthSets.push_back(lengths);
    }
    for (size_t set = 0; set < lengthSets.size(); ++set) {
        ASSERT_TRUE(coder.InitFromCodeLengths(256, lengthSets[set].data(), false)) << set;
        const std::vector<CodeEntry>& codes = coder.Codes();
        const HuffCoder8::Tables* tables = coder.DecodeTablesOrNull();
        ASSERT_NE(tables, nullptr);
        for (uint32_t pattern = 0; pattern < 4096; ++pattern) {
            // Slots past `count` stay 0, so the lookup must hold 0 there too.
            uint8_t symbols[4] = {};
            uint32_t used = 0, count = 0;
            // Greedy reading from the top bit of the 12-bit pattern. It stops after 4 symbols, or
            // when no code fits in the bits left. Under the flat 8-bit code, one symbol uses 8
            // bits and the remaining 4 hold no code, so the result is count 1, bits 8.
            for (bool found = true; found && count < 4;) {
                found = false;
                // At most one code can match at a position because the code is prefix-free. The
                // first match found is the only one.
                for (uint32_t s = 0; s < 256 && !found; ++s) {
                    const uint32_t n = codes[s].length;
                    if (used + n <= 12 &&
                        ((pattern >> (12 - used - n)) & ((1u << n) - 1)) == codes[s].code) {
                        symbols[count++] = uint8_t(s);
                        used += n;
                        found = true;
                    }
                }
            }
            ASSERT_EQ(tables->steps[pattern].count, count)
                << "set " << set << " pattern " << pattern;
            ASSERT_EQ(tables->steps[pattern].bits, used) << "set " << set << " pattern " << pattern;
            for (uint32_t k = 0; k < 4; ++k)
                ASSERT_EQ(tables->symbols[pattern][k], symbols[k]);
        }
    }
}

// Exposes which tables a build made.
class InspectableCoder : public HuffCoderT<unsigned char, unsigned short, 8u, 12u, 12u> {
public:
    InspectableCoder() : HuffCoderT(true) {}
    // Reads the base's `pairCodes` directly, so the test can see whether that table was built.
    size_t PairTableEntries() const { return pairCodes.size(); }
};

TEST(HuffCode, PairTableOnlyForEncodingAndLookupOnlyForDecoding) {
    InspectableCoder coder;
    const std::vector<int32_t> lengths(256, 8);
    ASSERT_TRUE(coder.InitFromCodeLengths(256, lengths.data(), false));
    // A decoding build makes the lookup and no pair table.
    EXPECT_EQ(coder.PairTableEntries(), 0u);
    EXPECT_NE(coder.DecodeTablesOrNull(), nullptr);

    InspectableCoder encoder;
    ASSERT_TRUE(encoder.InitFromCodeLengths(256, lengths.data(), true));
    // An encoding build fills 65536 (256 × 256) pair entries and makes no decode lookup.
    EXPECT_EQ(encoder.PairTableEntries(), 65536u);
    EXPECT_EQ(encoder.DecodeTablesOrNull(), nullptr);
}

}  // namespace
