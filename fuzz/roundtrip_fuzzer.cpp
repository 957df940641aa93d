// Fuzz target: compress then decompress through the exported functions, with
// the route, target, size, interlacing, thread count, colour conversion and
// caller layout drawn from the input and the pixels taken from the rest of
// it. A frame compressed to its own format's counterpart must come back
// exactly, save the filler byte of a 4-byte format without alpha, which must
// come back as 255 whatever the input held. A frame compressed to another
// format (RGB to YUV, 4:4:4 to 4:2:2, 4:2:0 or luma, packed 4:2:2 to 4:2:0:
// the converting routes) is decoded twice, into buffers of different
// contents, and both decodes must agree on every byte of the frame, so that
// every byte is written; a YUV source bound for a YUV format keeps its luma
// exactly. In every case the padding between and after the output's rows
// must stay as it was; a mismatch, a padding write or any memory error is a
// finding.
//
//   byte 0  route (pixel format)   byte 3  bits 0-2: threads - 1 (mod 3),
//   byte 1  width                          bit 3: flip,
//   byte 2  height                         bits 4-6: target (0: own
//                                          counterpart, else a compressed
//                                          format), bit 7: BT.601 (else 709)
//                                  byte 4  bit 0: interlaced,
//                                          bits 1-6: pitch slack (in units),
//                                          bit 7: full range (else limited)
//   bytes 5... pixels, repeated over every plane
//
// Packed formats take pitches and pointers in multiples of 4 bytes; flip
// applies to the 3- and 4-byte ones only (the others refuse it).
//
// Frames are at most 128 x 128 (5 slices), so up to 3 threads already let
// slices run concurrently; more would only add idle workers, which cost
// far more than the frame when the machine is busy.
#include <tervolin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct RouteShape {
    int32_t format;
    int planes;
    bool subsampled;        // 4:2:0 chroma
    int32_t bytesPerPixel;  // 2 to 4: packed, with rows and pointers in units of 4 bytes
    int fillerByte = -1;    // of a 4-byte pixel without alpha
    // Luma in plane 0: every byte (planar) or the bytes at this offset of
    // every 2 (packed 4:2:2); -1 for none checked.
    int lumaOffset = -1;
};

constexpr RouteShape kRoutes[] = {
    {TERVOLIN_I420, 3, true, 1, -1, 0},  {TERVOLIN_YV12, 3, true, 1, -1, 0},
    {TERVOLIN_I444, 3, false, 1, -1, 0}, {TERVOLIN_YV24, 3, false, 1, -1, 0},
    {TERVOLIN_Y8, 1, false, 1, -1, 0},   {TERVOLIN_YUY2, 1, false, 2, -1, 0},
    {TERVOLIN_UYVY, 1, false, 2, -1, 1}, {TERVOLIN_RGB, 1, false, 3},
    {TERVOLIN_BGR, 1, false, 3},      {TERVOLIN_V308, 1, false, 3},
    {TERVOLIN_RGBX, 1, false, 4, 3},  {TERVOLIN_XRGB, 1, false, 4, 0},
    {TERVOLIN_BGRX, 1, false, 4, 3},  {TERVOLIN_XBGR, 1, false, 4, 0},
    {TERVOLIN_RGBA, 1, false, 4},     {TERVOLIN_ARGB, 1, false, 4},
    {TERVOLIN_BGRA, 1, false, 4},     {TERVOLIN_ABGR, 1, false, 4},
    {TERVOLIN_V408X, 1, false, 4, 3}, {TERVOLIN_VUYX, 1, false, 4, 3},
    {TERVOLIN_V408A, 1, false, 4},    {TERVOLIN_AYUV, 1, false, 4},
    {TERVOLIN_VUYA, 1, false, 4},
};

// The compressed formats a frame may be bound for; 0 asks for the route's
// own counterpart.
constexpr int32_t kTargets[] = {0,
                                TERVOLIN_COMP_RGB,
                                TERVOLIN_COMP_RGBA,
                                TERVOLIN_COMP_YUV444,
                                TERVOLIN_COMP_YUV422,
                                TERVOLIN_COMP_YUV420,
                                TERVOLIN_COMP_YUV400,
                                TERVOLIN_COMP_YUV444A};

bool IsYuvTarget(int32_t target) {
    return target != TERVOLIN_COMP_RGB && target != TERVOLIN_COMP_RGBA;
}

void Fail() {
    std::abort();
}

constexpr int32_t kMaxThreads = 3;

