// Layout rules of the engine's own plane buffers, shared by the stream set-up
// (which sizes the buffers once) and the frame calls (which lay the planes
// out in them).
#pragma once

#include <cstdint>

#include "engine/predict/img_proc_backend.h"

namespace work_planes {

// Slack after the converter's planes: room to start each plane on a 1024-byte
// boundary staggered by 256 bytes per plane index.
constexpr uint64_t kConverterSlack = 8192;
// Slack after the residual planes: room for each plane's 16-byte phase.
constexpr uint64_t kResidualSlack = 1024;

inline uint64_t RowBytes(const ImgProcBackend& backend, int32_t plane, int32_t width) {
    return static_cast<uint64_t>(backend.PlaneWidth(plane, width)) *
           static_cast<uint64_t>(backend.BytesPerSample());
}

// A converter plane's pitch: its row rounded up to 16 bytes.
inline uint64_t ConverterPitch(const ImgProcBackend& backend, int32_t plane, int32_t width) {
    return (RowBytes(backend, plane, width) + 15) / 16 * 16;
}

// Bytes of the converter's buffer for every plane of `backend`.
inline uint64_t ConverterBufferBytes(const ImgProcBackend& backend, int32_t width, int32_t height) {
    uint64_t bytes = kConverterSlack;
    for (int32_t plane = 0; plane < backend.NumPlanes(); ++plane) {
        bytes += ConverterPitch(backend, plane, width) *
                 static_cast<uint64_t>(backend.PlaneHeight(plane, height));
    }
    return bytes;
}

// The pitch of a residual plane for a source plane in the caller's memory: the
// narrowest that holds a row and keeps every residual row at the 16-byte
// phase of its source row (the prediction kernels require it). It does not
// depend on how much wider the caller's rows are.
inline int32_t ResidualPitch(int32_t rowBytes, int32_t sourcePitch) {
    return rowBytes + ((sourcePitch - rowBytes) % 16 + 16) % 16;
}

// The most a residual plane of `rows` rows can take, its phase included.
inline uint64_t ResidualPlaneBound(uint64_t rowBytes, int32_t rows) {
    return (rowBytes + 15) * static_cast<uint64_t>(rows) + 16;
}

}  // namespace work_planes
