// Parameters, queries and the plane exports. Every check is made in the
// documented order; the first that fails decides the result.
#include "api/queries.h"

#include "engine/format_family.h"
#include "engine/format/stream_header.h"

namespace {

// Both queries treat this id like 0 when it names the target or output format.
constexpr int32_t kAny = TERVOLIN_ANY;

// The compressed format a format stands for: itself for compressed ids,
// else its native compressed format (0 when none).
int32_t CompressedFormatOf(const Tervolin& engine, int32_t format) {
    // 101 to 123 is the compressed id range of the format table. Unnamed ids inside it, such as
    // 116, are also taken as themselves.
    if (format >= 101 && format <= 123) return format;
    return engine.NativeCompressedFormat(format);
}

// Colour space and range rules of a format's family.
TervolinResult CheckFamilyOptions(int32_t compressed, int32_t colorSpace, int32_t range) {
    // RGB families accept only BT.709 at full range, and YUV families accept either matrix and
    // either range. Any other family passes unchecked, and colour space is tested before range.
    if (IsRgbFamily(compressed)) {
        if (colorSpace != TERVOLIN_BT709) return TERVOLIN_COLOR_SPACE_NOT_SUPPORTED;
        if (range != TERVOLIN_RANGE_FULL) return TERVOLIN_RANGE_NOT_SUPPORTED;
    } else if (IsYuvFamily(compressed)) {
        if (colorSpace != TERVOLIN_BT601 && colorSpace != TERVOLIN_BT709) {
            return TERVOLIN_COLOR_SPACE_NOT_SUPPORTED;
        }
        if (range != TERVOLIN_RANGE_LIMITED && range != TERVOLIN_RANGE_FULL) {
            return TERVOLIN_RANGE_NOT_SUPPORTED;
        }
    }
    return TERVOLIN_OK;
}

TervolinResult CheckFrameTypeOptions(const Tervolin& engine, const FrameTypeValues& t) {
    // Width and height must each be at least 1. A format with no native compressed format is
    // rejected before its options are looked at.
    if (t.width < 1 || t.height < 1) return TERVOLIN_INVALID_FORMAT;
    const int32_t compressed = CompressedFormatOf(engine, t.format);
    if (compressed == 0) return TERVOLIN_INVALID_FORMAT;
    return CheckFamilyOptions(compressed, t.colorSpace, t.range);
}

// A resolved option: the caller's value, or a default when it left it 0.
int32_t OrDefault(int32_t value, int32_t fallback) {
    // 0 means not given for every option, so a caller cannot request the value 0 explicitly.
    return value != 0 ? value : fallback;
}

// The colour space and range the other side of a stream gets when the caller
// left them 0: the known side's within one family, else BT.709 and the
// family's usual range. Interlacing always follows the known side.
void ResolveOptions(const FrameTypeValues& known, bool knownYuv, bool otherYuv,
                    FrameTypeValues* other) {
    // Family here means YUV or not YUV, as the callers compute it. Example: a non-YUV known side
    // and a YUV other side, both options left 0, give BT709 and RANGE_LIMITED. With both sides
    // YUV, the other side copies the known side's values.
    const bool sameFamily = knownYuv == otherYuv;
    other->colorSpace =
        OrDefault(other->colorSpace, sameFamily ? known.colorSpace : TERVOLIN_BT709);
    other->range = OrDefault(other->range, sameFamily ? known.range
                                           : otherYuv ? TERVOLIN_RANGE_LIMITED
                                                      : TERVOLIN_RANGE_FULL);
    // This overwrites any interlace the caller set on the other side.
    other->interlace = known.interlace;
}

// Shared by both set exports; null and size checks stay with the export that receives a pointer.
TervolinResult SetParamValue(CodecInstance& instance, int32_t id, int32_t value) {
    switch (id) {
        case TERVOLIN_ENABLE_8BIT_ROUTES:
        case TERVOLIN_ENABLE_HIGH_BITDEPTH_ROUTES:
            // The route switches are accepted only while the instance is idle; the thread count
            // has no state check.
            if (instance.state != InstanceState::kIdle) return TERVOLIN_INVALID_STATE;
            if (id == TERVOLIN_ENABLE_8BIT_ROUTES) {
                instance.engine.SetEnable8BitRoutes(value != 0);
            } else {
                instance.engine.SetEnableHighBitDepthRoutes(value != 0);
            }
            return TERVOLIN_OK;
        case TERVOLIN_NUM_THREADS:
            // The value reaches the engine unchecked here.
            instance.engine.SetThreadCount(value);
            return TERVOLIN_OK;
        default:
            return TERVOLIN_INVALID_PARAM;
    }
}

}  // namespace

