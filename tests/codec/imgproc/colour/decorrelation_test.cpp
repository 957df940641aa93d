// The per-pixel colour arithmetic: every RGB input of every matrix, the
// worked values the codec's streams depend on, and the byte placement of the
// 3- and 4-byte policies.
#include "imgproc/colour/decorrelation.h"
#include "support/sweep_scale.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

using Pixel = std::array<int, 3>;

// One per-pixel operation of three bytes in and three out, on ints.
template <void (*Operation)(const uint8_t*, uint8_t*)>
Pixel Apply(Pixel in) {
    // The casts wrap ints to bytes, so callers pass components in 0..255.
    const uint8_t bytes[3] = {static_cast<uint8_t>(in[0]), static_cast<uint8_t>(in[1]),
                              static_cast<uint8_t>(in[2])};
    uint8_t out[3];
    Operation(bytes, out);
    // Bytes widen back to int so results compare directly with Pixel literals.
    return {out[0], out[1], out[2]};
}

template <typename M>
Pixel Encode(Pixel rgb) {
    return Apply<&DecorrAlgoRGBToYUV<M>::Decorrelate>(rgb);
}

template <typename M>
Pixel Decode(Pixel yuv) {
    return Apply<&DecorrAlgoRGBToYUV<M>::Undecorrelate>(yuv);
}

template <typename M>
int DecodeLuma(int y) {
    uint8_t c[3];
    // A luma-only decode writes all three bytes, and they must be equal.
    DecorrAlgoRGBToYUV<M>::UndecorrelateLuma(static_cast<uint8_t>(y), c);
    EXPECT_TRUE(c[0] == c[1] && c[1] == c[2]);
    return c[0];
}

// One matrix over all 2^24 RGB inputs (a stride under emulation): the
// unclamped results lie in the ranges that make the vector kernels'
// saturation a no-op, the stored byte equals them, grey has neutral chroma,
// and the round trip stays within the matrix's tolerance.
template <typename M>
void CheckEveryInput(int tolerance) {
    const ColorMatrixCoefficients& m = M::kCoefficients;
    // A zero luma offset marks the full-range matrices; the limited ones must keep luma in 16..235
    // and chroma in 16..240, while full-range chroma starts at 1.
    const bool full = m.lumaOffset == 0;
    const int lumaLow = full ? 0 : 16, lumaHigh = full ? 255 : 235;
    const int chromaLow = full ? 1 : 16, chromaHigh = full ? 255 : 240;
    // Under a reduced sweep only every seventh input is visited.
    const int stride = sweep_scale::kReduced ? 7 : 1;
    int failures = 0;
    // The sweep stops after 10 failures so that a broken matrix reports a handful of pixels, not
    // millions.
    for (int rgb = 0; rgb < (1 << 24) && failures < 10; rgb += stride) {
        const Pixel in = {rgb >> 16, (rgb >> 8) & 255, rgb & 255};
        const Pixel out = Encode<M>(in);
        // The same unclamped dot product, descaled and offset, is recomputed here; the stored byte
        // must equal it, so the encoder's result needs no clamping.
        const int y = colour::Descale(colour::Dot(m.y, in[0], in[1], in[2])) + m.lumaOffset;
        const int cb = colour::Descale(colour::Dot(m.cb, in[0], in[1], in[2])) + 128;
        const int cr = colour::Descale(colour::Dot(m.cr, in[0], in[1], in[2])) + 128;
        bool ok = y >= lumaLow && y <= lumaHigh && cb >= chromaLow && cb <= chromaHigh &&
                  cr >= chromaLow && cr <= chromaHigh && out == Pixel{y, cb, cr};
        // A grey input must give chroma of exactly 128 on both axes.
        if (in[0] == in[1] && in[1] == in[2]) ok = ok && cb == 128 && cr == 128;
        const Pixel back = Decode<M>(out);
        for (int k = 0; k < 3; ++k)
            ok = ok && std::abs(back[k] - in[k]) <= tolerance;
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "RGB " << in[0] << "," << in[1] << "," << in[2] << " -> YUV " << y
                          << "," << cb << "," << cr << " -> RGB " << back[0] << "," << back[1]
                          << "," << back[2];
        }
    }
}