// One instance per thread count, so that no input restarts a worker pool.
int32_t Handle(int32_t threads) {
    static const std::vector<int32_t> handles = [] {
        tervolin_library_init();
        std::vector<int32_t> all(kMaxThreads);
        for (int32_t i = 0; i < kMaxThreads; ++i) {
            if (tervolin_open(&all[static_cast<size_t>(i)]) != TERVOLIN_OK ||
                tervolin_set_param_value(all[static_cast<size_t>(i)], TERVOLIN_NUM_THREADS,
                                         i + 1) != TERVOLIN_OK) {
                Fail();
            }
        }
        return all;
    }();
    return handles[static_cast<size_t>(threads - 1)];
}

// Caller planes of a frame in one buffer, each row `slack` units longer than
// its bytes rounded up to the unit (1, or 4 for packed pixels), every byte
// starting as `fill`.
struct Frame {
    Frame(const RouteShape& route, int32_t width, int32_t height, int32_t slack, uint8_t fill = 0)
        : planeCount(route.planes) {
        const int32_t unit = route.bytesPerPixel == 1 ? 1 : 4;
        size_t offsets[3] = {};
        for (int p = 0; p < route.planes; ++p) {
            const int32_t w = (p && route.subsampled ? width / 2 : width) * route.bytesPerPixel;
            const int32_t h = p && route.subsampled ? height / 2 : height;
            bytesPerRow[p] = w;
            rows[p] = h;
            const int32_t rowBytes = (w + unit - 1) / unit * unit;
            planes.plane[p].pitch = rowBytes + slack * unit;
            planes.plane[p].size = (h - 1) * planes.plane[p].pitch + rowBytes;
            offsets[p] = bytes.size();
            bytes.resize(bytes.size() + static_cast<size_t>(planes.plane[p].size), fill);
        }
        for (int p = 0; p < route.planes; ++p)
            planes.plane[p].data = bytes.data() + offsets[p];
    }
    uint8_t* Row(int p, int32_t y) {
        return static_cast<uint8_t*>(planes.plane[p].data) + y * planes.plane[p].pitch;
    }
    // Whether every byte between the rows (up to the next row or the plane's
    // end) still holds `fill`.
    bool PaddingHolds(uint8_t fill) {
        for (int p = 0; p < planeCount; ++p) {
            const uint8_t* planeEnd = Row(p, 0) + planes.plane[p].size;
            for (int32_t y = 0; y < rows[p]; ++y) {
                const uint8_t* next =
                    std::min<const uint8_t*>(Row(p, y) + planes.plane[p].pitch, planeEnd);
                for (const uint8_t* b = Row(p, y) + bytesPerRow[p]; b < next; ++b) {
                    if (*b != fill) return false;
                }
            }
        }
        return true;
    }

    int planeCount;
    std::vector<uint8_t> bytes;
    TervolinPlanes planes{};
    int32_t bytesPerRow[3] = {};
    int32_t rows[3] = {};
};

// Whether the frames agree on every byte of every row.
bool SameFrame(Frame& a, Frame& b) {
    for (int p = 0; p < a.planeCount; ++p) {
        for (int32_t y = 0; y < a.rows[p]; ++y) {
            if (std::memcmp(a.Row(p, y), b.Row(p, y), static_cast<size_t>(a.bytesPerRow[p])) != 0)
                return false;
        }
    }
    return true;
}

// Whether the luma samples of plane 0 agree.
bool SameLuma(const RouteShape& route, Frame& a, Frame& b) {
    const int32_t step = route.bytesPerPixel == 2 ? 2 : 1;
    for (int32_t y = 0; y < a.rows[0]; ++y) {
        for (int32_t x = route.lumaOffset; x < a.bytesPerRow[0]; x += step) {
            if (a.Row(0, y)[x] != b.Row(0, y)[x]) return false;
        }
    }
    return true;
}

