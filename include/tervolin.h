/*
 * Tervolin: a lossless intra-frame video codec.
 *
 * This is the only header a caller needs. It declares plain C functions on
 * plain records: initialise the library, open a codec instance (an integer
 * handle), set parameters, query and begin a compression or decompression for
 * a pair of frame types, process frames, end, close.
 *
 * Conventions that hold for every function below:
 *  - Results are TervolinResult codes: 0 on success, negative on failure.
 *    Nothing is thrown across this interface.
 *  - Every function that takes a handle first looks the handle up: it returns
 *    TERVOLIN_LIBRARY_NOT_INITIALIZED (-2) when no tervolin_library_init is in
 *    force and TERVOLIN_INVALID_HANDLE (-4) when the handle is not open, before
 *    it examines any other argument.
 *  - Calls on one handle are serialised by the instance's own lock; calls on
 *    different handles run in parallel. A call returns only after all of its
 *    work (including work on the instance's worker threads) is done.
 *  - No function keeps a pointer to caller memory beyond the call. Optional
 *    output arguments may be null.
 *  - A frame-type argument points at a TervolinFrameType. When its `format` is
 *    TERVOLIN_EXTENDED the callee reads (and, for outputs, writes) the whole
 *    TervolinFrameTypeEx; a `version` other than 1 gives
 *    TERVOLIN_INVALID_EX_FORMAT_VERSION (-17) before anything else about it is
 *    examined. Frame types written back keep the form the caller passed.
 */
#ifndef TERVOLIN_H
#define TERVOLIN_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(TERVOLIN_BUILDING_LIBRARY)
#define TERVOLIN_API __declspec(dllexport)
#else
#define TERVOLIN_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define TERVOLIN_API __attribute__((visibility("default")))
#else
#define TERVOLIN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Format ids (TervolinType) -------------------------------------------
 * Pixel formats 1..58, compressed formats 101..123. The numeric values are
 * stored in files and used by the plug-ins: they never change. */
typedef int32_t TervolinType;
enum TervolinTypeId {
    TERVOLIN_UNKNOWN = 0,
    TERVOLIN_BGRX = 1,
    TERVOLIN_BGRA = 2,
    TERVOLIN_BGR = 3,
    TERVOLIN_YUY2 = 4,
    TERVOLIN_UYVY = 5,
    TERVOLIN_YV12 = 6,
    TERVOLIN_YV24 = 7,
    TERVOLIN_AYUV = 8,
    TERVOLIN_Y8 = 9,
    TERVOLIN_I420 = 10,
    TERVOLIN_V210 = 11,
    TERVOLIN_R210 = 12,
    TERVOLIN_R10K = 13,
    TERVOLIN_R210_LE = 14,
    TERVOLIN_R10K_LE = 15,
    TERVOLIN_XRGB = 16,
    TERVOLIN_RGBX = 17,
    TERVOLIN_XBGR = 18,
    TERVOLIN_ARGB = 19,
    TERVOLIN_RGBA = 20,
    TERVOLIN_ABGR = 21,
    TERVOLIN_RGB = 22,
    TERVOLIN_B64A = 23,
    TERVOLIN_B64X = 24,
    TERVOLIN_B48R = 25,
    TERVOLIN_RGBA64 = 26,
    TERVOLIN_RGBX64 = 27,
    TERVOLIN_RGB48 = 28,
    TERVOLIN_I444 = 29,
    TERVOLIN_Y16_10 = 30,
    TERVOLIN_BGRA64 = 31,
    TERVOLIN_BGRX64 = 32,
    TERVOLIN_BGR48 = 33,
    TERVOLIN_P210 = 34,
    TERVOLIN_YUV422P_10 = 35,
    TERVOLIN_GBRP_10 = 36,
    TERVOLIN_GBRP_12 = 37,
    TERVOLIN_GBRP_14 = 38,
    TERVOLIN_GBRP_16 = 39,
    TERVOLIN_GBRAP_10 = 40,
    TERVOLIN_GBRAP_12 = 41,
    TERVOLIN_GBRAP_14 = 42,
    TERVOLIN_GBRAP_16 = 43,
    TERVOLIN_V308 = 44,
    TERVOLIN_V408X = 45,
    TERVOLIN_V408A = 46,
    TERVOLIN_V410 = 47,
    TERVOLIN_YUV444P_10 = 48,
    TERVOLIN_VUYX = 49,
    TERVOLIN_VUYA = 50,
    TERVOLIN_BGRA_32F = 52,
    TERVOLIN_BGRX_32F = 53,
    TERVOLIN_BAYER_12_PACKED_GBRG = 54,
    TERVOLIN_BAYER_12_PACKED_GRBG = 55,
    TERVOLIN_BAYER_12_PACKED_BGGR = 56,
    TERVOLIN_P010 = 57,
    TERVOLIN_YUV420P_10 = 58,

