// Converters between greyscale and three planes. Plane 0 is shared with the
// front end's work planes either way, so dropping chroma costs nothing and
// adding it only fills the chroma planes with constant bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "imgproc/img_proc_converter.h"

// Decompression from greyscale into three planes whose chroma planes (P - 1
// of them, subsampled XS by YS) are filled with two constant bytes; one pass
// that needs no other band's rows.
template <typename Sample, int Bits, int P, int XS, int YS>
class TImgProcConverter_400_to_4xx final : public ImgProcConverter {
    static_assert(sizeof(Sample) == 1 && P == 3, "fills two chroma planes of bytes");

public:
    // The fill bytes of planes 1 and 2; 128 is neutral chroma.
    explicit TImgProcConverter_400_to_4xx(uint8_t fill1 = 128, uint8_t fill2 = 128)
        : ImgProcConverter(source_, destination_, kWritesChroma, 1), fill{fill1, fill2} {}

    void PassRowUnit(int32_t, int32_t* unit) const override { *unit = 1; }

    // Fills the chroma rows of the band, band.first / YS up to, not including,
    // (band.first + band.count) / YS, with width / XS bytes each. Reads no
    // source plane and ignores the height and the pass.
    void Convert(const PlaneRef[4], const PlaneRef dst[4], int32_t width, int32_t, RowBand band,
                 int32_t) const override {
        const int32_t bytes = width / XS;
        if (bytes <= 0) return;
        for (int32_t y = band.first / YS; y < (band.first + band.count) / YS; ++y) {
            std::memset(dst[1].Row(y), fill[0], static_cast<size_t>(bytes));
            std::memset(dst[2].Row(y), fill[1], static_cast<size_t>(bytes));
        }
    }

    const uint8_t fill[2];

private:
    static constexpr bool kWritesChroma[4] = {false, true, true, false};
    TImgProcBackend<Sample, Bits, 1, 1, 1> source_;
    TImgProcBackend<Sample, Bits, P, XS, YS> destination_;
};

// Compression from three planes to greyscale: plane 0 is the front end's own,
// so there is nothing to convert and no pass.
template <typename Sample, int Bits, int P, int XS, int YS>
class TImgProcConverter_4xx_to_400 final : public ImgProcConverter {
public:
    TImgProcConverter_4xx_to_400() : ImgProcConverter(source_, destination_, kNoPlanes, 0) {}

    void PassRowUnit(int32_t, int32_t* unit) const override { *unit = 1; }
    void Convert(const PlaneRef[4], const PlaneRef[4], int32_t, int32_t, RowBand,
                 int32_t) const override {}

private:
    static constexpr bool kNoPlanes[4] = {false, false, false, false};
    TImgProcBackend<Sample, Bits, P, XS, YS> source_;
    TImgProcBackend<Sample, Bits, 1, 1, 1> destination_;
};

using ImgProcConverter8_400_to_444 = TImgProcConverter_400_to_4xx<unsigned char, 8, 3, 1, 1>;
using ImgProcConverter8_400_to_420 = TImgProcConverter_400_to_4xx<unsigned char, 8, 3, 2, 2>;
using ImgProcConverter8_444_to_400 = TImgProcConverter_4xx_to_400<unsigned char, 8, 3, 1, 1>;
using ImgProcConverter8_420_to_400 = TImgProcConverter_4xx_to_400<unsigned char, 8, 3, 2, 2>;
