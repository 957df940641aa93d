// Chroma converters: resample, drop or fill the chroma planes between a front
// end's work planes and the planes of a compressed format whose sampling
// differs (4:4:4, 4:2:2, 4:2:0, greyscale).
//
// Converters are built once as value members of the engine. Apart from
// `filter`, which the engine sets before each frame, they are immutable:
// Convert runs on many worker threads at once, each on a band of its own.
#pragma once

#include <cstdint>

#include "engine/predict/img_proc_backend.h"
#include "engine/predict/plane_ref.h"

// Rows of a frame (or of one field of an interlaced frame) that one Convert
// call works on, in rows of plane 0.
struct RowBand {
    int32_t first;
    int32_t count;
};

class ImgProcConverter {
public:
    virtual ~ImgProcConverter() = default;
    // The back-end pointers point into the object itself.
    ImgProcConverter(const ImgProcConverter&) = delete;
    ImgProcConverter& operator=(const ImgProcConverter&) = delete;

    // Which of planes 0..3 Convert writes. The engine gives each such plane
    // memory of its own; every other plane is the front end's work plane of
    // the same index, shared by both sides.
    virtual void ConvertedPlanes(bool out[4]) const {
        for (int plane = 0; plane < 4; ++plane)
            out[plane] = convertedPlanes[plane];
    }
    // Conversion passes per frame; pass p of a slice may start only after
    // pass p - 1 of the slices it reads is done.
    virtual int32_t NumPasses() const { return passCount; }
    // Rows of plane 0 that one job of `pass` needs from the stage before it,
    // or 0 when the pass needs that stage complete for the whole frame. The
    // engine sets *unit to 0 before the call; a converter may leave it.
    virtual void PassRowUnit(int32_t pass, int32_t* unit) const = 0;
    // Converts the rows of `band` for `pass`, reading src and writing the
    // converted planes of dst. width and height are the frame's (the field's
    // for interlaced frames, whose planes then come with doubled pitches).
    virtual void Convert(const PlaneRef src[4], const PlaneRef dst[4], int32_t width,
                         int32_t height, RowBand band, int32_t pass) const = 0;

    // Sampling of the planes Convert reads, and of the planes it writes.
    const ImgProcBackend* const sourceBackend;
    const ImgProcBackend* const destinationBackend;
    // true: filtered resampling; false: plain copy, duplication or
    // decimation. The engine copies its chroma-filter setting in before each
    // frame.
    bool filter = true;
    const bool convertedPlanes[4];
    const int32_t passCount;

protected:
    // The back ends are members of the derived object: only their addresses
    // are taken here.
    ImgProcConverter(const ImgProcBackend& source, const ImgProcBackend& destination,
                     const bool (&converted)[4], int32_t passes)
        : sourceBackend(&source),
          destinationBackend(&destination),
          convertedPlanes{converted[0], converted[1], converted[2], converted[3]},
          passCount(passes) {}
};