    TERVOLIN_COMP_RGB = 101,
    TERVOLIN_COMP_RGBA = 102,
    TERVOLIN_COMP_YUV444 = 103,
    TERVOLIN_COMP_YUV422 = 104,
    TERVOLIN_COMP_YUV420 = 105,
    TERVOLIN_COMP_YUV444A = 106,
    TERVOLIN_COMP_YUV400 = 107,
    TERVOLIN_COMP_10_YUV422 = 108,
    TERVOLIN_COMP_10_RGB = 109,
    TERVOLIN_COMP_10_RGBA = 110,
    TERVOLIN_COMP_12_RGB = 111,
    TERVOLIN_COMP_12_RGBA = 112,
    TERVOLIN_COMP_14_RGB = 113,
    TERVOLIN_COMP_14_RGBA = 114,
    TERVOLIN_COMP_10_YUV400 = 115,
    TERVOLIN_COMP_10_YUV444 = 118,
    TERVOLIN_COMP_12_BAYER = 122,
    TERVOLIN_COMP_10_YUV420 = 123,

    /* Marks a TervolinFrameTypeEx; only valid in the `format` word. */
    TERVOLIN_EXTENDED = 254,
    /* As a target format: the default counterpart of the source. */
    TERVOLIN_ANY = 255
};

/* ---- Results (TervolinResult) ------------------------------------------ */
typedef int32_t TervolinResult;
enum TervolinResultCode {
    TERVOLIN_OK = 0,
    TERVOLIN_ERROR = -1,                      /* failure without a more precise code */
    TERVOLIN_LIBRARY_NOT_INITIALIZED = -2,    /* no tervolin_library_init in force */
    TERVOLIN_INVALID_ARGUMENT = -3,           /* a required pointer is null */
    TERVOLIN_INVALID_HANDLE = -4,             /* the handle names no open instance */
    TERVOLIN_INVALID_FORMAT = -5,             /* no route, or sizes the route refuses */
    TERVOLIN_INVALID_STATE = -6,              /* the call does not fit the state */
    TERVOLIN_INVALID_FRAME_DATA = -7,         /* the caller's planes do not fit */
    TERVOLIN_INVALID_PARAM = -8,              /* no such parameter (for this call) */
    TERVOLIN_INVALID_PARAM_SIZE = -9,         /* parameter size is not 4 */
    TERVOLIN_INVALID_PARAM_DATA = -10,        /* named only; never returned */
    TERVOLIN_INVALID_COMPRESSED_FORMAT = -11, /* the stream header is not valid */
    TERVOLIN_FRAME_TYPE_MISMATCH = -12,       /* a frame belongs to another stream */
    TERVOLIN_CORRUPT_FRAME = -13,             /* a frame is damaged or truncated */
    TERVOLIN_FLIP_NOT_SUPPORTED = -14,
    TERVOLIN_16U_MAX_32768_NOT_SUPPORTED = -15,
    TERVOLIN_COLOR_SPACE_NOT_SUPPORTED = -16,
    TERVOLIN_INVALID_EX_FORMAT_VERSION = -17,
    TERVOLIN_RANGE_NOT_SUPPORTED = -18,
    TERVOLIN_NOT_IMPLEMENTED = -99 /* named only; never returned */
};

/* ---- Parameters (TervolinParam) ----------------------------------------- */
typedef int32_t TervolinParam;
enum TervolinParamId {
    /* set in any state, get: worker threads of the instance; <= 0 (and the
     * default) means the processors the process may run on (its affinity
     * mask); clamped to 1..64. */
    TERVOLIN_NUM_THREADS = 1,
    /* get only; in: a format id, out: 1 when its front end can flip. */
    TERVOLIN_SUPPORTS_FLIP = 7,
    /* get only; in: a format id, out: 1 when it supports 16-bit samples
     * limited to 0..32768. */
    TERVOLIN_SUPPORTS_16U_MAX_32768 = 9,
    /* set only, idle only; non-zero (default) keeps the 8-bit routes. */
    TERVOLIN_ENABLE_8BIT_ROUTES = 1010,
    /* set only, idle only; non-zero (default) keeps the high-bit-depth routes. */
    TERVOLIN_ENABLE_HIGH_BITDEPTH_ROUTES = 1020,
    /* get only; in: a format id, out: its default counterpart, 0 for none. */
    TERVOLIN_DEFAULT_COUNTERPART_FORMAT = 1030
};

