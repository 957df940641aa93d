/*
 * Places the packed front ends' work planes and splits each row for the row driver. SetupPlanes
 * checks the image pitch, measures how far the image row paired with plane row 0 sits from a
 * 16-byte boundary, and turns that into a phase with the family's callback. LayOutPlanes then
 * staggers the planes by that phase. SplitRow cuts rows at plane 0's boundary.
 */
#include "imgproc/frontends/packed_rows.h"

#include "engine/debug_log.h"

namespace packed {

uint64_t PairedFirstRow(const PlaneRef& image, int32_t height, bool flip) {
    const int64_t offset = flip ? int64_t{image.pitch} * (int64_t{height} - 1) : 0;
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(image.data)) +
           static_cast<uint64_t>(offset);
}

void LayOutPlanes(uint8_t* workBuffer, int64_t pitch, int32_t height, int64_t phase,
                  int32_t planeCount, PlaneRef planes[4]) {
    const uint64_t base = reinterpret_cast<uintptr_t>(workBuffer);
    const uint64_t planeBytes = static_cast<uint64_t>(pitch) * static_cast<uint64_t>(height);
    const uint64_t k = static_cast<uint64_t>(phase);
    uint64_t next = base;
    for (int32_t i = 0; i < 4; ++i) {
        if (i >= planeCount) {
            planes[i] = PlaneRef{};
            continue;
        }
        // Rounds next + k up to 1024, then backs off k; e.g. next = 4100, k = 3, i = 1 gives 5120
        // - 3 + 256 = 5373.
        const uint64_t start = ((next + k + 1023) & ~uint64_t{1023}) - k + 256 * uint64_t(i);
        planes[i] = PlaneRef{workBuffer + (start - base), static_cast<int32_t>(pitch)};
        next = start + planeBytes;
    }
}

void SetupPlanes(const PlaneRef& image, int32_t height, bool flip, const char* family,
                 int64_t planePitch, int64_t (*pixelsToBoundary)(int64_t bytes),
                 uint8_t* workBuffer, int32_t planeCount, PlaneRef planes[4]) {
    if (image.pitch % 4 != 0) {
        DebugLog("ERROR: %s rows are not 4 byte aligned (rowPitch: %d)", family, image.pitch);
        return;
    }
    // Negating modulo 16 gives the bytes to the next boundary: 7 for an address ending in 9, 0
    // when aligned.
    const auto bytes = static_cast<int64_t>((0 - PairedFirstRow(image, height, flip)) & 15);
    LayOutPlanes(workBuffer, planePitch, height, pixelsToBoundary(bytes), planeCount, planes);
}

RowSplit SplitRow(const uint8_t* plane0Row, int32_t width) {
    const int32_t toBoundary =
        static_cast<int32_t>((0 - reinterpret_cast<uintptr_t>(plane0Row)) & 15);
    int32_t head = toBoundary < width ? toBoundary : width;
    // Width 40 with head 7 gives body 32 and tail 1; width 20 gives body 0, so the whole row
    // becomes head.
    const int32_t body = (width - head) / kGroupPixels * kGroupPixels;
    if (body == 0) head = width;
    return {head, body, width - head - body};
}

}  // namespace packed