// Order of checks: null input, extended version, defaulted source options, size, format, family
// options, then the source's flip and 16-bit flags. The target is then read, completed and checked
// the same way, the engine is configured, and the route, YUV option match and sizes are tested.
// out and result are written only after every check passes.
TervolinResult QueryCompress(CodecInstance& instance, const TervolinFrameType* in,
                             TervolinFrameType* out, CompressQueryResult* result) {
    Tervolin& engine = instance.engine;
    if (!in) return TERVOLIN_INVALID_ARGUMENT;
    FrameTypeValues source;
    if (TervolinResult r = ReadFrameType(in, &source)) return r;
    // Source options are defaulted before they are checked, so 0 always passes: BT.709, limited
    // range for a YUV family and full range otherwise.
    source.colorSpace = OrDefault(source.colorSpace, TERVOLIN_BT709);
    const bool sourceYuv = IsYuvFamily(engine.NativeCompressedFormat(source.format));
    source.range =
        OrDefault(source.range, sourceYuv ? TERVOLIN_RANGE_LIMITED : TERVOLIN_RANGE_FULL);
    if (source.width < 1 || source.height < 1) return TERVOLIN_INVALID_FORMAT;
    const int32_t sourceCompressed = CompressedFormatOf(engine, source.format);
    if (sourceCompressed == 0) return TERVOLIN_INVALID_FORMAT;
    if (TervolinResult r = CheckFamilyOptions(sourceCompressed, source.colorSpace, source.range)) {
        return r;
    }
    // Both flags are tested against the pixel format itself, not its compressed family.
    const bool flip = (source.flags & TERVOLIN_FLAG_FLIP) != 0;
    const bool max32768 = (source.flags & TERVOLIN_FLAG_16U_MAX_32768) != 0;
    if (flip && !engine.FormatSupportsFlip(source.format)) return TERVOLIN_FLIP_NOT_SUPPORTED;
    if (max32768 && !engine.FormatSupportsMax32768(source.format)) {
        return TERVOLIN_16U_MAX_32768_NOT_SUPPORTED;
    }

    // With no out record, the target starts at all zeros and ends as the source size, the default
    // counterpart format and resolved options.
    FrameTypeValues target;
    if (out) {
        if (TervolinResult r = ReadFrameType(out, &target)) return r;
        // Target interlacing always comes from the source: the caller's value is dropped here and
        // refilled in ResolveOptions.
        target.interlace = 0;
    }
    target.width = OrDefault(target.width, source.width);
    target.height = OrDefault(target.height, source.height);
    // 0 and ANY both ask for the source's default counterpart format.
    if (target.format == 0 || target.format == kAny) {
        target.format = engine.DefaultCounterpartFormat(source.format);
    }
    // The family is asked of target.format itself, whereas the source's family was asked of its
    // native compressed format.
    const bool targetYuv = IsYuvFamily(target.format);
    ResolveOptions(source, sourceYuv, targetYuv, &target);
    // The target gets the same size, format and family checks as the source, but only after its
    // options are filled.
    if (TervolinResult r = CheckFrameTypeOptions(engine, target)) return r;
    // Flip and the 16-bit limit are options of the source, never the target.
    if (target.flags & TERVOLIN_FLAG_FLIP) return TERVOLIN_FLIP_NOT_SUPPORTED;
    if (target.flags & TERVOLIN_FLAG_16U_MAX_32768) return TERVOLIN_16U_MAX_32768_NOT_SUPPORTED;

    // Only the source's flags reach the engine, since target flags were refused just above.
    engine.flipRequested = flip;
    engine.max32768Requested = max32768;
    // The configuration takes the source's interlacing and the target's resolved colour space,
    // with the range reduced to a full-range bool.
    engine.SetCompressConfig(source.interlace, target.colorSpace,
                             target.range == TERVOLIN_RANGE_FULL);

    // There is no scaling, so a caller-given target size must equal the source's. The route check
    // runs after SetCompressConfig.
    if (target.width != source.width || target.height != source.height ||
        !engine.CheckCompressRoute(source.format, target.format, source.width, source.height)) {
        return TERVOLIN_INVALID_FORMAT;
    }
    // No conversion between YUV ranges or matrices.
    if (sourceYuv && targetYuv &&
        (source.range != target.range || source.colorSpace != target.colorSpace)) {
        return TERVOLIN_INVALID_FORMAT;
    }
    const int32_t headerSize =
        engine.StreamHeaderSize(source.format, source.width, source.height, target.format);
    const int32_t maxFrameSize =
        engine.MaxFrameSize(source.format, source.width, source.height, target.format);
    // A zero from either size means the engine has no frame layout for this source and target
    // pair.
    if (headerSize == 0 || maxFrameSize == 0) return TERVOLIN_INVALID_FORMAT;

    // out is written back in the form it came in, and result keeps the source with its resolved
    // options for the begin.
    if (out) WriteFrameType(out, target);
    result->headerSize = headerSize;
    result->maxFrameSize = maxFrameSize;
    result->target = target.format;
    result->source = source;
    return TERVOLIN_OK;
}

