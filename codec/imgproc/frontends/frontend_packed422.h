// Front ends of packed 4:2:2 frames (YUY2: Y0 U Y1 V, UYVY: U Y0 V Y1): one
// image plane of four-byte pixel pairs, split into a Y plane and U and V
// planes of half the width, or, in the luma-only classes, into the Y plane
// alone (chroma is written back as 128). Frames are never flipped.
#pragma once

#include <cstdint>

#include "imgproc/img_proc_frontend.h"

namespace packed422 {

// One row of 2 * width packed bytes as the row driver cuts it: a head up to
// the packed row's first 64-byte boundary (whole pairs, since rows start on
// 4-byte boundaries), whole 64-byte groups for the kernel, and a tail. A row
// too short for one group is all head.
struct RowParts {
    int32_t head, body, tail;
};
RowParts SplitRow(const uint8_t* packedRow, int32_t width);

}  // namespace packed422

template <bool isUYVY, bool lumaOnly>
class TImgProcFrontend_YUY2_UYVY final : public ImgProcFrontend {
public:
    TImgProcFrontend_YUY2_UYVY()
        : ImgProcFrontend(lumaOnly ? static_cast<const ImgProcBackend&>(luma_) : native_, native_) {
    }

    int32_t NumImagePlanes() const override { return 1; }
    int32_t PitchGranularity(int32_t) const override { return 4; }
    int32_t PointerAlignment(int32_t) const override { return 4; }
    int32_t BytesPerGroup(int32_t) const override { return 4; }
    int32_t PixelsPerGroup(int32_t) const override { return 2; }
    int32_t PlaneWidth(int32_t, int32_t width) const override { return width; }
    int32_t PlaneHeight(int32_t, int32_t height) const override { return height; }
    bool SupportsFlip() const override { return false; }

    // Lays out Y, U and V (also for the luma-only classes) so that wherever
    // an image row reaches a 64-byte boundary, its Y row is at a 32-byte and
    // its U and V rows at 16-byte boundaries: with D the image pitch less
    // whole 64-byte steps down to below 2 * width + 64, the pitches are D / 2
    // and D / 4, and each plane starts at a 1024-byte boundary less the
    // image's alignment phase, staggered by 256 bytes per plane index. Reads
    // image entry 0 only; the flags are ignored.
    void SetupPlanes(const PlaneRef image[4], int32_t width, int32_t height, uint8_t* workBuffer,
                     PlaneRef planes[4], bool flip, bool compressing) const override;
    void ConvertToPlanes(const PlaneRef image[4], int32_t width, int32_t rows,
                         const PlaneRef planes[4]) const override;
    // Ends with a store fence: the kernels write the frame with streaming
    // stores.
    void ConvertFromPlanes(const PlaneRef image[4], int32_t width, int32_t rows,
                           const PlaneRef planes[4]) const override;
    int32_t WorkBufferPlanes() const override { return 3; }

private:
    Backend8_422 native_;
    Backend8_400 luma_;
};

using ImgProcFrontend_YUY2 = TImgProcFrontend_YUY2_UYVY<false, false>;
using ImgProcFrontend_UYVY = TImgProcFrontend_YUY2_UYVY<true, false>;
using ImgProcFrontend_YUY2_Luma = TImgProcFrontend_YUY2_UYVY<false, true>;
using ImgProcFrontend_UYVY_Luma = TImgProcFrontend_YUY2_UYVY<true, true>;

extern template class TImgProcFrontend_YUY2_UYVY<false, false>;
extern template class TImgProcFrontend_YUY2_UYVY<true, false>;
extern template class TImgProcFrontend_YUY2_UYVY<false, true>;
extern template class TImgProcFrontend_YUY2_UYVY<true, true>;
