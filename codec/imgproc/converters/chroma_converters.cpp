// The passes of the chroma converters: which kernel runs on which rows. The
// band is in rows of the picture (of one field for interlaced frames); the
// chroma rows follow from the subsampling, halvings truncating.
#include "imgproc/converters/chroma_converters.h"

#include <cstring>

#include "imgproc/kernels/chroma_kernels.h"

namespace {

// Only chroma planes 1 and 2 are converted; plane 0 is never touched here.
constexpr int kChromaPlanes[] = {1, 2};

// The rows r = first, first + 2, ... below first + count of a band: the rows
// that plain vertical halving keeps and vertical doubling copies.
int32_t EvenRowsOfBand(RowBand band) {
    // Every second row from band.first: a count of 5 gives 3 rows (first, first + 2 and first +
    // 4), and a count of 0 or less gives none.
    return band.count > 0 ? (band.count + 1) / 2 : 0;
}

void CopyRows(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t bytes,
              int32_t rows) {
    for (int32_t y = 0; y < rows; ++y) {
        // The offsets are formed in pointer width, so a pitch times a row index cannot overflow 32
        // bits; a doubled pitch passed in makes the copy skip every other row.
        std::memcpy(dst + static_cast<intptr_t>(y) * dstPitch,
                    src + static_cast<intptr_t>(y) * srcPitch, static_cast<size_t>(bytes));
    }
}

// Runs `kernel` on both chroma planes with the given pitch factors.
void RunOnChroma(chroma8::RowsKernel kernel, const PlaneRef src[4], const PlaneRef dst[4],
                 int32_t srcPitchFactor, int32_t dstPitchFactor, int32_t width, int32_t first,
                 int32_t rows) {
    // A pitch factor of 2 makes the kernel step over every second row, so rows it calls y are rows
    // 2y of the plane.
    for (int p : kChromaPlanes) {
        kernel(src[p].data, dst[p].data, srcPitchFactor * src[p].pitch,
               dstPitchFactor * dst[p].pitch, width, first, rows);
    }
}

}  // namespace

template <>
void ImgProcConverter8_444_to_422::PassRowUnit(int32_t, int32_t* unit) const {
    *unit = 1;
}

template <>
void ImgProcConverter8_444_to_422::Convert(const PlaneRef src[4], const PlaneRef dst[4],
                                           int32_t width, int32_t, RowBand band,
                                           int32_t pass) const {
    // These converters have a single pass, so any other pass does nothing.
    if (pass != 0) return;
    // The same rows go in and out, because only the columns are halved; the filter flag picks the
    // [1 2 1] taps or plain decimation.
    RunOnChroma(filter ? chroma8::DownHorizontalAvx2 : chroma8::DecimateHorizontalAvx2, src, dst, 1,
                1, width, band.first, band.count);
}

template <>
void ImgProcConverter8_422_to_444::PassRowUnit(int32_t, int32_t* unit) const {
    *unit = 1;
}

template <>
void ImgProcConverter8_422_to_444::Convert(const PlaneRef src[4], const PlaneRef dst[4],
                                           int32_t width, int32_t, RowBand band,
                                           int32_t pass) const {
    if (pass != 0) return;
    // width / 2 is the 4:2:2 chroma width, which truncates for odd widths (a width of 5 gives 2).
    RunOnChroma(chroma8::UpHorizontalAvx2, src, dst, 1, 1, width / 2, band.first, band.count);
}

// The filtered path reads the row above the band, so it needs the previous stage finished on every
// slice.
template <>
void ImgProcConverter8_444_to_420::PassRowUnit(int32_t, int32_t* unit) const {
    *unit = filter ? 0 : 1;
}

