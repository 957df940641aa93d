// The per-pixel arithmetic of every packed front end: how the components of
// one 3- or 4-byte pixel become plane samples when compressing, and how plane
// samples become the pixel's bytes again when decompressing.
//
// An algorithm works on components in a fixed order (R, G, B, A for the RGB
// algorithms; Y, U, V, A for the YUV one) and turns them into planes:
//
//   algorithm              planes 0, 1, 2        plane 3 (4 planes only)
//   DecorrAlgoRGB          B-G, G, R-G (mod 256)  A
//   DecorrAlgoRGBToYUV<M>  Y, Cb, Cr              A
//   DecorrAlgoYUV          Y, U, V                A
//
// With one plane only Y is kept (RGBToYUV and YUV only), and decompressing
// writes R = G = B = the grey of Y, or Y with neutral chroma 128.
//
// A policy (Decorr3 for 3-byte pixels, Decorr4 for 4-byte pixels) names the
// byte of the pixel that holds each component and the algorithm. Every
// scalar loop and every vector row kernel computes exactly these values, so a
// row's output never depends on where vector code takes over.
//
// The colour matrices are 13-bit fixed point: every sum is formed in signed
// 32 bits with the rounding term 4096 and shifted right arithmetically by 13
// (the floor, also for negative sums). Compression adds its offsets after the
// shift and never clamps, since its results always lie in 0..255; the
// decompression results are clamped to 0..255.
#pragma once

#include <cstdint>

// ---- Colour matrices --------------------------------------------------------

// The fixed-point constants of one RGB <-> YCbCr matrix. They are the
// codec's own values, not scaled textbook factors (the full-range chroma rows
// use 4080 where 0.5 would give 4096, and the inverse factors belong to these
// rows): streams written with them decode only with them. Every coefficient
// fits a signed 16-bit value and every sum fits a signed 32-bit value, which
// the vector kernels' 16 x 16 -> 32-bit multiply-adds rely on.
struct ColorMatrixCoefficients {
    // Forward rows: coefficients of R, G and B.
    int16_t y[3];
    int16_t cb[3];
    int16_t cr[3];
    // Added to Y after the shift (16 for limited range); the chroma offset is
    // always 128.
    int16_t lumaOffset;
    // Inverse: Y' = lumaScale * (Y - lumaOffset); then, with Cb and Cr centred
    // on 0, R = Y' + rCr*Cr, G = Y' + gCb*Cb + gCr*Cr, B = Y' + bCb*Cb. Both G
    // factors are negative and added.
    int16_t lumaScale;
    int16_t rCr;
    int16_t gCb;
    int16_t gCr;
    int16_t bCb;
};

// The four matrix tags: empty types that carry their constants.
struct Rec601_Full {
    static constexpr ColorMatrixCoefficients kCoefficients = {
        {2449, 4809, 934}, {-1376, -2702, 4080}, {4080, -3415, -662}, 0,
        8192,              11530,                -2829,               -5872, 14573};
};
struct Rec709_Full {
    static constexpr ColorMatrixCoefficients kCoefficients = {
        {1742, 5859, 591}, {-934, -3144, 4080}, {4080, -3705, -373}, 0,
        8192,              12952,               -1540,               -3849, 15261};
};
struct Rec601_Limited {
    static constexpr ColorMatrixCoefficients kCoefficients = {
        {2104, 4130, 802}, {-1213, -2383, 3598}, {3598, -3012, -584}, 16,
        9539,              13075,                -3208,               -6659, 16525};
};
struct Rec709_Limited {
    static constexpr ColorMatrixCoefficients kCoefficients = {
        {1496, 5032, 508}, {-823, -2773, 3598}, {3598, -3267, -329}, 16,
        9539,              14686,               -1746,               -4365, 17305};
};

namespace colour {

constexpr int32_t kFractionBits = 13;
constexpr int32_t kRounding = 1 << (kFractionBits - 1);
constexpr int32_t kChromaOffset = 128;

// The rounded fixed-point sum: an arithmetic shift, so negative sums round
// toward minus infinity like the vector kernels' shifts.
constexpr int32_t Descale(int32_t sum) {
    return (sum + kRounding) >> kFractionBits;
}

constexpr uint8_t Clamp(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

constexpr int32_t Dot(const int16_t row[3], int32_t r, int32_t g, int32_t b) {
    return row[0] * r + row[1] * g + row[2] * b;
}

}  // namespace colour

// ---- Algorithms -------------------------------------------------------------
//
// Each algorithm has, on components c[0..2] (in its own order) and planes
// p[0..2]:
//   Decorrelate(c, p)          compression, three planes;
//   Undecorrelate(p, c)        decompression, three planes;
// and the one-plane algorithms also
//   DecorrelateLuma(c)         compression, plane 0 only;
//   UndecorrelateLuma(y, c)    decompression from plane 0 alone.

// Lossless RGB decorrelation: G is kept, R and B are coded as differences to
// G modulo 256. Used with three and four planes only.
struct DecorrAlgoRGB {
    static constexpr void Decorrelate(const uint8_t c[3], uint8_t p[3]) {
        p[0] = static_cast<uint8_t>(c[2] - c[1]);
        p[1] = c[1];
        p[2] = static_cast<uint8_t>(c[0] - c[1]);
    }
    static constexpr void Undecorrelate(const uint8_t p[3], uint8_t c[3]) {
        c[0] = static_cast<uint8_t>(p[2] + p[1]);
        c[1] = p[1];
        c[2] = static_cast<uint8_t>(p[0] + p[1]);
    }
};

// Packed YUV: the components are the planes.
struct DecorrAlgoYUV {
    static constexpr void Decorrelate(const uint8_t c[3], uint8_t p[3]) {
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
    }
    static constexpr void Undecorrelate(const uint8_t p[3], uint8_t c[3]) {
        c[0] = p[0];
        c[1] = p[1];
        c[2] = p[2];
    }
    static constexpr uint8_t DecorrelateLuma(const uint8_t c[3]) { return c[0]; }
    static constexpr void UndecorrelateLuma(uint8_t y, uint8_t c[3]) {
        c[0] = y;
        c[1] = colour::kChromaOffset;
        c[2] = colour::kChromaOffset;
    }
};

// RGB to YCbCr with matrix M (one of the four tags). Lossy: a round trip
// returns each component within 1 (Rec601_Full) or 2 (the other tags).
template <typename M>
struct DecorrAlgoRGBToYUV {
    static constexpr const ColorMatrixCoefficients& kM = M::kCoefficients;

