// Front ends of planar 8-bit frames: greyscale (Y8), 4:2:0 (I420, YV12) and
// 4:4:4 (I444, YV24). The caller's planes are the work planes: nothing is
// copied, the back end predicts from and reconstructs into the caller's
// memory. A planar front end only describes the planes and their order.
#pragma once

#include <cstdint>

#include "imgproc/img_proc_frontend.h"

// The caller's image planes have exactly the shape of the embedded back end's
// planes, in the order Y, U, V, or Y, V, U for the "YV" layouts, whose chroma
// entries are exchanged so that the work planes are always Y, U, V.
class ImgProcFrontend_PlanarCommon : public ImgProcFrontend {
public:
    int32_t NumImagePlanes() const override { return nativeBackend->NumPlanes(); }
    int32_t PitchGranularity(int32_t) const override { return 1; }
    int32_t PointerAlignment(int32_t) const override { return 1; }
    int32_t BytesPerGroup(int32_t) const override { return 1; }
    int32_t PixelsPerGroup(int32_t) const override { return 1; }
    // Plane 0 has the frame's size; any other index the chroma size.
    int32_t PlaneWidth(int32_t plane, int32_t width) const override {
        return nativeBackend->PlaneWidth(plane, width);
    }
    int32_t PlaneHeight(int32_t plane, int32_t height) const override {
        return nativeBackend->PlaneHeight(plane, height);
    }
    bool SupportsFlip() const override { return false; }

    // Hands the caller's four entries on as the work planes (the fourth
    // unchanged, null or not); ignores the buffer, the sizes and both flags.
    void SetupPlanes(const PlaneRef image[4], int32_t width, int32_t height, uint8_t* workBuffer,
                     PlaneRef planes[4], bool flip, bool compressing) const override;
    // Nothing to move: the back end works on the caller's planes.
    void ConvertToPlanes(const PlaneRef[4], int32_t, int32_t, const PlaneRef[4]) const override {}
    void ConvertFromPlanes(const PlaneRef[4], int32_t, int32_t, const PlaneRef[4]) const override {}
    int32_t WorkBufferPlanes() const override { return 0; }

protected:
    enum class ChromaOrder { kUV, kVU };
    ImgProcFrontend_PlanarCommon(const ImgProcBackend& layout, ChromaOrder order)
        : ImgProcFrontend(layout, layout), chromaOrder_(order) {}

private:
    const ChromaOrder chromaOrder_;
};

// Greyscale: one plane.
class ImgProcFrontend_Y8 final : public ImgProcFrontend_PlanarCommon {
public:
    ImgProcFrontend_Y8() : ImgProcFrontend_PlanarCommon(backend_, ChromaOrder::kUV) {}

private:
    Backend8_400 backend_;
};

// 4:2:0, planes Y, U, V; chroma planes of half the width and height (rounded
// toward zero).
class ImgProcFrontend_I420 : public ImgProcFrontend_PlanarCommon {
public:
    ImgProcFrontend_I420() : ImgProcFrontend_I420(ChromaOrder::kUV) {}

protected:
    explicit ImgProcFrontend_I420(ChromaOrder order)
        : ImgProcFrontend_PlanarCommon(backend_, order) {}

private:
    Backend8_420 backend_;
};

// 4:2:0, planes Y, V, U.
class ImgProcFrontend_YV12 final : public ImgProcFrontend_I420 {
public:
    ImgProcFrontend_YV12() : ImgProcFrontend_I420(ChromaOrder::kVU) {}
};

// 4:4:4, planes Y, U, V.
class ImgProcFrontend_I444 : public ImgProcFrontend_PlanarCommon {
public:
    ImgProcFrontend_I444() : ImgProcFrontend_I444(ChromaOrder::kUV) {}

protected:
    explicit ImgProcFrontend_I444(ChromaOrder order)
        : ImgProcFrontend_PlanarCommon(backend_, order) {}

private:
    Backend8_444 backend_;
};

// 4:4:4, planes Y, V, U.
class ImgProcFrontend_YV24 final : public ImgProcFrontend_I444 {
public:
    ImgProcFrontend_YV24() : ImgProcFrontend_I444(ChromaOrder::kVU) {}
};
