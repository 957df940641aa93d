// The engine's configuration setters and its queries about formats, routes
// and sizes. The queries read the maps and the route table and change
// nothing; every size is computed in 64 bits and refused when it does not fit
// the interface's int32 fields.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/format/stream_header.h"
#include "engine/tervolin_engine.h"
#include "imgproc/img_proc_frontend.h"

namespace {

constexpr int32_t kAny = 255;
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Every compressed frame has room for at least this much beside the raw
// planes: far more than the offset table, coder section and padding of any
// ordinary frame.
constexpr int64_t kFrameOverheadFloor = 262144;

}  // namespace

void Tervolin::FrameSizeUnits(const Route& route, bool interlaced, int32_t* unitX, int32_t* unitY) {
    const ImgProcBackend& native = *route.frontend->nativeBackend;
    *unitX = std::max(route.backend->SubsamplingX(), native.SubsamplingX());
    *unitY = std::max(route.backend->SubsamplingY(), native.SubsamplingY()) * (interlaced ? 2 : 1);
}

void Tervolin::SetEnable8BitRoutes(bool enable) {
    enable8BitRoutes = enable;
    RebuildRoutes(colorSpace, fullRange != 0);
}

void Tervolin::SetEnableHighBitDepthRoutes(bool enable) {
    enableHighBitDepthRoutes = enable;
    RebuildRoutes(colorSpace, fullRange != 0);
}

void Tervolin::SetThreadCount(int32_t n) {
    workers.SetThreadCount(n);
    // The per-thread profiling records follow at the next stream set-up.
}

void Tervolin::SetCompressConfig(int32_t interlace, int32_t space, bool full) {
    interlaced = interlace;
    colorSpace = space == 1 || space == 2 ? space : 2;
    fullRange = full ? 1 : 0;
    RebuildRoutes(colorSpace, full);
}

int32_t Tervolin::GetThreadCount() const {
    return workers.GetThreadCount();
}

bool Tervolin::FormatSupportsFlip(int32_t format, bool* noRoute) const {
    const Route* route = routes.Find({format, kAny});
    if (noRoute) *noRoute = route == nullptr;
    return route && route->frontend->SupportsFlip();
}

bool Tervolin::FormatSupportsMax32768(int32_t format, bool* noRoute) const {
    const Route* route = routes.Find({format, kAny});
    if (noRoute) *noRoute = route == nullptr;
    return route && route->frontend->SupportsMax32768();
}

int32_t Tervolin::DefaultCounterpartFormat(int32_t format) const {
    return counterpartFormats.Lookup(format);
}

int32_t Tervolin::NativeCompressedFormat(int32_t format) const {
    return nativeFormats.Lookup(format);
}

int32_t Tervolin::DefaultOutputFormat(const StreamHeader& header) const {
    return DefaultCounterpartFormat(header.compressedFormat);
}

bool Tervolin::CheckCompressRoute(int32_t source, int32_t target, int32_t width,
                                  int32_t height) const {
    const int32_t native = NativeCompressedFormat(source);
    if (native == 0) return false;
    uint32_t maskBit;
    if (native == kAny) {
        maskBit = ~0u;
    } else if (native >= 100 && native <= 132) {
        maskBit = 1u << ((native - 101 + 32) % 32);
    } else {
        return false;
    }
    if ((compressFormatMask & maskBit) == 0) return false;

    const Route* route = routes.Find({source, target});
    if (!route || route->direction != kRouteCompress) return false;
    if (width < 4 || height < 4) return false;
    int32_t unitX, unitY;
    FrameSizeUnits(*route, interlaced != 0, &unitX, &unitY);
    if (width % unitX != 0 || height % unitY != 0) return false;

    return RouteSizesFit(*route, width, height);
}

bool Tervolin::RouteSizesFit(const Route& route, int32_t width, int32_t height) {
    const ImgProcFrontend& frontend = *route.frontend;
    for (int32_t i = 0; i < frontend.NumImagePlanes(); ++i) {
        const int64_t rowBytes = frontend.ImageRowBytes(i, width, frontend.PitchGranularity(i));
        const int64_t rows = frontend.PlaneHeight(i, height);
        // Divided, not multiplied: a hostile header's sizes overflow 64 bits.
        if (rows > 0 && rowBytes > kInt32Max / rows) return false;
    }
    const ImgProcBackend& backend = *route.backend;
    for (int32_t p = 0; p < backend.NumPlanes(); ++p) {
        if (static_cast<int64_t>(backend.PlaneWidth(p, width)) * backend.PlaneHeight(p, height) *
                backend.BytesPerSample() >
            kInt32Max) {
            return false;
        }
    }
    return frontend.WorkBufferBytes(width, height) <= static_cast<uint64_t>(kInt32Max);
}

int32_t Tervolin::MaxFrameSize(int32_t source, int32_t width, int32_t height,
                               int32_t target) const {
    const Route* route = routes.Find({source, target});
    if (!route || route->direction != kRouteCompress || width < 0 || height < 0) return 0;
    const ImgProcBackend& backend = *route->backend;
    const int64_t planes = backend.NumPlanes();

    // Beside the blocks' payloads, each no larger than the block stored raw:
    // the header, the offset table's first word, the coder count, the
    // padding, per block an offset, a coder index and two prefix bytes, and
    // per coder a code-length table of at most one byte per symbol.
    const int64_t slices = sliceHeight > 0 ? (height + sliceHeight - 1) / sliceHeight : 0;
    const int64_t blocks = planes * slices;
    const int64_t symbols = int64_t{1} << backend.BitsPerSample();
    const int64_t overhead = stream_header::kSize + 4 + 1 + 16 + 7 * blocks + symbols * planes;
    int64_t size = std::max(kFrameOverheadFloor, overhead);
    for (int32_t p = 0; p < planes; ++p) {
        size += (static_cast<int64_t>(backend.PlaneWidth(p, width)) *
                     backend.PlaneHeight(p, height) * backend.BitsPerSample() +
                 7) /
                8;
    }
    size = (size + 3) / 4 * 4;
    return size > kInt32Max ? 0 : static_cast<int32_t>(size);
}

bool Tervolin::InitPlanes(PlaneInfo out[4], uint8_t* base, int32_t format, int32_t width,
                          int32_t height, int32_t* total) const {
    const Route* route = routes.Find({format, kAny});
    if (!route || route->direction != kRouteCompress || width < 1 || height < 1) return false;
    const ImgProcFrontend& frontend = *route->frontend;
    PlaneInfo planes[4] = {};
    int64_t offset = 0;
    for (int32_t i = 0; i < frontend.NumImagePlanes(); ++i) {
        const int64_t pitch = frontend.ImageRowBytes(i, width, frontend.PitchGranularity(i));
        const int64_t size = pitch * frontend.PlaneHeight(i, height);
        if (pitch > kInt32Max || size > kInt32Max || offset + size > kInt32Max) return false;
        planes[i].data = base ? base + offset : nullptr;
        planes[i].pitch = static_cast<int32_t>(pitch);
        planes[i].size = static_cast<int32_t>(size);
        offset += size;
    }
    std::copy(planes, planes + 4, out);
    if (total) *total = static_cast<int32_t>(offset);
    return true;
}