TEST(ColourArithmetic, EveryRgbInputOfRec601Full) {
    CheckEveryInput<Rec601_Full>(1);
}
TEST(ColourArithmetic, EveryRgbInputOfRec709Full) {
    CheckEveryInput<Rec709_Full>(2);
}
TEST(ColourArithmetic, EveryRgbInputOfRec601Limited) {
    CheckEveryInput<Rec601_Limited>(2);
}
TEST(ColourArithmetic, EveryRgbInputOfRec709Limited) {
    CheckEveryInput<Rec709_Limited>(2);
}

// A value per matrix, in the order 601 full, 709 full, 601 limited, 709
// limited.
struct Worked {
    Pixel in;
    // One expected Pixel per matrix, in the order given above the struct.
    std::array<Pixel, 4> out;
};

template <typename Convert>
void ExpectWorked(const Worked& w, Convert convert) {
    const std::array<Pixel, 4> got = convert(w.in);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(got[m], w.out[m])
            << "matrix " << m << " input " << w.in[0] << "," << w.in[1] << "," << w.in[2];
}

TEST(ColourArithmetic, WorkedEncodeValues) {
    // Pure red, for example, gives Cr at the top of each range: 255 for full, 240 for limited.
    const Worked cases[] = {
        {{200, 100, 50}, {{{124, 86, 182}, {118, 92, 180}, {123, 91, 176}, {117, 96, 174}}}},
        {{255, 0, 0}, {{{76, 85, 255}, {54, 99, 255}, {81, 90, 240}, {63, 102, 240}}}},
        {{0, 255, 0}, {{{150, 44, 22}, {182, 30, 13}, {145, 54, 34}, {173, 42, 26}}}},
        {{0, 0, 255}, {{{29, 255, 107}, {18, 255, 116}, {41, 240, 110}, {32, 240, 118}}}},
        {{255, 255, 255}, {{{255, 128, 128}, {255, 128, 128}, {235, 128, 128}, {235, 128, 128}}}},
        {{0, 0, 0}, {{{0, 128, 128}, {0, 128, 128}, {16, 128, 128}, {16, 128, 128}}}},
        {{128, 128, 128}, {{{128, 128, 128}, {128, 128, 128}, {126, 128, 128}, {126, 128, 128}}}},
    };
    for (const Worked& w : cases) {
        ExpectWorked(w, [](Pixel p) {
            return std::array<Pixel, 4>{Encode<Rec601_Full>(p), Encode<Rec709_Full>(p),
                                        Encode<Rec601_Limited>(p), Encode<Rec709_Limited>(p)};
        });
    }
}

