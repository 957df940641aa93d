// Fuzz target: arbitrary bytes as a compressed frame of a valid stream,
// through the exported functions only. The first input byte picks one of
// several streams (route, size, interlacing, thread count); the rest is the
// frame; streams decode into planar, packed and flipped layouts. A frame may
// only decode (0), belong to another stream (-12) or be corrupt (-13);
// anything else, or any memory error, is a finding.
#include <tervolin.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "decompress_streams.h"

namespace {

struct Stream {
    int32_t handle = 0;
    std::vector<uint8_t> pixels;  // exactly the planes' bytes, no slack
    TervolinPlanes planes{};
};

void Fail() {
    std::abort();
}

// Opens a decompression of each configured stream, with a header written by
// the library's own compression begin.
std::vector<Stream>& Streams() {
    static std::vector<Stream>* streams = [] {
        auto* all = new std::vector<Stream>(kFuzzStreamCount);
        tervolin_library_init();
        int32_t writer = 0;
        if (tervolin_open(&writer) != TERVOLIN_OK) Fail();
        for (int i = 0; i < kFuzzStreamCount; ++i) {
            const FuzzStream& config = kFuzzStreams[i];
            Stream& stream = (*all)[static_cast<size_t>(i)];
            TervolinFrameTypeEx in = FuzzStreamSource(config);
            TervolinFrameType target = FuzzStreamTarget(config);
            const void* header = nullptr;
            int32_t headerSize = 0;
            if (tervolin_compress_begin(writer, reinterpret_cast<TervolinFrameType*>(&in), &target,
                                        &header, &headerSize, nullptr) != TERVOLIN_OK) {
                Fail();
            }
            TervolinFrameTypeEx out = FuzzStreamOutput(config);
            if (tervolin_open(&stream.handle) != TERVOLIN_OK ||
                tervolin_set_param_value(stream.handle, TERVOLIN_NUM_THREADS, config.threads) !=
                    0 ||
                tervolin_decompress_begin(stream.handle, header, headerSize,
                                          reinterpret_cast<TervolinFrameType*>(&out),
                                          nullptr) != 0 ||
                tervolin_compress_end(writer) != TERVOLIN_OK) {
                Fail();
            }
            const TervolinFrameType type = {config.width, config.height,
                                            FuzzStreamOutputFormat(config)};
            TervolinPlanes layout;
            if (tervolin_init_planes_common(stream.handle, &type, &layout, nullptr) != 0) Fail();
            size_t total = 0;
            for (const TervolinPlane& plane : layout.plane)
                total += static_cast<size_t>(plane.size);
            stream.pixels.resize(total);
            tervolin_init_planes_common(stream.handle, &type, &stream.planes, stream.pixels.data());
        }
        tervolin_close(writer);
        return all;
    }();
    return *streams;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Stream& stream = Streams()[data[0] % kFuzzStreamCount];
    const TervolinResult result = tervolin_decompress(
        stream.handle, data + 1, static_cast<int32_t>(size - 1), &stream.planes);
    if (result != TERVOLIN_OK && result != TERVOLIN_FRAME_TYPE_MISMATCH &&
        result != TERVOLIN_CORRUPT_FRAME) {
        Fail();
    }
    return 0;
}
