// The bodies of the compress and decompress queries, shared by the query
// exports and the begins. Both run under the instance's lock and record
// options in the engine's configuration, also when a later check fails.
#pragma once

#include <tervolin.h>

#include "api/codec_library.h"
#include "api/frame_type.h"

// What a successful compress query resolved, for tervolin_compress_begin.
struct CompressQueryResult {
    int32_t headerSize = 0;
    int32_t maxFrameSize = 0;
    int32_t target = 0;      // the compressed format
    FrameTypeValues source;  // the source frame type with its options resolved
};

TervolinResult QueryCompress(CodecInstance& instance, const TervolinFrameType* in,
                             TervolinFrameType* out, CompressQueryResult* result);

// On success *outputFormat is the resolved pixel format.
TervolinResult QueryDecompress(CodecInstance& instance, const void* header, int32_t headerSize,
                               TervolinFrameType* out, TervolinFrameType* info,
                               int32_t* outputFormat);
