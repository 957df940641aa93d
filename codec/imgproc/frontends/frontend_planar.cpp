/*
 * Passes the caller's planes straight through as work planes, exchanging the two chroma entries
 * for the V-before-U order.
 */
#include "imgproc/frontends/frontend_planar.h"

void ImgProcFrontend_PlanarCommon::SetupPlanes(const PlaneRef image[4], int32_t /*width*/,
                                               int32_t /*height*/, uint8_t* /*workBuffer*/,
                                               PlaneRef planes[4], bool /*flip*/,
                                               bool /*compressing*/) const {
    for (int plane = 0; plane < 4; ++plane)
        planes[plane] = image[plane];
    // Runs after the copy and overrides only entries 1 and 2.
    if (chromaOrder_ == ChromaOrder::kVU) {
        planes[1] = image[2];
        planes[2] = image[1];
    }
}
