// Back ends: the compressed side of a frame. A back end says how many sample
// planes a layout has, how large each is and how it is subsampled, and does
// the per-plane work that does not depend on the pixel format: predictor
// scores, prediction of residuals and reconstruction of samples.
//
// Back ends are stateless and immutable: any number of threads may call any
// operation at once, provided their blocks share no row.
#pragma once

#include <cstdint>

#include "engine/predict/plane_ref.h"

// Predictor ids as stored per block in a compressed frame. Prediction and
// reconstruction treat every value other than left and gradient as median.
enum Predictor : int32_t { kPredictLeft = 1, kPredictGradient = 2, kPredictMedian = 3 };

// Scores of the three predictors over one block; higher is better.
struct PredictScores {
    int32_t left = 0;
    int32_t gradient = 0;
    int32_t median = 0;
};

class ImgProcBackend {
public:
    virtual ~ImgProcBackend() = default;

    virtual int32_t NumPlanes() const = 0;
    // Size of plane `plane` for a frame of the given width or height. Plane 0
    // has the frame's size; every other index (unbounded) is subsampled.
    virtual int32_t PlaneWidth(int32_t plane, int32_t width) const = 0;
    virtual int32_t PlaneHeight(int32_t plane, int32_t height) const = 0;
    virtual int32_t SubsamplingX() const = 0;
    virtual int32_t SubsamplingY() const = 0;
    virtual int32_t BytesPerSample() const = 0;
    virtual int32_t BitsPerSample() const = 0;

    // The block operations take one block of one plane: `rows` rows (>= 1) of
    // `width` samples (>= 1), row y at plane.data + y * plane.pitch (pitch
    // >= width; doubled by the caller for the fields of interlaced frames).
    // Bytes of a row beyond `width` are never written.

    // Scores of left, gradient and median prediction over the 16-aligned runs
    // of rows 1 .. rows - 1. Reads the block only.
    virtual PredictScores CalcPredictScores(PlaneRef plane, int32_t width, int32_t rows) const = 0;
    // Writes the residuals of `source` into `residuals`, whose rows have the
    // same address offset modulo 16 as the source rows. Does not read
    // `residuals`.
    virtual void Predict(PlaneRef source, PlaneRef residuals, int32_t width, int32_t rows,
                         int32_t predictor) const = 0;
    // Replaces the samples of the block by their residuals.
    virtual void PredictInPlace(PlaneRef plane, int32_t width, int32_t rows,
                                int32_t predictor) const = 0;
    // Replaces residuals by the samples they were predicted from.
    virtual void Unpredict(PlaneRef plane, int32_t width, int32_t rows,
                           int32_t predictor) const = 0;
    // The same for two blocks of one size and predictor whose rows do not
    // overlap (two planes of a slice, or the two fields of a block), faster
    // than one after the other.
    virtual void UnpredictPair(PlaneRef first, PlaneRef second, int32_t width, int32_t rows,
                               int32_t predictor) const = 0;
};

template <typename Sample, int Bits>
class TImgProcBackendBase;

// The operations shared by every 8-bit plane layout. Their definitions (a
// scalar reference and the AVX2 kernels) live beside this header.
template <>
class TImgProcBackendBase<unsigned char, 8> : public ImgProcBackend {
public:
    int32_t BytesPerSample() const override { return 1; }
    int32_t BitsPerSample() const override { return 8; }
    PredictScores CalcPredictScores(PlaneRef plane, int32_t width, int32_t rows) const override;
    void Predict(PlaneRef source, PlaneRef residuals, int32_t width, int32_t rows,
                 int32_t predictor) const override;
    void PredictInPlace(PlaneRef plane, int32_t width, int32_t rows,
                        int32_t predictor) const override;
    void Unpredict(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor) const override;
    void UnpredictPair(PlaneRef first, PlaneRef second, int32_t width, int32_t rows,
                       int32_t predictor) const override;
};

// A plane layout: P planes, planes after the first subsampled by XS
// horizontally and YS vertically (truncating division).
template <typename Sample, int Bits, int P, int XS, int YS>
class TImgProcBackend final : public TImgProcBackendBase<Sample, Bits> {
public:
    int32_t NumPlanes() const override { return P; }
    int32_t PlaneWidth(int32_t plane, int32_t width) const override {
        return plane == 0 ? width : width / XS;
    }
    int32_t PlaneHeight(int32_t plane, int32_t height) const override {
        return plane == 0 ? height : height / YS;
    }
    int32_t SubsamplingX() const override { return XS; }
    int32_t SubsamplingY() const override { return YS; }
};

// The five layouts of the compressed formats.
using Backend8_400 = TImgProcBackend<unsigned char, 8, 1, 1, 1>;   // COMP_YUV400
using Backend8_444 = TImgProcBackend<unsigned char, 8, 3, 1, 1>;   // COMP_RGB, COMP_YUV444
using Backend8_422 = TImgProcBackend<unsigned char, 8, 3, 2, 1>;   // COMP_YUV422
using Backend8_420 = TImgProcBackend<unsigned char, 8, 3, 2, 2>;   // COMP_YUV420
using Backend8_4444 = TImgProcBackend<unsigned char, 8, 4, 1, 1>;  // COMP_RGBA, COMP_YUV444A