TEST(ColourArithmetic, WorkedDecodeValues) {
    const Worked cases[] = {
        // The encoded (200, 100, 50) of each matrix comes back near it.
        {{124, 86, 182}, {{{200, 100, 49}, {}, {}, {}}}},
        {{81, 90, 240}, {{{239, 14, 13}, {255, 36, 10}, {254, 0, 0}, {255, 24, 0}}}},
        {{255, 255, 255}, {{{255, 120, 255}, {255, 171, 255}, {255, 125, 255}, {255, 184, 255}}}},
        {{0, 0, 0}, {{{0, 136, 0}, {0, 84, 0}, {0, 136, 0}, {0, 77, 0}}}},
        {{16, 128, 128}, {{{16, 16, 16}, {16, 16, 16}, {0, 0, 0}, {0, 0, 0}}}},
        {{235, 128, 128}, {{{235, 235, 235}, {235, 235, 235}, {255, 255, 255}, {255, 255, 255}}}},
        {{128, 128, 128}, {{{128, 128, 128}, {128, 128, 128}, {130, 130, 130}, {130, 130, 130}}}},
        {{76, 85, 255}, {{{255, 0, 0}, {}, {}, {}}}},
        // R and B clamp.
        {{255, 0, 255}, {{{255, 208, 27}, {}, {}, {}}}},
    };
    for (const Worked& w : cases) {
        SCOPED_TRACE(testing::Message() << w.in[0] << "," << w.in[1] << "," << w.in[2]);
        EXPECT_EQ(Decode<Rec601_Full>(w.in), w.out[0]);
        // An all-zero Pixel in slot 1 means only the Rec601 full result is checked, so a real
        // expectation of black in that slot would be skipped too.
        if (w.out[1] == Pixel{}) continue;
        EXPECT_EQ(Decode<Rec709_Full>(w.in), w.out[1]);
        EXPECT_EQ(Decode<Rec601_Limited>(w.in), w.out[2]);
        EXPECT_EQ(Decode<Rec709_Limited>(w.in), w.out[3]);
    }
    // Each matrix's encoding of (200, 100, 50), decoded.
    EXPECT_EQ(Decode<Rec709_Full>({118, 92, 180}), (Pixel{200, 100, 51}));
    EXPECT_EQ(Decode<Rec601_Limited>({123, 91, 176}), (Pixel{201, 100, 50}));
    EXPECT_EQ(Decode<Rec709_Limited>({117, 96, 174}), (Pixel{200, 100, 50}));
    // Limited red loses one step on the round trip: (255, 0, 0) encodes to (81, 90, 240) and
    // decodes to (254, 0, 0).
    EXPECT_EQ(Decode<Rec601_Limited>(Encode<Rec601_Limited>({255, 0, 0})), (Pixel{254, 0, 0}));
    // (0, 0, 1) comes back as black, within the Rec601 full tolerance of 1.
    EXPECT_EQ(Decode<Rec601_Full>(Encode<Rec601_Full>({0, 0, 1})), (Pixel{0, 0, 0}));
}

TEST(ColourArithmetic, LumaOnlyDecodeIsGrey) {
    for (int y = 0; y < 256; ++y) {
        EXPECT_EQ(DecodeLuma<Rec601_Full>(y), y);
        EXPECT_EQ(DecodeLuma<Rec709_Full>(y), y);
        // The grey of Y with neutral chroma, for every Y.
        EXPECT_EQ(DecodeLuma<Rec601_Limited>(y), Decode<Rec601_Limited>({y, 128, 128})[0]);
        EXPECT_EQ(DecodeLuma<Rec709_Limited>(y), Decode<Rec709_Limited>({y, 128, 128})[0]);
    }
    // Limited luma stretches to full range: Y up to 16 gives 0, 128 gives 130, and 235 or more
    // gives 255.
    const int limited[][2] = {{0, 0},     {15, 0},    {16, 0},    {17, 1},
                              {128, 130}, {235, 255}, {236, 255}, {255, 255}};
    for (const auto& v : limited) {
        EXPECT_EQ(DecodeLuma<Rec601_Limited>(v[0]), v[1]) << "Y " << v[0];
        EXPECT_EQ(DecodeLuma<Rec709_Limited>(v[0]), v[1]) << "Y " << v[0];
    }
}

TEST(ColourArithmetic, RgbDecorrelationWrapsAndIsExact) {
    // Plane 0 is byte 2 minus byte 1 and plane 2 is byte 0 minus byte 1, modulo 256, with byte 1
    // kept. For example (0, 255, 10) gives 10 − 255 → 11 and 0 − 255 → 1.
    const uint8_t cases[][2][3] = {
        {{0, 255, 10}, {11, 255, 1}},
        {{0, 255, 0}, {1, 255, 1}},
        {{0, 1, 255}, {254, 1, 255}},
    };
    for (const auto& c : cases) {
        uint8_t planes[3], back[3];
        DecorrAlgoRGB::Decorrelate(c[0], planes);
        EXPECT_EQ(planes[0], c[1][0]);
        EXPECT_EQ(planes[1], c[1][1]);
        EXPECT_EQ(planes[2], c[1][2]);
        DecorrAlgoRGB::Undecorrelate(planes, back);
        EXPECT_TRUE(back[0] == c[0][0] && back[1] == c[0][1] && back[2] == c[0][2]);
    }
    // A step of 4093 samples inputs across the cube; the wrapped differences must invert exactly,
    // with no tolerance.
    for (int rgb = 0; rgb < (1 << 24); rgb += 4093) {
        const uint8_t c[3] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                              static_cast<uint8_t>(rgb)};
        uint8_t planes[3], back[3];
        DecorrAlgoRGB::Decorrelate(c, planes);
        DecorrAlgoRGB::Undecorrelate(planes, back);
        ASSERT_TRUE(back[0] == c[0] && back[1] == c[1] && back[2] == c[2]) << rgb;
    }
}

