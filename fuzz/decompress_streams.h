// The streams decompress_fuzzer decodes into, shared with the tool that
// writes its seed corpus: an input's first byte picks one of them.
#pragma once

#include <tervolin.h>

#include <cstdint>

struct FuzzStream {
    int32_t format;
    int32_t width;
    int32_t height;
    bool interlaced;
    int32_t threads;
};

constexpr FuzzStream kFuzzStreams[] = {
    {TERVOLIN_I420, 64, 60, false, 1}, {TERVOLIN_YV12, 32, 96, true, 3},
    {TERVOLIN_I444, 20, 30, false, 2}, {TERVOLIN_YV24, 8, 8, true, 1},
    {TERVOLIN_Y8, 70, 29, false, 4},   {TERVOLIN_Y8, 4, 4, false, 1},
};
constexpr int kFuzzStreamCount = sizeof kFuzzStreams / sizeof kFuzzStreams[0];

// The extended frame type that begins a compression of the stream.
inline TervolinFrameTypeEx FuzzStreamSource(const FuzzStream& stream) {
    TervolinFrameTypeEx source = {};
    source.width = stream.width;
    source.height = stream.height;
    source.format = TERVOLIN_EXTENDED;
    source.version = 1;
    source.ex_format = stream.format;
    source.interlace = stream.interlaced ? 1 : 0;
    return source;
}