// One decode into `output`, whose padding must keep `fill`.
bool Decode(int32_t handle, const uint8_t* compressed, int32_t size, Frame& output, uint8_t fill) {
    return tervolin_decompress(handle, compressed, size, &output.planes) == TERVOLIN_OK &&
           output.PaddingHolds(fill);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const RouteShape& route = kRoutes[data[0] % (sizeof kRoutes / sizeof kRoutes[0])];
    const int32_t width = 4 + data[1] % 125;
    const int32_t height = 4 + data[2] % 125;
    const int32_t threads = 1 + (data[3] & 7) % kMaxThreads;
    const bool flip = route.bytesPerPixel >= 3 && (data[3] & 8);
    const int32_t target = kTargets[(data[3] >> 4) & 7];
    const bool interlaced = data[4] & 1;
    const int32_t slack = (data[4] >> 1) & 63;
    const uint8_t* pixels = data + 5;
    const size_t pixelCount = size - 5;

    const int32_t handle = Handle(threads);
    TervolinFrameTypeEx in = {};
    in.width = width;
    in.height = height;
    in.format = TERVOLIN_EXTENDED;
    in.version = 1;
    in.ex_format = route.format;
    in.interlace = interlaced ? 1 : 0;
    in.flags = flip ? 1 : 0;
    if (target != 0) {
        in.color_space = (data[3] & 0x80) ? TERVOLIN_BT601 : TERVOLIN_BT709;
        in.range = (data[4] & 0x80) ? TERVOLIN_RANGE_FULL : TERVOLIN_RANGE_LIMITED;
    }
    // The route's own counterpart, and the target resolved for this frame.
    TervolinFrameType own = {0, 0, TERVOLIN_ANY};
    TervolinFrameType resolved = {0, 0, target != 0 ? target : TERVOLIN_ANY};
    const void* header = nullptr;
    int32_t headerSize = 0, maxFrameSize = 0;
    if (tervolin_compress_query(handle, reinterpret_cast<TervolinFrameType*>(&in), &own, nullptr,
                                nullptr) != TERVOLIN_OK ||
        tervolin_compress_begin(handle, reinterpret_cast<TervolinFrameType*>(&in), &resolved,
                                &header, &headerSize, &maxFrameSize) != TERVOLIN_OK) {
        // A size the route refuses (odd 4:2:0 or 4:2:2 sizes, interlaced
        // heights), or a target without a route from this format.
        return 0;
    }
    const bool exact = resolved.format == own.format;
    const std::vector<uint8_t> headerCopy(static_cast<const uint8_t*>(header),
                                          static_cast<const uint8_t*>(header) + headerSize);

    Frame input(route, width, height, slack);
    size_t next = 0;
    for (int p = 0; p < route.planes; ++p) {
        for (int32_t y = 0; y < input.rows[p]; ++y) {
            for (int32_t x = 0; x < input.bytesPerRow[p]; ++x) {
                input.Row(p, y)[x] = pixelCount ? pixels[next++ % pixelCount] : 0;
            }
        }
    }
    // Not zero-filled: filling the maximum frame size (at least 256 KB) would
    // cost more than the round trip of a small frame.
    const std::unique_ptr<uint8_t[]> compressed(new uint8_t[static_cast<size_t>(maxFrameSize)]);
    int32_t compressedSize = 0;
    if (tervolin_compress(handle, &input.planes, compressed.get(), &compressedSize) != 0 ||
        compressedSize < 32 || compressedSize > maxFrameSize ||
        std::memcmp(compressed.get(), headerCopy.data(), 32) != 0 ||
        tervolin_compress_end(handle) != TERVOLIN_OK) {
        Fail();
    }

    // The output's bytes start as a value that the padding must still hold
    // after the decode.
    constexpr uint8_t kUnwritten = 0xa5;
    TervolinFrameTypeEx sameFormat = in;
    sameFormat.width = sameFormat.height = 0;
    if (tervolin_decompress_begin(handle, headerCopy.data(), headerSize,
                                  reinterpret_cast<TervolinFrameType*>(&sameFormat),
                                  nullptr) != TERVOLIN_OK) {
        if (exact) Fail();
        return 0;  // a converting route without its way back
    }
    Frame output(route, width, height, slack + 3, kUnwritten);
    if (!Decode(handle, compressed.get(), compressedSize, output, kUnwritten)) Fail();
    if (!exact) {
        // Unwritten bytes would keep the other fill.
        constexpr uint8_t kOtherFill = 0x5a;
        Frame again(route, width, height, slack + 3, kOtherFill);
        if (!Decode(handle, compressed.get(), compressedSize, again, kOtherFill) ||
            !SameFrame(output, again)) {
            Fail();
        }
    }
    if (tervolin_decompress_end(handle) != TERVOLIN_OK) Fail();
    if (!exact) {
        if (IsYuvTarget(resolved.format) && route.lumaOffset >= 0 && !SameLuma(route, input, output))
            Fail();
        return 0;
    }
    if (route.fillerByte >= 0) {
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x)
                input.Row(0, y)[4 * x + route.fillerByte] = 255;
        }
    }
    if (!SameFrame(input, output)) Fail();
    return 0;
}
