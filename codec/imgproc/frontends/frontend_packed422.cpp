// The packed 4:2:2 row driver and plane layout.
#include "imgproc/frontends/frontend_packed422.h"

#include <immintrin.h>

#include <algorithm>

#include "imgproc/kernels/packed422_kernels.h"

namespace packed422 {

RowParts SplitRow(const uint8_t* packedRow, int32_t width) {
    const int32_t bytes = 2 * width;
    const auto phase = static_cast<int32_t>(reinterpret_cast<uintptr_t>(packedRow) % kGroupBytes);
    int32_t head = std::min((kGroupBytes - phase) % kGroupBytes, bytes);
    const int32_t body = (bytes - head) / kGroupBytes * kGroupBytes;
    if (body == 0) head = bytes;
    return {head, body, bytes - head - body};
}

}  // namespace packed422

namespace {

// `plane` advanced by `bytes`, or null for a plane the class does not use.
template <typename Byte>
Byte* Advance(Byte* plane, int32_t bytes) {
    return plane ? plane + bytes : nullptr;
}

// For every row: the scalar rule over the head's pairs, the kernel over the
// body, the scalar rule over the tail's pairs. `pairs(packed, count, y, u, v)`
// and `kernel(packed, bytes, y, u, v)` get the row's pointers advanced to
// their part.
template <typename Pairs, typename Kernel>
void WalkRows(const PlaneRef image[4], int32_t width, int32_t rows, const PlaneRef planes[4],
              Pairs pairs, Kernel kernel) {
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* packed = image[0].Row(r);
        uint8_t* y = planes[0].Row(r);
        uint8_t* u = planes[1].data ? planes[1].Row(r) : nullptr;
        uint8_t* v = planes[2].data ? planes[2].Row(r) : nullptr;
        const packed422::RowParts parts = packed422::SplitRow(packed, width);
        const auto at = [&](int32_t offset, auto convert, int32_t count) {
            convert(packed + offset, count, y + offset / 2, Advance(u, offset / 4),
                    Advance(v, offset / 4));
        };
        at(0, pairs, parts.head / 4);
        at(parts.head, kernel, parts.body);
        at(parts.head + parts.body, pairs, parts.tail / 4);
    }
}

uint8_t* RoundUp1024(uint8_t* p) {
    return p + ((1024 - reinterpret_cast<uintptr_t>(p) % 1024) % 1024);
}

}  // namespace

template <bool isUYVY, bool lumaOnly>
void TImgProcFrontend_YUY2_UYVY<isUYVY, lumaOnly>::SetupPlanes(const PlaneRef image[4],
                                                               int32_t width, int32_t height,
                                                               uint8_t* workBuffer,
                                                               PlaneRef planes[4], bool /*flip*/,
                                                               bool /*compressing*/) const {
    const int32_t pitch = image[0].pitch;
    const int32_t d = pitch - 64 * ((pitch - 2 * width) / 64);
    const auto phase =
        static_cast<int32_t>((64 - reinterpret_cast<uintptr_t>(image[0].data) % 64) % 64);
    const int32_t lumaPhase = phase / 2, chromaPhase = phase / 4;
    // The start of a plane `shift` bytes before the first 1024-byte boundary
    // at or after `cursor + shift`, plus the plane's stagger.
    const auto place = [](uint8_t* cursor, int32_t shift, int32_t stagger) {
        return RoundUp1024(cursor + shift) - shift + stagger;
    };
    planes[0] = PlaneRef{place(workBuffer, lumaPhase, 0), d / 2};
    planes[1] = PlaneRef{place(planes[0].data + int64_t{d / 2} * height, chromaPhase, 256), d / 4};
    planes[2] = PlaneRef{place(planes[1].data + int64_t{d / 4} * height, chromaPhase, 512), d / 4};
    planes[3] = PlaneRef{};
}

template <bool isUYVY, bool lumaOnly>
void TImgProcFrontend_YUY2_UYVY<isUYVY, lumaOnly>::ConvertToPlanes(const PlaneRef image[4],
                                                                   int32_t width, int32_t rows,
                                                                   const PlaneRef planes[4]) const {
    WalkRows(image, width, rows, planes, packed422::SplitPairs<isUYVY, lumaOnly>,
             packed422::Yuy2ToPlanesAvx2<isUYVY, lumaOnly>);
}

template <bool isUYVY, bool lumaOnly>
void TImgProcFrontend_YUY2_UYVY<isUYVY, lumaOnly>::ConvertFromPlanes(
    const PlaneRef image[4], int32_t width, int32_t rows, const PlaneRef planes[4]) const {
    WalkRows(image, width, rows, planes, packed422::JoinPairs<isUYVY, lumaOnly>,
             packed422::PlanesToYuy2Avx2<isUYVY, lumaOnly>);
    _mm_sfence();
}

template class TImgProcFrontend_YUY2_UYVY<false, false>;
template class TImgProcFrontend_YUY2_UYVY<true, false>;
template class TImgProcFrontend_YUY2_UYVY<false, true>;
template class TImgProcFrontend_YUY2_UYVY<true, true>;