    // No clamp: Y lies in 0..255 (full) or 16..235 (limited), Cb and Cr in
    // 1..255 (full) or 16..240 (limited) for every input.
    static constexpr void Decorrelate(const uint8_t c[3], uint8_t p[3]) {
        p[0] = DecorrelateLuma(c);
        p[1] = static_cast<uint8_t>(colour::Descale(colour::Dot(kM.cb, c[0], c[1], c[2])) +
                                    colour::kChromaOffset);
        p[2] = static_cast<uint8_t>(colour::Descale(colour::Dot(kM.cr, c[0], c[1], c[2])) +
                                    colour::kChromaOffset);
    }
    static constexpr uint8_t DecorrelateLuma(const uint8_t c[3]) {
        return static_cast<uint8_t>(colour::Descale(colour::Dot(kM.y, c[0], c[1], c[2])) +
                                    kM.lumaOffset);
    }

    // The inputs are not clamped first: a limited-range Y below 16 or chroma
    // outside 16..240 goes through the same sums, and only the results are
    // clamped.
    static constexpr void Undecorrelate(const uint8_t p[3], uint8_t c[3]) {
        const int32_t luma = ScaledLuma(p[0]);
        const int32_t cb = p[1] - colour::kChromaOffset;
        const int32_t cr = p[2] - colour::kChromaOffset;
        c[0] = colour::Clamp(colour::Descale(luma + kM.rCr * cr));
        c[1] = colour::Clamp(colour::Descale(luma + kM.gCb * cb + kM.gCr * cr));
        c[2] = colour::Clamp(colour::Descale(luma + kM.bCb * cb));
    }
    // Grey: Undecorrelate with neutral chroma, whose three results are equal
    // (Y itself for the full-range tags).
    static constexpr void UndecorrelateLuma(uint8_t y, uint8_t c[3]) {
        const uint8_t grey = colour::Clamp(colour::Descale(ScaledLuma(y)));
        c[0] = grey;
        c[1] = grey;
        c[2] = grey;
    }

    static constexpr int32_t ScaledLuma(uint8_t y) {
        return kM.lumaScale * (int32_t{y} - kM.lumaOffset);
    }
};

// ---- Policies ---------------------------------------------------------------

// A pixel of kBytes bytes whose component k lies at byte Offsets[k], with
// Algorithm's arithmetic. With four bytes, component 3 is alpha: plane 3 with
// four planes; otherwise not read on compression and written as 255 on
// decompression.
template <typename Algorithm_, unsigned... Offsets>
struct TDecorrPolicy {
    using Algorithm = Algorithm_;
    static constexpr int kBytes = sizeof...(Offsets);
    static constexpr unsigned kOffset[kBytes] = {Offsets...};
    static_assert(kBytes == 3 || kBytes == 4, "3- and 4-byte pixels only");

    // The N plane samples of the pixel at `pixel`.
    template <int N>
    static constexpr void ToPlanes(const uint8_t* pixel, uint8_t planes[]) {
        const uint8_t c[3] = {pixel[kOffset[0]], pixel[kOffset[1]], pixel[kOffset[2]]};
        if constexpr (N == 1) {
            planes[0] = Algorithm::DecorrelateLuma(c);
        } else {
            Algorithm::Decorrelate(c, planes);
        }
        if constexpr (N == 4) planes[3] = pixel[kOffset[3]];
    }

    // Every byte of the pixel at `pixel` from its N plane samples.
    template <int N>
    static constexpr void FromPlanes(const uint8_t planes[], uint8_t* pixel) {
        uint8_t c[3] = {};
        if constexpr (N == 1) {
            Algorithm::UndecorrelateLuma(planes[0], c);
        } else {
            Algorithm::Undecorrelate(planes, c);
        }
        pixel[kOffset[0]] = c[0];
        pixel[kOffset[1]] = c[1];
        pixel[kOffset[2]] = c[2];
        if constexpr (kBytes == 4) pixel[kOffset[3]] = N == 4 ? planes[3] : 255;
    }
};

template <unsigned I0, unsigned I1, unsigned I2, typename Algorithm>
struct Decorr3 : TDecorrPolicy<Algorithm, I0, I1, I2> {};

template <unsigned I0, unsigned I1, unsigned I2, unsigned I3, typename Algorithm>
struct Decorr4 : TDecorrPolicy<Algorithm, I0, I1, I2, I3> {};