// The header is validated and parsed into a stream frame type, which is optionally reported
// through info. The output type is then read, completed and checked like a compress target. info
// is written as soon as the stream type is known, so it stays filled even when a later check
// fails; out and outputFormat are written only on success.
TervolinResult QueryDecompress(CodecInstance& instance, const void* header, int32_t headerSize,
                               TervolinFrameType* out, TervolinFrameType* info,
                               int32_t* outputFormat) {
    Tervolin& engine = instance.engine;
    if (!header) return TERVOLIN_INVALID_ARGUMENT;
    const auto* bytes = static_cast<const uint8_t*>(header);
    // The length is compared with the fixed header size before IsValid reads any bytes.
    if (headerSize < static_cast<int32_t>(stream_header::kSize) ||
        !stream_header::IsValid(bytes, static_cast<size_t>(headerSize))) {
        return TERVOLIN_INVALID_COMPRESSED_FORMAT;
    }
    const StreamHeader stream = stream_header::Read(bytes);
    // A well-formed header can still name a stream that IsSupported refuses.
    if (!stream_header::IsSupported(stream)) return TERVOLIN_INVALID_COMPRESSED_FORMAT;

    FrameTypeValues streamType;
    streamType.width = stream.width;
    streamType.height = stream.height;
    streamType.format = stream.compressedFormat;
    streamType.colorSpace = stream.colorSpace;
    const bool streamRgb = IsRgbFamily(stream.compressedFormat);
    // RGB streams are always full range; YUV streams are full range only when the header's flag is
    // set.
    streamType.range = (stream.flags & stream_header::kFlagFullRange) || streamRgb
                           ? TERVOLIN_RANGE_FULL
                           : TERVOLIN_RANGE_LIMITED;
    // For an RGB stream, a stored colour space of 2 or lower is reported as BT.709. A larger value
    // stays as stored.
    if (stream.colorSpace <= 2 && streamRgb) {
        streamType.colorSpace = TERVOLIN_BT709;
        streamType.range = TERVOLIN_RANGE_FULL;
    }
    // The interlaced header flag becomes interlace value 3, otherwise 0.
    streamType.interlace = (stream.flags & stream_header::kFlagInterlaced) ? 3 : 0;
    const bool streamYuv = IsYuvFamily(stream.compressedFormat);
    if (info) {
        FrameTypeValues ignored;
        // info is read only so that a bad extended version is refused. Its input values are
        // discarded, and it receives the stream type in its own form.
        if (TervolinResult r = ReadFrameType(info, &ignored)) return r;
        WriteFrameType(info, streamType);
    }

    // Without out, the output keeps the stream's size and gets the default format below.
    FrameTypeValues output;
    output.width = stream.width;
    output.height = stream.height;
    if (out) {
        // ReadFrameType resets every field, so width and height are defaulted from the stream
        // again afterwards.
        if (TervolinResult r = ReadFrameType(out, &output)) return r;
        output.width = OrDefault(output.width, stream.width);
        output.height = OrDefault(output.height, stream.height);
    }
    if (output.format == 0 || output.format == kAny) {
        output.format = engine.DefaultOutputFormat(stream);
    }
    // As for a compress source, the output's family is judged by its native compressed format.
    const bool outputYuv = IsYuvFamily(engine.NativeCompressedFormat(output.format));
    ResolveOptions(streamType, streamYuv, outputYuv, &output);
    if (TervolinResult r = CheckFrameTypeOptions(engine, output)) return r;

    // Here flip and the 16-bit limit are options of the output pixel format, the mirror of
    // compress, where they belong to the source.
    const bool flip = (output.flags & TERVOLIN_FLAG_FLIP) != 0;
    const bool max32768 = (output.flags & TERVOLIN_FLAG_16U_MAX_32768) != 0;
    if (flip && !engine.FormatSupportsFlip(output.format)) return TERVOLIN_FLIP_NOT_SUPPORTED;
    if (max32768 && !engine.FormatSupportsMax32768(output.format)) {
        return TERVOLIN_16U_MAX_32768_NOT_SUPPORTED;
    }
    engine.flipRequested = flip;
    engine.max32768Requested = max32768;

    // The size must match the stream's exactly, and CanDecompress is given the whole header as
    // well as the output format.
    if (output.width != stream.width || output.height != stream.height ||
        !engine.CanDecompress(bytes, static_cast<uint32_t>(headerSize), output.format)) {
        return TERVOLIN_INVALID_FORMAT;
    }
    if (streamYuv && outputYuv &&
        (output.colorSpace != streamType.colorSpace || output.range != streamType.range)) {
        return TERVOLIN_INVALID_FORMAT;
    }
    if (out) WriteFrameType(out, output);
    if (outputFormat) *outputFormat = output.format;
    return TERVOLIN_OK;
}

