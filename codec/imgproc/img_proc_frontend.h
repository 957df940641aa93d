// Front ends: the only code that knows a caller's pixel layout. A front end
// tells the engine how the caller's image planes are shaped and aligned, lays
// out the 8-bit work planes a back end codes, and moves pixels between image
// rows and work planes.
//
// Front ends are built once as value members of the engine and live as long as
// it. Apart from `flags`, they are immutable after construction: the row
// operations run on many worker threads at once, each on rows of its own.
#pragma once

#include <cstdint>

#include "engine/debug_log.h"
#include "engine/predict/img_proc_backend.h"
#include "engine/predict/plane_ref.h"

class ImgProcFrontend {
public:
    virtual ~ImgProcFrontend() = default;
    // The back-end pointers point into the object itself.
    ImgProcFrontend(const ImgProcFrontend&) = delete;
    ImgProcFrontend& operator=(const ImgProcFrontend&) = delete;

    // The geometry of the caller's image. "plane" is an image plane index
    // 0..3; every answer is at least 1 except NumImagePlanes' for no plane.

    // Planes of the caller's image in memory (1 for packed and greyscale
    // layouts, 3 for planar YUV).
    virtual int32_t NumImagePlanes() const = 0;
    // Unit to which a default row pitch is rounded up.
    virtual int32_t PitchGranularity(int32_t plane) const = 0;
    // Required alignment, in bytes, of the plane's data pointer.
    virtual int32_t PointerAlignment(int32_t plane) const = 0;
    // Required divisor of the plane's pitch; by default the pointer alignment.
    virtual int32_t PitchAlignment(int32_t plane) const { return PointerAlignment(plane); }
    // A row is made of groups of PixelsPerGroup pixels in BytesPerGroup bytes.
    virtual int32_t BytesPerGroup(int32_t plane) const = 0;
    virtual int32_t PixelsPerGroup(int32_t plane) const = 0;
    virtual int32_t PlaneWidth(int32_t plane, int32_t width) const = 0;
    virtual int32_t PlaneHeight(int32_t plane, int32_t height) const = 0;
    // Whether the image may be stored bottom-up.
    virtual bool SupportsFlip() const = 0;
    // Whether 16-bit samples limited to 0..32768 are supported.
    virtual bool SupportsMax32768() const { return false; }

    // Called once per frame on the calling thread, after the engine has
    // checked the image against the geometry above. Fills planes[i] for every
    // plane of activeBackend, either inside workBuffer (16-byte aligned,
    // WorkBufferBytes(width, height) long) or with one of the caller's own
    // planes. `planes` arrives zero-filled; a front end that cannot lay out
    // its planes for this image leaves it so (and may say why via DebugLog).
    // `flip`: the image is stored bottom-up.
    virtual void SetupPlanes(const PlaneRef image[4], int32_t width, int32_t height,
                             uint8_t* workBuffer, PlaneRef planes[4], bool flip,
                             bool compressing) const = 0;
    // Per slice, on worker threads: image and planes point at the slice's
    // first row; row r is at data + r * pitch on both sides (the engine has
    // already negated pitches for a flipped image). `rows` <= 0 does nothing.
    // Compression reads the image and writes the planes; decompression the
    // other way round.
    virtual void ConvertToPlanes(const PlaneRef image[4], int32_t width, int32_t rows,
                                 const PlaneRef planes[4]) const = 0;
    virtual void ConvertFromPlanes(const PlaneRef image[4], int32_t width, int32_t rows,
                                   const PlaneRef planes[4]) const = 0;

    // Bytes of one row of image plane `plane`: its whole pixel groups,
    // rounded up to a multiple of `unit`.
    int64_t ImageRowBytes(int32_t plane, int32_t width, int32_t unit = 1) const {
        const int64_t bytes =
            (static_cast<int64_t>(PlaneWidth(plane, width)) * BytesPerGroup(plane) +
             PixelsPerGroup(plane) - 1) /
            PixelsPerGroup(plane);
        return (bytes + unit - 1) / unit * unit;
    }

    // Planes this front end lays out inside the engine's work buffer; it may
    // lay out more planes than activeBackend codes, and 0 when its work
    // planes are the caller's own.
    virtual int32_t WorkBufferPlanes() const = 0;

    // Bytes of work buffer SetupPlanes may use for a frame of this size: every
    // laid-out plane with 128 samples of slack per row, and 8192 bytes at the
    // end, so that 16-sample vector kernels may run past a row's last sample
    // and the planes can be staggered for alignment.
    uint64_t WorkBufferBytes(int32_t width, int32_t height) const {
        return (static_cast<uint64_t>(width) + 128) * static_cast<uint64_t>(height) *
                   static_cast<uint64_t>(WorkBufferPlanes()) *
                   static_cast<uint64_t>(activeBackend->BytesPerSample()) +
               8192;
    }

    // The embedded back end whose planes this front end produces: the
    // engine takes the work planes' count and geometry from it, and a route
    // without a converter codes with it.
    const ImgProcBackend* const activeBackend;
    // The embedded back end of the caller's own layout; the engine's frame
    // checks require its subsampling to divide the frame size.
    const ImgProcBackend* const nativeBackend;
    // Bit 0: 16-bit samples limited to 0..32768 are in effect. Set by the
    // engine when a stream asks for it; never cleared. No other bit is used.
    uint32_t flags = 0;

protected:
    // The back ends are members of the derived object: only their addresses
    // are taken here.
    ImgProcFrontend(const ImgProcBackend& active, const ImgProcBackend& native)
        : activeBackend(&active), nativeBackend(&native) {}
};