template <>
void ImgProcConverter8_444_to_420::Convert(const PlaneRef src[4], const PlaneRef dst[4],
                                           int32_t width, int32_t, RowBand band,
                                           int32_t pass) const {
    if (pass != 0) return;
    if (filter) {
        // The filtered kernel takes picture rows and does both halvings itself.
        RunOnChroma(chroma8::Down420FilterAvx2, src, dst, 1, 1, width, band.first, band.count);
    } else {
        // The even source rows, decimated: source row 2y is row y at twice
        // the pitch.
        RunOnChroma(chroma8::DecimateHorizontalAvx2, src, dst, 2, 1, width, band.first / 2,
                    band.count / 2);
    }
}

template <>
void ImgProcConverter8_420_to_444::PassRowUnit(int32_t pass, int32_t* unit) const {
    // Pass 1 reads even rows that other bands wrote in pass 0, hence unit 0 for it.
    if (pass == 0) *unit = 1;
    if (pass == 1) *unit = 0;
}

template <>
void ImgProcConverter8_420_to_444::Convert(const PlaneRef src[4], const PlaneRef dst[4],
                                           int32_t width, int32_t height, RowBand band,
                                           int32_t pass) const {
    // For example, a band with first 8 and count 8 covers chroma rows 4 to 7, which land in
    // destination rows 8, 10, 12 and 14.
    if (pass == 0) {
        // Each chroma row into destination row 2y: row y at twice the pitch.
        RunOnChroma(chroma8::UpHorizontalAvx2, src, dst, 1, 2, width / 2, band.first / 2,
                    band.count / 2);
    } else if (pass == 1) {
        for (int p : kChromaPlanes) {
            // The kernel works in place on the destination: height / 2 even rows are already
            // filled, and the odd rows between them are interpolated.
            chroma8::UpVerticalAvx2(dst[p].data, dst[p].pitch, width, height / 2, band.first / 2,
                                    band.count / 2);
        }
    }
}

template <>
void ImgProcConverter8_422_to_420::PassRowUnit(int32_t, int32_t* unit) const {
    *unit = filter ? 0 : 1;
}

template <>
void ImgProcConverter8_422_to_420::Convert(const PlaneRef src[4], const PlaneRef dst[4],
                                           int32_t width, int32_t, RowBand band,
                                           int32_t pass) const {
    if (pass != 0) return;
    if (filter) {
        // This is a vertical-only filter over the 4:2:2 chroma columns (width / 2).
        RunOnChroma(chroma8::DownVerticalAvx2, src, dst, 1, 1, width / 2, band.first, band.count);
        return;
    }
    // For example, a band with first 6 and count 5 copies source rows 6, 8 and 10 into destination
    // rows 3, 4 and 5.
    for (int p : kChromaPlanes) {
        CopyRows(src[p].Row(band.first), 2 * src[p].pitch, dst[p].Row(band.first / 2), dst[p].pitch,
                 width / 2, EvenRowsOfBand(band));
    }
}

template <>
void ImgProcConverter8_420_to_422::PassRowUnit(int32_t pass, int32_t* unit) const {
    if (pass == 0) *unit = 1;
    if (pass == 1) *unit = 0;
}

template <>
void ImgProcConverter8_420_to_422::Convert(const PlaneRef src[4], const PlaneRef dst[4],
                                           int32_t width, int32_t height, RowBand band,
                                           int32_t pass) const {
    if (pass == 0) {
        // For example, a band with first 4 and count 4 copies chroma rows 2 and 3 into destination
        // rows 4 and 6.
        for (int p : kChromaPlanes) {
            CopyRows(src[p].Row(band.first / 2), src[p].pitch, dst[p].Row(band.first),
                     2 * dst[p].pitch, width / 2, EvenRowsOfBand(band));
        }
    } else if (pass == 1) {
        for (int p : kChromaPlanes) {
            // This is the same in-place odd-row interpolation as for 4:4:4, but over the
            // half-width 4:2:2 chroma columns.
            chroma8::UpVerticalAvx2(dst[p].data, dst[p].pitch, width / 2, height / 2,
                                    band.first / 2, band.count / 2);
        }
    }
}
