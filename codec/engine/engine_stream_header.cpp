// Writing a compression stream's header from the engine's configuration, and
// deciding whether a stream's header can be decompressed by this engine.
#include <cstring>

#include "engine/format_family.h"
#include "engine/format/stream_header.h"
#include "engine/tervolin_engine.h"

namespace {

constexpr int32_t kAny = 255;
constexpr int64_t kBlocksAlwaysAllowed = 1024;

}  // namespace

bool Tervolin::WriteStreamHeader(uint8_t* destination, int32_t pixelFormat, int32_t width,
                                 int32_t height, int32_t compressedFormat) {
    StreamHeader header{};
    std::memcpy(header.magic, stream_header::kMagic, 4);
    header.length = stream_header::kSize;
    header.version = stream_header::kVersion;
    std::memcpy(destination, &header, sizeof header);

    const int32_t target =
        compressedFormat == kAny ? DefaultCounterpartFormat(pixelFormat) : compressedFormat;
    const Route* route = routes.Find({pixelFormat, target});
    if (!route || route->direction != kRouteCompress) return false;

    header.compressedFormat = static_cast<uint8_t>(target);
    header.maxCodeLength =
        static_cast<uint8_t>(maxCodeLengths.Lookup(route->backend->BitsPerSample()));
    header.colorSpace = static_cast<uint8_t>(colorSpace);
    // Entropy mode 1 (tables in the header) is never written: the engine
    // stores its tables in every frame.
    const uint32_t entropy = entropyMode == 1 ? 2u : static_cast<uint32_t>(entropyMode) & 15u;
    header.flags = entropy << stream_header::kEntropyShift | stream_header::kFlagAlwaysSet;
    if (interlaced) header.flags |= stream_header::kFlagInterlaced;
    if (fullRange) header.flags |= stream_header::kFlagFullRange;
    header.width = width;
    header.width2 = width;
    header.height = height;
    header.sliceHeight = sliceHeight;
    if (!IsYuvFamily(target)) {
        header.colorSpace = 2;
        header.flags &= ~stream_header::kFlagFullRange;
    }
    std::memcpy(destination, &header, sizeof header);
    return true;
}

int32_t Tervolin::StreamHeaderSize(int32_t pixelFormat, int32_t width, int32_t height,
                                   int32_t compressedFormat) {
    uint8_t scratch[stream_header::kSize];
    if (!WriteStreamHeader(scratch, pixelFormat, width, height, compressedFormat)) return 0;
    return static_cast<int32_t>(stream_header::Read(scratch).length);
}

bool Tervolin::CanDecompress(const uint8_t* bytes, uint32_t length, int32_t outputFormat) const {
    if (!stream_header::IsValid(bytes, length)) return false;
    const StreamHeader header = stream_header::Read(bytes);
    if (!stream_header::IsSupported(header)) return false;

    const Route* route = routes.Find({header.compressedFormat, outputFormat});
    if (!route || route->direction != kRouteDecompress) return false;

    // The frame and every slice must be whole units of the subsampling, or
    // rows would be left undecoded.
    int32_t unitX, unitY;
    FrameSizeUnits(*route, (header.flags & stream_header::kFlagInterlaced) != 0, &unitX, &unitY);
    if (header.width < 1 || header.height < 1) return false;
    if (header.width % unitX != 0 || header.height % unitY != 0) return false;
    if (header.sliceHeight % unitY != 0) return false;
    // Each block costs the engine about a kilobyte of bookkeeping: a header
    // may not make that outgrow the frame it describes (thin slices of a tall
    // frame would otherwise ask for gigabytes).
    const int64_t blocks =
        int64_t{route->backend->NumPlanes()} * stream_header::SliceCount(header);
    if (blocks > kBlocksAlwaysAllowed + int64_t{header.width} * header.height / 16) return false;

    return RouteSizesFit(*route, header.width, header.height) &&
           maxCodeLengths.Lookup(route->backend->BitsPerSample()) == header.maxCodeLength &&
           header.colorSpace <= 2;
}