/* ---- Colour space, range, frame flags, string kinds --------------------- */
typedef int32_t TervolinColorSpace;
enum TervolinColorSpaceId {
    TERVOLIN_COLOR_SPACE_UNSPECIFIED = 0, /* compression takes BT709 */
    TERVOLIN_BT601 = 1,
    TERVOLIN_BT709 = 2
};

typedef int32_t TervolinRange;
enum TervolinRangeId {
    TERVOLIN_RANGE_UNSPECIFIED = 0,
    TERVOLIN_RANGE_LIMITED = 1, /* video range */
    TERVOLIN_RANGE_FULL = 2
};

/* Bits of TervolinFrameTypeEx.flags; other bits are ignored. */
typedef uint32_t TervolinFrameFlags;
enum TervolinFrameFlagBits {
    /* The caller's rows are stored bottom-up (TERVOLIN_FLIP_NOT_SUPPORTED
     * where the pixel format cannot flip). */
    TERVOLIN_FLAG_FLIP = 1,
    /* 16-bit samples limited to 0..32768; no format supports it
     * (TERVOLIN_16U_MAX_32768_NOT_SUPPORTED). */
    TERVOLIN_FLAG_16U_MAX_32768 = 2
};

typedef int32_t TervolinStringKind;
enum TervolinStringKindId {
    TERVOLIN_STRING_FORMAT = 1,      /* a TervolinType */
    TERVOLIN_STRING_RESULT = 2,      /* a TervolinResult */
    TERVOLIN_STRING_COLOR_SPACE = 3, /* a TervolinColorSpace */
    TERVOLIN_STRING_PARAM = 4        /* a TervolinParam */
};

/* ---- Records ------------------------------------------------------------ */

/* Width, height and format of a frame. A width or height of 0 means "take the
 * default" where an argument allows it. */
typedef struct TervolinFrameType {
    int32_t width;
    int32_t height;
    int32_t format; /* a TervolinType; TERVOLIN_EXTENDED marks a TervolinFrameTypeEx */
} TervolinFrameType;

/* The extended frame type; its first 12 bytes are a TervolinFrameType whose
 * format is TERVOLIN_EXTENDED. */
typedef struct TervolinFrameTypeEx {
    int32_t width;
    int32_t height;
    int32_t format;      /* always TERVOLIN_EXTENDED */
    int32_t version;     /* must be 1 */
    int32_t ex_format;   /* the real TervolinType */
    uint32_t flags;      /* TervolinFrameFlags */
    int32_t color_space; /* TervolinColorSpace */
    int32_t range;       /* TervolinRange */
    int32_t interlace;   /* 0 progressive; non-zero: fields stored as alternate
                            rows (the library reports an interlaced stream as 3) */
} TervolinFrameTypeEx;

/* One plane of a caller's frame. */
typedef struct TervolinPlane {
    void* data;    /* first byte of the plane's first row */
    int32_t pitch; /* bytes from one row to the next */
    int32_t size;  /* bytes of the plane */
} TervolinPlane;

/* A caller's frame: as many entries as the pixel format has planes in memory
 * (one for packed formats, three for planar YUV, one for greyscale); the rest
 * are ignored on input. */
typedef struct TervolinPlanes {
    TervolinPlane plane[4];
} TervolinPlanes;

