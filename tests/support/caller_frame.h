// A caller's frame for tests through the exports: the planes of a pixel
// format in one buffer, with a chosen pitch slack and start offset, guard
// bytes around every plane, and content that depends only on the format, the
// size, a seed and the row's place in the picture, so that frames of one
// picture in different layouts compress to the same bytes.
#pragma once

#include <tervolin.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace interface_test {

// The planes of a pixel format in memory.
struct PlaneGeometry {
    int32_t count = 0;
    int32_t rowBytes[3] = {};
    int32_t rows[3] = {};
    int32_t unit = 1;  // required alignment of pointers and pitches
};

// Bytes of one pixel of a packed format (on average for 4:2:2); 0 for planar
// formats.
inline int32_t PackedPixelBytes(int32_t format) {
    switch (format) {
        case TERVOLIN_RGB:
        case TERVOLIN_BGR:
        case TERVOLIN_V308:
            return 3;
        case TERVOLIN_YUY2:
        case TERVOLIN_UYVY:
            return 2;
        case TERVOLIN_BGRX:
        case TERVOLIN_XRGB:
        case TERVOLIN_RGBX:
        case TERVOLIN_XBGR:
        case TERVOLIN_BGRA:
        case TERVOLIN_ARGB:
        case TERVOLIN_RGBA:
        case TERVOLIN_ABGR:
        case TERVOLIN_V408X:
        case TERVOLIN_VUYX:
        case TERVOLIN_AYUV:
        case TERVOLIN_V408A:
        case TERVOLIN_VUYA:
            return 4;
        default:
            return 0;
    }
}

inline PlaneGeometry FormatGeometry(int32_t format, int32_t width, int32_t height) {
    PlaneGeometry g;
    if (const int32_t pixelBytes = PackedPixelBytes(format)) {
        g.count = 1;
        g.rowBytes[0] = pixelBytes * width;
        g.rows[0] = height;
        g.unit = 4;
        return g;
    }
    g.count = format == TERVOLIN_Y8 ? 1 : 3;
    const bool subsampled = format == TERVOLIN_I420 || format == TERVOLIN_YV12;
    for (int32_t p = 0; p < g.count; ++p) {
        g.rowBytes[p] = p && subsampled ? width / 2 : width;
        g.rows[p] = p && subsampled ? height / 2 : height;
    }
    return g;
}

// The byte of a 4-byte pixel that carries no component (X), or -1.
inline int32_t FillerByte(int32_t format) {
    switch (format) {
        case TERVOLIN_BGRX:
        case TERVOLIN_RGBX:
        case TERVOLIN_V408X:
        case TERVOLIN_VUYX:
            return 3;
        case TERVOLIN_XRGB:
        case TERVOLIN_XBGR:
            return 0;
        default:
            return -1;
    }
}

struct CallerFrame {
    // Pitch: the row rounded up to the format's unit, plus `extraPitch`
    // bytes; plane 0 starts `offset` bytes past a 64-byte boundary (0..63).
    // Both must be multiples of the unit for the frame to be valid. With
    // `mirrored`, the picture's rows are stored bottom-up. A UYVY frame holds
    // the picture of the YUY2 frame of the same seed: each byte changes places
    // with its neighbour.
    CallerFrame(int32_t format, int32_t width, int32_t height, int32_t extraPitch, int32_t offset,
                uint32_t seed, bool mirrored = false)
        : geometry(FormatGeometry(format, width, height)) {
        size_t total = 0;
        for (int32_t p = 0; p < geometry.count; ++p) {
            // The last row too is rounded up to the unit, as the library asks.
            const int32_t unit = geometry.unit;
            const int32_t rowBytes = (geometry.rowBytes[p] + unit - 1) / unit * unit;
            planes.plane[p].pitch = rowBytes + extraPitch;
            planes.plane[p].size = (geometry.rows[p] - 1) * planes.plane[p].pitch + rowBytes;
            total += static_cast<size_t>(planes.plane[p].size) + kGuard;
        }
        bytes.assign(total + kGuard + 64, kGuardByte);
        const uintptr_t start = reinterpret_cast<uintptr_t>(bytes.data()) + kGuard;
        size_t at = kGuard + (static_cast<uintptr_t>(offset) - start % 64 + 64) % 64;
        // Smooth content with noise, so both coded and raw blocks occur.
        const uint32_t amplitude = seed % 5 == 0 ? 256 : 4;
        const int32_t swapped = format == TERVOLIN_UYVY ? 1 : 0;
        for (int32_t p = 0; p < geometry.count; ++p) {
            planes.plane[p].data = bytes.data() + at;
            for (int32_t y = 0; y < geometry.rows[p]; ++y) {
                const int32_t row = mirrored ? geometry.rows[p] - 1 - y : y;
                for (int32_t x = 0; x < geometry.rowBytes[p]; ++x) {
                    const int32_t i = x ^ swapped;
                    Row(p, y)[x] = static_cast<uint8_t>((i * 3 + row * 5 + p * 40) / 2 +
                                                        Noise(seed, i, row, p) % amplitude);
                }
            }
            at += static_cast<size_t>(planes.plane[p].size) + kGuard;
        }
    }

    // Every filler byte (FillerByte) of the frame set to `value`.
    void SetFiller(int32_t format, uint8_t value) {
        const int32_t filler = FillerByte(format);
        if (filler < 0) return;
        for (int32_t y = 0; y < geometry.rows[0]; ++y)
            for (int32_t x = filler; x < geometry.rowBytes[0]; x += 4)
                Row(0, y)[x] = value;
    }

    uint8_t* Row(int32_t p, int32_t y) const {
        return static_cast<uint8_t*>(planes.plane[p].data) + y * planes.plane[p].pitch;
    }

    // The rows (not the bytes between them) equal those of `other`.
    bool SameRows(const CallerFrame& other) const {
        for (int32_t p = 0; p < geometry.count; ++p)
            for (int32_t y = 0; y < geometry.rows[p]; ++y)
                if (std::memcmp(Row(p, y), other.Row(p, y),
                                static_cast<size_t>(geometry.rowBytes[p])) != 0)
                    return false;
        return true;
    }

    // Bytes outside the rows (guards and the gaps between rows) that differ
    // from `before`, a copy of `bytes` taken earlier.
    size_t ChangedOutsideRows(const std::vector<uint8_t>& before) const {
        size_t changed = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            bool inRow = false;
            for (int32_t p = 0; p < geometry.count && !inRow; ++p) {
                const auto* start = static_cast<const uint8_t*>(planes.plane[p].data);
                const std::ptrdiff_t at = bytes.data() + i - start;
                inRow = at >= 0 && at < planes.plane[p].size &&
                        at % planes.plane[p].pitch < geometry.rowBytes[p];
            }
            if (!inRow && bytes[i] != before[i]) ++changed;
        }
        return changed;
    }

    static uint32_t Noise(uint32_t seed, int32_t x, int32_t y, int32_t p) {
        uint32_t h = seed * 2654435761u ^ static_cast<uint32_t>(x) * 40503u ^
                     static_cast<uint32_t>(y) * 2246822519u ^
                     static_cast<uint32_t>(p) * 3266489917u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        return h;
    }

    static constexpr size_t kGuard = 32;
    static constexpr uint8_t kGuardByte = 0xA5;
    PlaneGeometry geometry;
    std::vector<uint8_t> bytes;
    TervolinPlanes planes{};
};

}  // namespace interface_test