// Byte placement: components come from and go to the policy's bytes; a
// 4-byte pixel's alpha is plane 3 with four planes and 255 otherwise; a YUV
// pixel decoded from luma alone gets neutral chroma.
TEST(ColourArithmetic, PoliciesPlaceComponentsByOffset) {
    using Bgr = Decorr3<2u, 1u, 0u, DecorrAlgoRGBToYUV<Rec601_Full>>;
    using Rgb = Decorr3<0u, 1u, 2u, DecorrAlgoRGBToYUV<Rec601_Full>>;
    using V308 = Decorr3<1u, 2u, 0u, DecorrAlgoYUV>;
    using Argb = Decorr4<1u, 2u, 3u, 0u, DecorrAlgoRGB>;

    // The template's leading offsets are the bytes of components 0, 1 and 2. So Bgr reads R from
    // byte 2, and {0, 0, 255} encodes as red: (76, 85, 255).
    uint8_t planes[4] = {};
    const uint8_t bgrRed[3] = {0, 0, 255};
    Bgr::ToPlanes<3>(bgrRed, planes);
    EXPECT_TRUE(planes[0] == 76 && planes[1] == 85 && planes[2] == 255);
    const uint8_t rgbRed[3] = {255, 0, 0};
    // ToPlanes<1> writes only plane 0, the luma of red.
    Rgb::ToPlanes<1>(rgbRed, planes);
    EXPECT_EQ(planes[0], 76);

    const uint8_t yuv[3] = {81, 90, 240};
    uint8_t pixel[4] = {};
    // (81, 90, 240) decodes under Rec601 full to (239, 14, 13), which Bgr stores reversed at bytes
    // 2, 1 and 0.
    Bgr::FromPlanes<3>(yuv, pixel);
    EXPECT_TRUE(pixel[0] == 13 && pixel[1] == 14 && pixel[2] == 239);
    Rgb::FromPlanes<3>(yuv, pixel);
    EXPECT_TRUE(pixel[0] == 239 && pixel[1] == 14 && pixel[2] == 13);

    const uint8_t vyu[3] = {10, 20, 30};  // V, Y, U
    // V308 takes Y from byte 1, U from byte 2 and V from byte 0.
    V308::ToPlanes<3>(vyu, planes);
    EXPECT_TRUE(planes[0] == 20 && planes[1] == 30 && planes[2] == 10);
    // Decoding from one plane puts Y at its byte and 128 at both chroma bytes.
    V308::FromPlanes<1>(planes, pixel);
    EXPECT_TRUE(pixel[0] == 128 && pixel[1] == 20 && pixel[2] == 128);

    const uint8_t argb[4] = {7, 0, 255, 10};
    // Alpha at byte 0 passes through unchanged to plane 3; the colour bytes 1 to 3 decorrelate
    // like the case (0, 255, 10) above.
    Argb::ToPlanes<4>(argb, planes);
    EXPECT_TRUE(planes[0] == 11 && planes[1] == 255 && planes[2] == 1 && planes[3] == 7);
    Argb::FromPlanes<4>(planes, pixel);
    EXPECT_TRUE(pixel[0] == 7 && pixel[1] == 0 && pixel[2] == 255 && pixel[3] == 10);
    // With only three planes there is no alpha plane, so the alpha byte is set to 255.
    Argb::FromPlanes<3>(planes, pixel);
    EXPECT_EQ(pixel[0], 255);
}

}  // namespace
