// The streams decompress_fuzzer decodes into, shared with the tool that
// writes its seed corpus: an input's first byte picks one of them.
#pragma once

#include <tervolin.h>

#include <cstdint>

// A stream written from `format` frames into `compressed` (ANY: the
// format's own) and decoded into `output` (0: `format` itself), flipped or
// not.
struct FuzzStream {
    int32_t format;
    int32_t width;
    int32_t height;
    bool interlaced;
    int32_t threads;
    int32_t compressed = TERVOLIN_ANY;
    int32_t output = 0;
    bool flip = false;
};

// New streams go at the end, so that the seeds of the others keep their
// index byte.
constexpr FuzzStream kFuzzStreams[] = {
    {TERVOLIN_I420, 64, 60, false, 1},
    {TERVOLIN_YV12, 32, 96, true, 3},
    {TERVOLIN_I444, 20, 30, false, 2},
    {TERVOLIN_YV24, 8, 8, true, 1},
    {TERVOLIN_Y8, 70, 29, false, 4},
    {TERVOLIN_Y8, 4, 4, false, 1},
    {TERVOLIN_I420, 64, 32, false, 2, TERVOLIN_COMP_YUV420, TERVOLIN_BGRX, true},
    {TERVOLIN_AYUV, 20, 12, false, 1, TERVOLIN_COMP_YUV444A, TERVOLIN_ARGB},
    {TERVOLIN_YUY2, 30, 10, false, 3, TERVOLIN_COMP_YUV422, TERVOLIN_UYVY},
    {TERVOLIN_Y8, 34, 16, false, 2, TERVOLIN_COMP_YUV400, TERVOLIN_XBGR},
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

// The compressed format the stream is written in.
inline TervolinFrameType FuzzStreamTarget(const FuzzStream& stream) {
    return {0, 0, stream.compressed};
}

// The pixel format the stream is decoded into.
inline int32_t FuzzStreamOutputFormat(const FuzzStream& stream) {
    return stream.output != 0 ? stream.output : stream.format;
}

// The extended frame type that begins the decompression of the stream.
inline TervolinFrameTypeEx FuzzStreamOutput(const FuzzStream& stream) {
    TervolinFrameTypeEx output = FuzzStreamSource(stream);
    output.ex_format = FuzzStreamOutputFormat(stream);
    output.interlace = 0;
    output.flags = stream.flip ? TERVOLIN_FLAG_FLIP : 0;
    return output;
}