/* The layout is part of the binary interface. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#ifdef __cplusplus
#define TERVOLIN_STATIC_ASSERT(e, m) static_assert(e, m)
#else
#define TERVOLIN_STATIC_ASSERT(e, m) _Static_assert(e, m)
#endif
TERVOLIN_STATIC_ASSERT(sizeof(TervolinFrameType) == 12, "TervolinFrameType is 12 bytes");
TERVOLIN_STATIC_ASSERT(sizeof(TervolinFrameTypeEx) == 36, "TervolinFrameTypeEx is 36 bytes");
TERVOLIN_STATIC_ASSERT(offsetof(TervolinFrameTypeEx, version) == 12, "version at 12");
TERVOLIN_STATIC_ASSERT(offsetof(TervolinFrameTypeEx, ex_format) == 16, "ex_format at 16");
TERVOLIN_STATIC_ASSERT(offsetof(TervolinFrameTypeEx, flags) == 20, "flags at 20");
TERVOLIN_STATIC_ASSERT(offsetof(TervolinFrameTypeEx, color_space) == 24, "color_space at 24");
TERVOLIN_STATIC_ASSERT(offsetof(TervolinFrameTypeEx, range) == 28, "range at 28");
TERVOLIN_STATIC_ASSERT(offsetof(TervolinFrameTypeEx, interlace) == 32, "interlace at 32");
/* 16 and 64 bytes for a 64-bit caller; 12 and 48 in the 32-bit build. */
TERVOLIN_STATIC_ASSERT(sizeof(TervolinPlane) == sizeof(void*) + 8, "TervolinPlane layout");
TERVOLIN_STATIC_ASSERT(offsetof(TervolinPlane, pitch) == sizeof(void*), "pitch follows data");
TERVOLIN_STATIC_ASSERT(offsetof(TervolinPlane, size) == sizeof(void*) + 4, "size follows pitch");
TERVOLIN_STATIC_ASSERT(sizeof(TervolinPlanes) == 4 * sizeof(TervolinPlane), "four planes");
TERVOLIN_STATIC_ASSERT(sizeof(void*) != 8 || sizeof(TervolinPlanes) == 64, "64 bytes on x86-64");
#undef TERVOLIN_STATIC_ASSERT
#endif

/* ---- Utilities: no library and no handle needed ------------------------- */

/* {0, 0, TERVOLIN_ANY}: the target a caller passes to ask for the defaults.
 * Any thread, any time. */
TERVOLIN_API TervolinFrameType TervolinFrameTypeAny(void);

/* The name of a format, result, colour space or parameter id (kind: a
 * TervolinStringKind), e.g. (2, -4) gives "INVALID_HANDLE". Unknown ids give
 * "????" for formats and "UNKNOWN" otherwise; an unknown kind gives "".
 * Never null; the text is constant and owned by the library. Needs no
 * tervolin_library_init, takes no lock, any thread, any time. */
TERVOLIN_API const char* tervolin_get_string(int32_t kind, int32_t value);

/* ---- Library ------------------------------------------------------------ */

/* Creates the library on the first call, counts later ones. Always 0. */
TERVOLIN_API int32_t tervolin_library_init(void);

/* The number of tervolin_library_init calls not yet closed; 0 without a
 * library. Never fails. */
TERVOLIN_API int32_t tervolin_library_ref_count(void);

/* Drops one reference. The last one destroys every instance still open (in
 * any state) and the library; handle numbering starts again at 1 after the
 * next init. Without a library it does nothing. */
TERVOLIN_API void tervolin_library_close(void);

/* ---- Instances and parameters ------------------------------------------- */

/* Opens a codec instance, idle, and stores its handle (1, 2, 3, ...; never
 * reused while the library lives) in *handle.
 * -3 handle null (nothing else happens); -2 no library (*handle = 0);
 * -1 the instance could not be created (*handle = 0). */
TERVOLIN_API TervolinResult tervolin_open(int32_t* handle);

/* Destroys an instance in any state, with its threads and buffers.
 * -2 no library; -4 not open (also when closed before). */
TERVOLIN_API TervolinResult tervolin_close(int32_t handle);

/* Sets a parameter from *data (size must be 4).
 * -3 data null; -9 size != 4; -6 TERVOLIN_ENABLE_*_ROUTES while not idle;
 * -8 an id that cannot be set. TERVOLIN_NUM_THREADS takes effect at the next
 * begin or frame call. */
TERVOLIN_API TervolinResult tervolin_set_param(int32_t handle, int32_t id, const int32_t* data,
                                               int32_t size);

/* As tervolin_set_param with the value passed directly. */
TERVOLIN_API TervolinResult tervolin_set_param_value(int32_t handle, int32_t id, int32_t value);

/* Reads a parameter into *data (size must be 4). For TERVOLIN_SUPPORTS_FLIP,
 * TERVOLIN_SUPPORTS_16U_MAX_32768 and TERVOLIN_DEFAULT_COUNTERPART_FORMAT,
 * *data is first read as the format id to ask about.
 * -3 data null; -9 size != 4; -8 an id that cannot be read; -5 (with *data 0)
 * a format without a default route for the two SUPPORTS_ queries. */
TERVOLIN_API TervolinResult tervolin_get_param(int32_t handle, int32_t id, int32_t* data,
                                               int32_t size);

/* ---- Queries ------------------------------------------------------------ */

