// AVX2 reconstruction.
//
// Left and gradient rows are running sums of bytes along the row, done 16
// samples per step. The median needs its left neighbour, so it cannot run
// along a row; it runs across rows instead, as a wavefront: up to 15 rows
// fill the lanes of one vector (lane 0 carries the row above the group),
// each row one column behind the row above it, and every step restores one
// sample of each row. Its steps form one dependency chain, so two blocks of
// one size (two planes of a slice, or the two fields of a block) run their
// wavefronts side by side, one in each half of 32-byte vectors.
#include <immintrin.h>

#include <array>
#include <cstring>
#include <utility>

#include "engine/predict/predict.h"

namespace backend8 {
namespace {

__m128i LoadU(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
void StoreU(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Running sums of the 16 lanes of `v` plus `carry` (the sample before them,
// broadcast); returns the sums and moves their last lane into `carry`. The
// in-vector sums do not depend on the carry, so the loop-carried chain is a
// single add.
__m128i RunningSum(__m128i v, __m128i& carry) {
    v = _mm_add_epi8(v, _mm_slli_si128(v, 1));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
    const __m128i sums = _mm_add_epi8(v, carry);
    carry = _mm_add_epi8(carry, _mm_shuffle_epi8(v, _mm_set1_epi8(15)));
    return sums;
}

// Columns 1 .. width - 1 of a row restored from the left.
void RestoreLeft(uint8_t* row, int32_t width) {
    int32_t x = 1;
    __m128i carry = _mm_set1_epi8(static_cast<char>(row[0]));
    for (; x + 16 <= width; x += 16)
        StoreU(row + x, RunningSum(LoadU(row + x), carry));
    for (; x < width; ++x)
        row[x] = static_cast<uint8_t>(row[x] + row[x - 1]);
}

// Columns 1 .. width - 1 of a gradient row: x(i) - x(i-1) = r(i) + T(i) -
// T(i-1), so the row is the running sum of those differences.
void RestoreGradient(uint8_t* row, const uint8_t* above, int32_t width) {
    int32_t x = 1;
    __m128i carry = _mm_set1_epi8(static_cast<char>(row[0]));
    for (; x + 16 <= width; x += 16) {
        const __m128i steps =
            _mm_add_epi8(LoadU(row + x), _mm_sub_epi8(LoadU(above + x), LoadU(above + x - 1)));
        StoreU(row + x, RunningSum(steps, carry));
    }
    for (; x < width; ++x) {
        row[x] = static_cast<uint8_t>(row[x] + row[x - 1] + above[x] - above[x - 1]);
    }
}

// Median restore of columns from .. to - 1 of a row, one by one.
void RestoreMedianColumns(uint8_t* row, const uint8_t* above, int32_t from, int32_t to) {
    for (int32_t x = from; x < to; ++x) {
        row[x] =
            static_cast<uint8_t>(row[x] + MedianPrediction(row[x - 1], above[x], above[x - 1]));
    }
}

// The wavefront works on blocks of 16 steps (16 columns of every row of a
// group) in 16-byte vectors, or on two neighbouring blocks at once in 32-byte
// vectors, one block per 128-bit half: the interleaves of AVX2 work on each
// half alone, so one 32-byte transpose does the work of two 16-byte ones.
template <int kVectorBytes>
struct Lanes;

template <>
struct Lanes<16> {
    using V = __m128i;
    static constexpr int kBlocks = 1;
    static __m128i Load(const uint8_t* p) { return LoadU(p); }
    static void Store(uint8_t* p, __m128i v) { StoreU(p, v); }
    static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi8(a, b); }
    static __m128i Sub(__m128i a, __m128i b) { return _mm_sub_epi8(a, b); }
    static __m128i Min(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
    static __m128i Max(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }
    static __m128i ShiftUp1(__m128i v) { return _mm_slli_si128(v, 1); }
    static __m128i Zero() { return _mm_setzero_si128(); }
    static __m128i Block(__m128i v, int) { return v; }
    static __m128i Join(const __m128i blocks[1]) { return blocks[0]; }
    template <int kBytes>
    static void Interleave(__m128i a, __m128i b, __m128i& low, __m128i& high) {
        if constexpr (kBytes == 1) {
            low = _mm_unpacklo_epi8(a, b), high = _mm_unpackhi_epi8(a, b);
        } else if constexpr (kBytes == 2) {
            low = _mm_unpacklo_epi16(a, b), high = _mm_unpackhi_epi16(a, b);
        } else if constexpr (kBytes == 4) {
            low = _mm_unpacklo_epi32(a, b), high = _mm_unpackhi_epi32(a, b);
        } else {
            low = _mm_unpacklo_epi64(a, b), high = _mm_unpackhi_epi64(a, b);
        }
    }
};

template <>
struct Lanes<32> {
    using V = __m256i;
    static constexpr int kBlocks = 2;
    static __m256i Load(const uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void Store(uint8_t* p, __m256i v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    static __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi8(a, b); }
    static __m256i Sub(__m256i a, __m256i b) { return _mm256_sub_epi8(a, b); }
    static __m256i Min(__m256i a, __m256i b) { return _mm256_min_epu8(a, b); }
    static __m256i Max(__m256i a, __m256i b) { return _mm256_max_epu8(a, b); }
    // Within each 128-bit half, as every shift and interleave of AVX2.
    static __m256i ShiftUp1(__m256i v) { return _mm256_slli_si256(v, 1); }
    static __m256i Zero() { return _mm256_setzero_si256(); }
    // The halves from two 16-byte loads.
    static __m256i LoadPair(const uint8_t* low, const uint8_t* high) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(LoadU(low)), LoadU(high), 1);
    }
    static __m128i Block(__m256i v, int block) {
        return block == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1);
    }
    static __m256i Join(const __m128i blocks[2]) { return _mm256_set_m128i(blocks[1], blocks[0]); }
    template <int kBytes>
    static void Interleave(__m256i a, __m256i b, __m256i& low, __m256i& high) {
        if constexpr (kBytes == 1) {
            low = _mm256_unpacklo_epi8(a, b), high = _mm256_unpackhi_epi8(a, b);
        } else if constexpr (kBytes == 2) {
            low = _mm256_unpacklo_epi16(a, b), high = _mm256_unpackhi_epi16(a, b);
        } else if constexpr (kBytes == 4) {
            low = _mm256_unpacklo_epi32(a, b), high = _mm256_unpackhi_epi32(a, b);
        } else {
            low = _mm256_unpacklo_epi64(a, b), high = _mm256_unpackhi_epi64(a, b);
        }
    }
};

// Transposes 16 x 16 bytes (per 128-bit half), almost: four rounds of
// interleaving neighbours leave column c of the input in vector
// kBitReversed[c] of the result.
constexpr int kBitReversed[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

template <int kVectorBytes, int kBytes, typename V = typename Lanes<kVectorBytes>::V>
void InterleaveRound(const V in[16], V out[16]) {
    for (int i = 0; i < 8; ++i) {
        Lanes<kVectorBytes>::template Interleave<kBytes>(in[2 * i], in[2 * i + 1], out[i],
                                                         out[i + 8]);
    }
}

// Inlined so that the matrix can stay in registers (GCC keeps it in memory
// behind a call otherwise).
template <int kVectorBytes, typename V = typename Lanes<kVectorBytes>::V>
__attribute__((always_inline)) inline void InterleavingTranspose(V m[16]) {
    V t[16];
    InterleaveRound<kVectorBytes, 1>(m, t);
    InterleaveRound<kVectorBytes, 2>(t, m);
    InterleaveRound<kVectorBytes, 4>(m, t);
    InterleaveRound<kVectorBytes, 8>(t, m);
}

// One wavefront step: every lane j >= 1 gets its residual plus the median of
// its left (lane j of the previous step), top (lane j - 1 of the previous
// step) and top-left (lane j - 1 of the step before). Lane 0 sees top and
// top-left 0, so its prediction is its own left value; its "residual" is the
// difference of two samples of the complete row above. In 32-byte vectors
// each 128-bit half is a wavefront of its own.
template <typename L, typename V>
V WavefrontStep(V residuals, V previous, V beforePrevious) {
    const V top = L::ShiftUp1(previous);
    const V topLeft = L::ShiftUp1(beforePrevious);
    const V gradient = L::Add(L::Sub(previous, topLeft), top);
    const V median = L::Min(L::Max(gradient, L::Min(previous, top)), L::Max(previous, top));
    return L::Add(residuals, median);
}

// Runs the wavefront over Lanes<kVectorBytes>::kBlocks blocks of 16 steps of the group
// of N rows at `firstRow`, from `column` of row g0 on. `previous` and
// `beforePrevious` are the last two step vectors and are carried on. The
// sample of the row above after the last step is read only when
// `aboveGoesOn` (it lies past the row's width otherwise).
template <int N, int kVectorBytes>
void WavefrontBlocks(uint8_t* firstRow, int32_t pitch, int32_t column, bool aboveGoesOn,
                     __m128i& previous, __m128i& beforePrevious) {
    using L = Lanes<kVectorBytes>;
    using V = typename L::V;
    const auto row = [&](int32_t i) { return firstRow + static_cast<intptr_t>(i) * pitch; };
    const uint8_t* above = row(-1) + column;
    const V aboveHere = L::Load(above);
    V aboveNext;
    if constexpr (L::kBlocks == 1) {
        aboveNext = aboveGoesOn ? L::Load(above + 1) : _mm_srli_si128(aboveHere, 1);
    } else {
        aboveNext = L::Load(above + 1);  // callers guarantee aboveGoesOn
    }
    V m[16];
    m[0] = L::Sub(aboveNext, aboveHere);
    for (int32_t i = 0; i < N; ++i)
        m[i + 1] = L::Load(row(i) + column - i);
    for (int32_t j = N + 1; j < 16; ++j)
        m[j] = L::Zero();
    InterleavingTranspose<kVectorBytes>(m);
    __m128i steps[L::kBlocks][16];
    for (int block = 0; block < L::kBlocks; ++block) {
        for (int32_t k = 0; k < 16; ++k) {
            steps[block][k] = WavefrontStep<Lanes<16>>(L::Block(m[kBitReversed[k]], block),
                                                       previous, beforePrevious);
            beforePrevious = previous;
            previous = steps[block][k];
        }
    }
    for (int32_t k = 0; k < 16; ++k) {
        __m128i blocks[L::kBlocks];
        for (int block = 0; block < L::kBlocks; ++block)
            blocks[block] = steps[block][k];
        m[k] = L::Join(blocks);
    }
    InterleavingTranspose<kVectorBytes>(m);
    for (int32_t i = 0; i < N; ++i)
        L::Store(row(i) + column - i, m[kBitReversed[i + 1]]);
}

}  // namespace

template <int N>
void MedianRestoreRows(uint8_t* start, int32_t columns, int32_t pitch) {
    static_assert(N >= 2 && N <= kMaxWavefrontRows, "one lane carries the row above");
    if (columns <= 0) return;
    const int32_t width = N + columns;
    uint8_t* const firstRow = start - N;
    // Row i of the group (i = -1 is the row above) at column 0.
    const auto row = [&](int32_t i) { return firstRow + static_cast<intptr_t>(i) * pitch; };

    // The two steps before the first: lane j holds row j - 1 at columns
    // N - j and N - 1 - j, restored by the staircase head.
    uint8_t start1[16] = {}, start2[16] = {};
    for (int32_t j = 0; j <= N; ++j)
        start1[j] = row(j - 1)[N - j];
    for (int32_t j = 0; j < N; ++j)
        start2[j] = row(j - 1)[N - 1 - j];
    __m128i previous = LoadU(start1);
    __m128i beforePrevious = LoadU(start2);

    int32_t column = N;
    for (; column + 32 < width; column += 32) {
        WavefrontBlocks<N, 32>(firstRow, pitch, column, true, previous, beforePrevious);
    }
    for (; column + 16 <= width; column += 16) {
        WavefrontBlocks<N, 16>(firstRow, pitch, column, column + 16 < width, previous,
                               beforePrevious);
    }
    // Remainder, row by row from the top.
    for (int32_t i = 0; i < N; ++i)
        RestoreMedianColumns(row(i), row(i - 1), column - i, width - i);
}

void MedianRestoreSpan(uint8_t* first, int32_t count, int32_t pitch) {
    const uint8_t* above = first - pitch;
    uint32_t left = first[-1];
    uint32_t topLeft = above[-1];
    for (int32_t x = 0; x < count; x += 16) {
        uint64_t tops[2];
        std::memcpy(tops, above + x, sizeof tops);
        for (int32_t i = 0; i < 16; ++i) {
            const uint32_t top = static_cast<uint32_t>(tops[i / 8] >> (8 * (i % 8))) & 0xFF;
            const uint32_t gradient = (left + top - topLeft) & 0xFF;
            const uint32_t low = left < top ? left : top;
            const uint32_t high = left < top ? top : left;
            const uint32_t clampedLow = gradient < low ? low : gradient;
            const uint32_t median = clampedLow > high ? high : clampedLow;
            left = (first[x + i] + median) & 0xFF;
            first[x + i] = static_cast<uint8_t>(left);
            topLeft = top;
        }
    }
}

namespace {

// The wavefront of two blocks of one size at once, one per 128-bit half of
// 32-byte vectors: the two dependency chains overlap, and each transpose
// serves both. The contract per block is that of MedianRestoreRows<N>.
template <int N>
class PairWavefront {
public:
    PairWavefront(uint8_t* startA, uint8_t* startB, int32_t pitchA, int32_t pitchB)
        : firstRow_{startA - N, startB - N}, pitch_{pitchA, pitchB} {}

    void Restore(int32_t columns) {
        using L = Lanes<32>;
        if (columns <= 0) return;
        const int32_t width = N + columns;
        // The two steps before the first, per block as in MedianRestoreRows.
        uint8_t start1[2][16] = {}, start2[2][16] = {};
        for (int b = 0; b < 2; ++b) {
            for (int32_t j = 0; j <= N; ++j)
                start1[b][j] = Row(b, j - 1)[N - j];
            for (int32_t j = 0; j < N; ++j)
                start2[b][j] = Row(b, j - 1)[N - 1 - j];
        }
        __m256i previous = L::LoadPair(start1[0], start1[1]);
        __m256i beforePrevious = L::LoadPair(start2[0], start2[1]);
        int32_t column = N;
        for (; column + 16 <= width; column += 16)
            Block(column, column + 16 < width, previous, beforePrevious);
        for (int b = 0; b < 2; ++b) {
            for (int32_t i = 0; i < N; ++i)
                RestoreMedianColumns(Row(b, i), Row(b, i - 1), column - i, width - i);
        }
    }

private:
    uint8_t* Row(int b, int32_t i) const {
        return firstRow_[b] + static_cast<intptr_t>(i) * pitch_[b];
    }

    // 16 steps from `column` of row g0 on, in both blocks.
    void Block(int32_t column, bool aboveGoesOn, __m256i& previous, __m256i& beforePrevious) {
        using L = Lanes<32>;
        const uint8_t* aboveA = Row(0, -1) + column;
        const uint8_t* aboveB = Row(1, -1) + column;
        const __m256i aboveHere = L::LoadPair(aboveA, aboveB);
        const __m256i aboveNext =
            aboveGoesOn ? L::LoadPair(aboveA + 1, aboveB + 1) : _mm256_srli_si256(aboveHere, 1);
        __m256i m[16];
        m[0] = L::Sub(aboveNext, aboveHere);
        for (int32_t i = 0; i < N; ++i)
            m[i + 1] = L::LoadPair(Row(0, i) + column - i, Row(1, i) + column - i);
        for (int32_t j = N + 1; j < 16; ++j)
            m[j] = L::Zero();
        InterleavingTranspose<32>(m);
        __m256i steps[16];
        for (int32_t k = 0; k < 16; ++k) {
            steps[k] = WavefrontStep<L>(m[kBitReversed[k]], previous, beforePrevious);
            beforePrevious = previous;
            previous = steps[k];
        }
        InterleavingTranspose<32>(steps);
        for (int32_t i = 0; i < N; ++i) {
            const __m256i rows = steps[kBitReversed[i + 1]];
            StoreU(Row(0, i) + column - i, _mm256_castsi256_si128(rows));
            StoreU(Row(1, i) + column - i, _mm256_extracti128_si256(rows, 1));
        }
    }

    uint8_t* firstRow_[2];
    int32_t pitch_[2];
};

template <int N>
void MedianRestoreRowsPair(uint8_t* startA, uint8_t* startB, int32_t columns, int32_t pitchA,
                           int32_t pitchB) {
    PairWavefront<N>(startA, startB, pitchA, pitchB).Restore(columns);
}

using RowsKernel = void (*)(uint8_t*, int32_t, int32_t);
using PairRowsKernel = void (*)(uint8_t*, uint8_t*, int32_t, int32_t, int32_t);

// The kernels by group size, 2 .. kMaxWavefrontRows.
template <int... G>
constexpr std::array<RowsKernel, kMaxWavefrontRows + 1> RowsKernels(
    std::integer_sequence<int, G...>) {
    return {nullptr, nullptr, MedianRestoreRows<G + 2>...};
}
template <int... G>
constexpr std::array<PairRowsKernel, kMaxWavefrontRows + 1> PairRowsKernels(
    std::integer_sequence<int, G...>) {
    return {nullptr, nullptr, MedianRestoreRowsPair<G + 2>...};
}
using GroupSizes = std::make_integer_sequence<int, kMaxWavefrontRows - 1>;

// Median restore of rows 1 .. rows - 1 (row 0 is restored) of one block, or
// of two blocks of one size at once.
template <int Blocks>
void RestoreMedianRows(const PlaneRef (&planes)[Blocks], int32_t width, int32_t rows) {
    static_assert(Blocks == 1 || Blocks == 2);
    static constexpr auto kKernels = RowsKernels(GroupSizes{});
    static constexpr auto kPairKernels = PairRowsKernels(GroupSizes{});
    for (int32_t first = 1; first < rows; first += kMaxWavefrontRows) {
        const int32_t n = std::min(kMaxWavefrontRows, rows - first);
        // Staircase head: each row one column behind the row above it.
        for (const PlaneRef& plane : planes) {
            for (int32_t i = 0; i < n; ++i) {
                uint8_t* row = plane.Row(first + i);
                const uint8_t* above = plane.Row(first + i - 1);
                row[0] = static_cast<uint8_t>(row[0] + above[0]);
                RestoreMedianColumns(row, above, 1, std::min(width, n - i));
            }
        }
        if (n == 1) {
            for (const PlaneRef& plane : planes) {
                uint8_t* row = plane.Row(first);
                const uint8_t* above = plane.Row(first - 1);
                const int32_t aligned =
                    std::min(width, 1 + static_cast<int32_t>(
                                            (16 - reinterpret_cast<uintptr_t>(row + 1) % 16) % 16));
                RestoreMedianColumns(row, above, 1, aligned);
                const int32_t span = (width - aligned) / 16 * 16;
                MedianRestoreSpan(row + aligned, span, plane.pitch);
                RestoreMedianColumns(row, above, aligned + span, width);
            }
            continue;
        }
        const int32_t columns = std::max(0, width - n);
        if constexpr (Blocks == 1) {
            kKernels[n](planes[0].Row(first) + n, columns, planes[0].pitch);
        } else {
            kPairKernels[n](planes[0].Row(first) + n, planes[1].Row(first) + n, columns,
                            planes[0].pitch, planes[1].pitch);
        }
        // Tail: the last columns the skew left behind.
        for (const PlaneRef& plane : planes) {
            for (int32_t i = 1; i < n; ++i) {
                RestoreMedianColumns(plane.Row(first + i), plane.Row(first + i - 1),
                                     n - i + columns, width);
            }
        }
    }
}

// Row 0 by running sums, then the other rows by the predictor.
template <int Blocks>
void Unpredict(const PlaneRef (&planes)[Blocks], int32_t width, int32_t rows, int32_t predictor) {
    for (const PlaneRef& plane : planes)
        RestoreLeft(plane.data, width);
    if (predictor != kPredictLeft && predictor != kPredictGradient) {
        return RestoreMedianRows(planes, width, rows);
    }
    for (const PlaneRef& plane : planes) {
        for (int32_t y = 1; y < rows; ++y) {
            uint8_t* row = plane.Row(y);
            const uint8_t* above = plane.Row(y - 1);
            row[0] = static_cast<uint8_t>(row[0] + above[0]);
            if (predictor == kPredictLeft) {
                RestoreLeft(row, width);
            } else {
                RestoreGradient(row, above, width);
            }
        }
    }
}

}  // namespace

void UnpredictAvx2(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor) {
    const PlaneRef planes[1] = {plane};
    Unpredict(planes, width, rows, predictor);
}

void UnpredictPairAvx2(PlaneRef first, PlaneRef second, int32_t width, int32_t rows,
                       int32_t predictor) {
    const PlaneRef planes[2] = {first, second};
    Unpredict(planes, width, rows, predictor);
}

}  // namespace backend8
