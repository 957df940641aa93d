// The stream exports: begin, frame and end for both directions, with the
// instance's state machine (idle -> compressing or decompressing -> idle) and
// the one place where the engine's frame results become public codes.
#include <cstring>

#include "api/codec_library.h"
#include "api/queries.h"
#include "engine/profile_timing.h"

namespace {

// Engine results of Tervolin::Decompress.
TervolinResult DecompressResultCode(int32_t engineResult) {
    // Only the four results listed map to specific codes; any other engine value, positive or
    // negative, becomes TERVOLIN_ERROR.
    switch (engineResult) {
        case 0:
            return TERVOLIN_OK;
        case -1:
            return TERVOLIN_INVALID_FRAME_DATA;
        case -2:
            return TERVOLIN_FRAME_TYPE_MISMATCH;
        case -3:
            return TERVOLIN_CORRUPT_FRAME;
        default:
            return TERVOLIN_ERROR;
    }
}

// Clears the instance's call timing and turns it back on, so each new stream's timings start from
// zero rather than adding to the previous stream's.
void RestartCallTiming(CodecInstance& instance) {
    ResetTimingRecord(instance.callTiming);
    instance.callTiming.disabled = false;
}

}  // namespace

extern "C" {

TERVOLIN_API TervolinResult tervolin_compress_begin(int32_t handle, const TervolinFrameType* in,
                                                    TervolinFrameType* out, const void** header,
                                                    int32_t* headerSize, int32_t* maxFrameSize) {
    // Allowed only from idle. Every failure returns before the state changes, so a failed begin
    // leaves the instance idle and ready for another begin.
    return WithInstance(handle, [&](CodecInstance& instance) -> TervolinResult {
        if (instance.state != InstanceState::kIdle) return TERVOLIN_INVALID_STATE;
        RestartCallTiming(instance);
        CompressQueryResult query;
        if (TervolinResult r = QueryCompress(instance, in, out, &query)) return r;
        Tervolin& engine = instance.engine;
        // The prediction mode is fixed to median before the header is written and compression
        // begins, so both steps see the same mode.
        engine.predictionMode = kPredictMedian;
        // The header lives in the instance, not the caller, so the pointer handed back stays
        // usable until a later begin resizes or reassigns this buffer.
        instance.header.resize(static_cast<size_t>(query.headerSize));
        if (!engine.WriteStreamHeader(instance.header.data(), query.source.format,
                                      query.source.width, query.source.height, query.target)) {
            return TERVOLIN_INVALID_FORMAT;
        }
        if (!engine.BeginCompress(instance.info, instance.header.data(), query.source.format)) {
            return TERVOLIN_ERROR;
        }
        // Each output pointer is optional; a null one is skipped, not treated as an error.
        if (header) *header = instance.header.data();
        if (headerSize) *headerSize = query.headerSize;
        if (maxFrameSize) *maxFrameSize = query.maxFrameSize;
        instance.state = InstanceState::kCompressing;
        instance.frameCount = 0;
        return TERVOLIN_OK;
    });
}

TERVOLIN_API TervolinResult tervolin_compress(int32_t handle, const TervolinPlanes* in, void* dst,
                                              int32_t* size) {
    return WithInstance(handle, [&](CodecInstance& instance) -> TervolinResult {
        // The state check comes before the argument check, so a call outside a compress stream
        // reports the wrong state even when its pointers are null.
        if (instance.state != InstanceState::kCompressing) return TERVOLIN_INVALID_STATE;
        if (!dst || !size || !in) return TERVOLIN_INVALID_ARGUMENT;
        CopyCallerPlanes(*in, instance.info.planes);
        instance.info.data = static_cast<uint8_t*>(dst);
        int32_t written;
        {
            ScopedTiming timing(instance.callTiming);
            // Only the engine call is timed, not the plane copy or the result mapping.
            written = instance.engine.Compress(instance.info);
        }
        *size = written > 0 ? written : 0;
        if (written > 0) {
            ++instance.frameCount;
            return TERVOLIN_OK;
        }
        return written == 0 ? TERVOLIN_INVALID_FRAME_DATA : TERVOLIN_ERROR;
    });
}

TERVOLIN_API TervolinResult tervolin_compress_end(int32_t handle) {
    return WithInstance(handle, [](CodecInstance& instance) -> TervolinResult {
        if (instance.state != InstanceState::kCompressing) return TERVOLIN_INVALID_STATE;
        // Ending only returns the instance to idle; the engine is not called and the header buffer
        // is kept.
        instance.state = InstanceState::kIdle;
        return TERVOLIN_OK;
    });
}

TERVOLIN_API TervolinResult tervolin_decompress_begin(int32_t handle, const void* header,
                                                      int32_t headerSize, TervolinFrameType* out,
                                                      TervolinFrameType* info) {
    return WithInstance(handle, [&](CodecInstance& instance) -> TervolinResult {
        if (instance.state != InstanceState::kIdle) return TERVOLIN_INVALID_STATE;
        RestartCallTiming(instance);
        if (!header) return TERVOLIN_INVALID_ARGUMENT;
        int32_t outputFormat = 0;
        if (TervolinResult r =
                QueryDecompress(instance, header, headerSize, out, info, &outputFormat)) {
            return r;
        }
        const auto* bytes = static_cast<const uint8_t*>(header);
        // The caller's header is copied into the instance before decompression begins, so the
        // engine reads the copy and the caller's buffer need not outlive this call.
        instance.header.assign(bytes, bytes + headerSize);
        if (!instance.engine.BeginDecompress(instance.info, instance.header.data(),
                                             static_cast<uint32_t>(headerSize), outputFormat)) {
            return TERVOLIN_ERROR;
        }
        instance.state = InstanceState::kDecompressing;
        instance.frameCount = 0;
        return TERVOLIN_OK;
    });
}

TERVOLIN_API TervolinResult tervolin_decompress(int32_t handle, const void* src, int32_t srcSize,
                                                const TervolinPlanes* out) {
    return WithInstance(handle, [&](CodecInstance& instance) -> TervolinResult {
        if (instance.state != InstanceState::kDecompressing) return TERVOLIN_INVALID_STATE;
        // A negative size would read as about 4 GB and defeat every bound.
        if (!src || !out || srcSize < 0) return TERVOLIN_INVALID_ARGUMENT;
        CopyCallerPlanes(*out, instance.info.planes);
        // The shared info.data field is non-const because compression writes through it;
        // decompression only hands it the caller's source bytes.
        instance.info.data = static_cast<uint8_t*>(const_cast<void*>(src));
        instance.info.dataSize = static_cast<uint32_t>(srcSize);
        int32_t result;
        {
            ScopedTiming timing(instance.callTiming);
            result = instance.engine.Decompress(instance.info);
        }
        // The frame count grows only on a zero result, so failed frames are not counted.
        if (result == 0) ++instance.frameCount;
        return DecompressResultCode(result);
    });
}

TERVOLIN_API TervolinResult tervolin_decompress_end(int32_t handle) {
    return WithInstance(handle, [](CodecInstance& instance) -> TervolinResult {
        if (instance.state != InstanceState::kDecompressing) return TERVOLIN_INVALID_STATE;
        instance.state = InstanceState::kIdle;
        return TERVOLIN_OK;
    });
}

}  // extern "C"