/* Resolves and checks a compression from `in` (a pixel format) to `out` (a
 * compressed format, or TERVOLIN_ANY / null for the default counterpart), and
 * writes the resolved target back into `out` when given. *headerSize gets the
 * stream header size (32) and *maxFrameSize the largest compressed frame.
 * -3 in null; -17, -14, -15, -16, -18 for the options of the frame types;
 * -5 no route for the pair, zero or mismatched sizes.
 * A query changes no state of the instance but records its options (flip,
 * interlacing, colour space, range) in the instance's configuration, also
 * when it fails. */
TERVOLIN_API TervolinResult tervolin_compress_query(int32_t handle, const TervolinFrameType* in,
                                                    TervolinFrameType* out, uint32_t* headerSize,
                                                    int32_t* maxFrameSize);

/* Checks that a stream whose header is the headerSize bytes at `header` can be
 * decompressed to `out` (null or format 0 / TERVOLIN_ANY: the default output
 * format), writes the resolved output into `out` and the stream's own frame
 * type into `info` when given.
 * -3 header null; -11 the header is refused; -17, -14, -15, -16, -18 for the
 * options; -5 no route or a size that does not match the stream. */
TERVOLIN_API TervolinResult tervolin_decompress_query(int32_t handle, const void* header,
                                                      int32_t headerSize, TervolinFrameType* out,
                                                      TervolinFrameType* info);

/* Checks the caller's planes for a frame of the given type.
 * -3 a null pointer; -5 no route for the format or its sizes; -7 the planes
 * do not fit (too small, misaligned pitch). */
TERVOLIN_API TervolinResult tervolin_check_data_format(int32_t handle,
                                                       const TervolinFrameType* frameType,
                                                       const TervolinPlanes* planes);

/* Describes the planes of one contiguous buffer at `base` for a frame of the
 * given type (base may be null: pointers null, pitches and sizes still
 * filled); unused entries are zero.
 * -3 a null pointer; -5 no route for the format or its sizes. */
TERVOLIN_API TervolinResult tervolin_init_planes_common(int32_t handle,
                                                        const TervolinFrameType* frameType,
                                                        TervolinPlanes* out, void* base);

/* ---- Compression -------------------------------------------------------- */

/* Begins a compression (instance idle -> compressing): the query's checks and
 * results, then *header points at the stream header bytes, owned by the
 * instance and unchanged until its next begin or its close.
 * -6 not idle (nothing changes); otherwise the query's results; -1 memory
 * could not be had (the instance stays idle). */
TERVOLIN_API TervolinResult tervolin_compress_begin(int32_t handle, const TervolinFrameType* in,
                                                    TervolinFrameType* out, const void** header,
                                                    int32_t* headerSize, int32_t* maxFrameSize);

/* Compresses one frame from the caller's planes into dst, which must hold
 * the maximum frame size reported by the begin; *size gets the frame size.
 * -6 not compressing; -3 a null pointer; -7 the planes do not fit the stream
 * (*size = 0, nothing written, the stream goes on); -1 memory could not be
 * had (*size = 0, nothing written). Once a stream has begun, frame calls
 * allocate nothing. */
TERVOLIN_API TervolinResult tervolin_compress(int32_t handle, const TervolinPlanes* in, void* dst,
                                              int32_t* size);

/* Ends a compression (compressing -> idle). -6 when not compressing. */
TERVOLIN_API TervolinResult tervolin_compress_end(int32_t handle);

/* ---- Decompression ------------------------------------------------------ */

/* Begins a decompression (idle -> decompressing) with the checks and results
 * of tervolin_decompress_query; the header is copied.
 * -6 not idle; otherwise the query's results; -1 memory could not be had
 * (the instance stays idle). */
TERVOLIN_API TervolinResult tervolin_decompress_begin(int32_t handle, const void* header,
                                                      int32_t headerSize, TervolinFrameType* out,
                                                      TervolinFrameType* info);

/* Decompresses the srcSize bytes at src into the caller's planes.
 * -6 not decompressing; -3 a null pointer or a negative srcSize; -7 the planes
 * do not fit the stream; -12 the frame belongs to another stream; -13 the
 * frame is damaged or truncated; -1 other failures. Compressed frames are
 * untrusted: nothing is read outside src or written outside the planes. A
 * failure found before decoding leaves the planes untouched; a coding error
 * met while decoding (-13) may leave them partly written. The stream goes on
 * after any failure. */
TERVOLIN_API TervolinResult tervolin_decompress(int32_t handle, const void* src, int32_t srcSize,
                                                const TervolinPlanes* out);

/* Ends a decompression (decompressing -> idle). -6 when not decompressing. */
TERVOLIN_API TervolinResult tervolin_decompress_end(int32_t handle);

#ifdef __cplusplus
}
#endif

#endif /* TERVOLIN_H */