extern "C" {

// The pointer form carries one int32 value in a 4-byte buffer. A null data pointer fails first,
// then any id other than the three settable ones, and only then a size other than 4.
TERVOLIN_API TervolinResult tervolin_set_param(int32_t handle, int32_t id, const int32_t* data,
                                               int32_t size) {
    return WithInstance(handle, [&](CodecInstance& instance) -> TervolinResult {
        if (!data) return TERVOLIN_INVALID_ARGUMENT;
        switch (id) {
            case TERVOLIN_ENABLE_8BIT_ROUTES:
            case TERVOLIN_ENABLE_HIGH_BITDEPTH_ROUTES:
            case TERVOLIN_NUM_THREADS:
                if (size != 4) return TERVOLIN_INVALID_PARAM_SIZE;
                return SetParamValue(instance, id, *data);
            default:
                return TERVOLIN_INVALID_PARAM;
        }
    });
}

// The value form has no pointer or size, so SetParamValue alone decides the result.
TERVOLIN_API TervolinResult tervolin_set_param_value(int32_t handle, int32_t id, int32_t value) {
    return WithInstance(
        handle, [&](CodecInstance& instance) { return SetParamValue(instance, id, value); });
}

// For the support ids and the counterpart id, *data is both the format asked about and the answer
// written back.
TERVOLIN_API TervolinResult tervolin_get_param(int32_t handle, int32_t id, int32_t* data,
                                               int32_t size) {
    return WithInstance(handle, [&](CodecInstance& instance) -> TervolinResult {
        if (!data) return TERVOLIN_INVALID_ARGUMENT;
        const Tervolin& engine = instance.engine;
        switch (id) {
            case TERVOLIN_NUM_THREADS:
                if (size != 4) return TERVOLIN_INVALID_PARAM_SIZE;
                *data = engine.GetThreadCount();
                return TERVOLIN_OK;
            case TERVOLIN_SUPPORTS_FLIP:
            case TERVOLIN_SUPPORTS_16U_MAX_32768: {
                if (size != 4) return TERVOLIN_INVALID_PARAM_SIZE;
                // noRoute separates a format that has no route from one that merely lacks the
                // feature. *data is overwritten with 0 or 1 even when INVALID_FORMAT is returned.
                bool noRoute = false;
                const bool supported = id == TERVOLIN_SUPPORTS_FLIP
                                           ? engine.FormatSupportsFlip(*data, &noRoute)
                                           : engine.FormatSupportsMax32768(*data, &noRoute);
                *data = supported ? 1 : 0;
                return noRoute ? TERVOLIN_INVALID_FORMAT : TERVOLIN_OK;
            }
            // The format read from *data is replaced by its counterpart, and the result is
            // TERVOLIN_OK whatever the lookup gives.
            case TERVOLIN_DEFAULT_COUNTERPART_FORMAT:
                if (size != 4) return TERVOLIN_INVALID_PARAM_SIZE;
                *data = engine.DefaultCounterpartFormat(*data);
                return TERVOLIN_OK;
            default:
                return TERVOLIN_INVALID_PARAM;
        }
    });
}

// Sizes go out only on success and only through the pointers that were given; the header size is
// converted to unsigned.
TERVOLIN_API TervolinResult tervolin_compress_query(int32_t handle, const TervolinFrameType* in,
                                                    TervolinFrameType* out, uint32_t* headerSize,
                                                    int32_t* maxFrameSize) {
    return WithInstance(handle, [&](CodecInstance& instance) -> TervolinResult {
        CompressQueryResult result;
        const TervolinResult r = QueryCompress(instance, in, out, &result);
        if (r != TERVOLIN_OK) return r;
        if (headerSize) *headerSize = static_cast<uint32_t>(result.headerSize);
        if (maxFrameSize) *maxFrameSize = result.maxFrameSize;
        return TERVOLIN_OK;
    });
}

// The resolved output format is not requested here.
TERVOLIN_API TervolinResult tervolin_decompress_query(int32_t handle, const void* header,
                                                      int32_t headerSize, TervolinFrameType* out,
                                                      TervolinFrameType* info) {
    return WithInstance(handle, [&](CodecInstance& instance) {
        return QueryDecompress(instance, header, headerSize, out, info, nullptr);
    });
}

// Checks a frame's planes without compressing. The format must have a default compress route to
// ANY at this size, and then the engine checks the planes. Options and flags of the frame type are
// not looked at.
TERVOLIN_API TervolinResult tervolin_check_data_format(int32_t handle,
                                                       const TervolinFrameType* frameType,
                                                       const TervolinPlanes* planes) {
    return WithInstance(handle, [&](CodecInstance& instance) -> TervolinResult {
        if (!frameType || !planes) return TERVOLIN_INVALID_ARGUMENT;
        FrameTypeValues type;
        if (TervolinResult r = ReadFrameType(frameType, &type)) return r;
        const Tervolin& engine = instance.engine;
        if (!engine.CheckCompressRoute(type.format, kAny, type.width, type.height)) {
            return TERVOLIN_INVALID_FORMAT;
        }
        PlaneInfo planeInfo[4];
        CopyCallerPlanes(*planes, planeInfo);
        return engine.CheckPlanes(planeInfo, type.format, type.width, type.height)
                   ? TERVOLIN_OK
                   : TERVOLIN_INVALID_FRAME_DATA;
    });
}

TERVOLIN_API TervolinResult tervolin_init_planes_common(int32_t handle,
                                                        const TervolinFrameType* frameType,
                                                        TervolinPlanes* out, void* base) {
    return WithInstance(handle, [&](CodecInstance& instance) -> TervolinResult {
        if (!frameType || !out) return TERVOLIN_INVALID_ARGUMENT;
        FrameTypeValues type;
        if (TervolinResult r = ReadFrameType(frameType, &type)) return r;
        PlaneInfo planes[4];
        // Only format, width and height of the frame type are used; base is passed through
        // unchanged.
        if (!instance.engine.InitPlanes(planes, static_cast<uint8_t*>(base), type.format,
                                        type.width, type.height, nullptr)) {
            return TERVOLIN_INVALID_FORMAT;
        }
        // Only data, pitch and size are copied back; the engine's other plane fields stay
        // internal.
        for (int i = 0; i < 4; ++i) {
            out->plane[i].data = planes[i].data;
            out->plane[i].pitch = planes[i].pitch;
            out->plane[i].size = planes[i].size;
        }
        return TERVOLIN_OK;
    });
}

}  // extern "C"
