// The block operations shared by every 8-bit plane layout.
#include "engine/predict/img_proc_backend.h"

#include "engine/predict/predict.h"

// Every operation of the 8-bit base forwards straight to its AVX2 kernel, so each layout built on
// it takes the same path whatever its plane count or subsampling.
PredictScores TImgProcBackendBase<unsigned char, 8>::CalcPredictScores(PlaneRef plane,
                                                                       int32_t width,
                                                                       int32_t rows) const {
    return backend8::CalcPredictScoresAvx2(plane, width, rows);
}

void TImgProcBackendBase<unsigned char, 8>::Predict(PlaneRef source, PlaneRef residuals,
                                                    int32_t width, int32_t rows,
                                                    int32_t predictor) const {
    backend8::PredictAvx2(source, residuals, width, rows, predictor);
}

void TImgProcBackendBase<unsigned char, 8>::PredictInPlace(PlaneRef plane, int32_t width,
                                                           int32_t rows, int32_t predictor) const {
    // Passes one plane as both source and residuals, relying on PredictAvx2 accepting rows that
    // alias.
    backend8::PredictAvx2(plane, plane, width, rows, predictor);
}

void TImgProcBackendBase<unsigned char, 8>::Unpredict(PlaneRef plane, int32_t width, int32_t rows,
                                                      int32_t predictor) const {
    // Reconstruction works in place: the residuals are overwritten row by row with the samples.
    backend8::UnpredictAvx2(plane, width, rows, predictor);
}

void TImgProcBackendBase<unsigned char, 8>::UnpredictPair(PlaneRef first, PlaneRef second,
                                                          int32_t width, int32_t rows,
                                                          int32_t predictor) const {
    // Both blocks share width, rows and predictor, so one kernel call covers them.
    backend8::UnpredictPairAvx2(first, second, width, rows, predictor);
}
