// Helpers of the engine's stream tests: stream headers written by hand from
// the header layout, and caller frames with chosen pitches and addresses.
#pragma once

#include <tervolin.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/format/stream_header.h"
#include "engine/tervolin_engine.h"

namespace engine_test {

struct HeaderFields {
    int32_t compressedFormat = TERVOLIN_COMP_YUV420;
    int32_t width = 64;
    int32_t height = 30;
    uint32_t flags = (2u << 20) | (1u << 17);  // per-frame tables
    int32_t sliceHeight = 28;
    uint8_t version = 7;
    uint8_t colorSpace = 2;
    uint8_t maxCodeLength = 12;
};

inline std::vector<uint8_t> MakeHeader(const HeaderFields& f, size_t extraBytes = 0) {
    std::vector<uint8_t> bytes(32 + extraBytes, 0);
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    std::memcpy(bytes.data(), "TRVN", 4);
    std::memcpy(&bytes[4], &length, 4);
    bytes[8] = f.version;
    bytes[9] = static_cast<uint8_t>(f.compressedFormat);
    bytes[10] = f.maxCodeLength;
    bytes[11] = f.colorSpace;
    std::memcpy(&bytes[12], &f.flags, 4);
    std::memcpy(&bytes[16], &f.width, 4);
    std::memcpy(&bytes[20], &f.height, 4);
    std::memcpy(&bytes[24], &f.width, 4);
    std::memcpy(&bytes[28], &f.sliceHeight, 4);
    return bytes;
}

// One caller plane inside its own allocation: `pitch` bytes per row, the
// first row `offset` bytes past a 64-byte boundary.
struct CallerPlane {
    std::vector<uint8_t> storage;
    uint8_t* data = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t rows = 0;

    CallerPlane(int32_t w, int32_t r, int32_t p, int32_t offset)
        : storage(static_cast<size_t>(p) * r + 128), pitch(p), width(w), rows(r) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(storage.data());
        data = storage.data() + ((64 - base % 64) % 64) + offset;
    }
    uint8_t* Row(int32_t y) { return data + static_cast<size_t>(y) * pitch; }
    const uint8_t* Row(int32_t y) const { return data + static_cast<size_t>(y) * pitch; }
    PlaneInfo Info() const { return PlaneInfo{data, pitch, pitch * rows, false}; }
};

}  // namespace engine_test
