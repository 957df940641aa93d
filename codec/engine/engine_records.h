// Records the engine keeps per stream, per plane, per block and per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct StreamHeader;

// Records written by different worker threads are padded on both sides so
// that no two of them share a cache line, or a pair of lines the processor
// prefetches together.
constexpr size_t kThreadRecordPadding = 512;

// One plane of a frame as the engine tracks it.
struct PlaneInfo {
    uint8_t* data = nullptr;
    int32_t pitch = 0;  // bytes per row; negative for bottom-up rows
    int32_t size = 0;   // bytes
    // In a set of work planes: the plane is one of the caller's own, which
    // compression reads but never writes and the engine never frees.
    bool external = false;
};

// A buffer of work planes. It grows to the largest stream seen and is
// released with the engine.
struct WorkBuffer {
    std::unique_ptr<uint8_t[]> raw;  // the allocation
    uint8_t* aligned = nullptr;      // `raw` rounded up to 16 bytes
    size_t capacity = 0;             // bytes usable from `aligned`
    PlaneInfo planes[4];             // laid out inside it
};

// Makes at least `bytes` usable from `aligned`; a buffer only grows, and
// growing discards its contents. False, with the buffer unchanged, when the
// memory cannot be had.
bool ReserveWorkBuffer(WorkBuffer& buffer, uint64_t bytes);

// The engine's own copy of a stream's header.
struct StreamHeaderBuffer {
    const StreamHeader* current = nullptr;  // the header in use, inside `bytes`
    std::vector<uint8_t> bytes;
};

// Timing statistics of one stage on one thread. The library exposes none of
// them; a disabled record is never written.
struct TimingRecord {
    char paddingBefore[kThreadRecordPadding];
    int64_t frequency = 0;  // counter ticks per second
    int64_t start = 0;      // counter at the start of the timed operation
    int64_t end = 0;        // counter at its end
    int64_t minimum = 0;    // shortest duration in microseconds; 0: none yet
    int64_t maximum = 0;    // longest duration in microseconds
    uint64_t total = 0;     // sum of durations in microseconds
    uint64_t count = 0;     // timed operations
    bool disabled = true;
    char paddingAfter[kThreadRecordPadding];
};

// A pipeline stage's timing, one record per worker thread.
struct ProfileSection {
    const char* name = nullptr;
    std::vector<TimingRecord> perThread;
};

// One block: one plane of one slice. Written by one worker thread at a time.
struct BlockState {
    char paddingBefore[kThreadRecordPadding];
    std::vector<uint64_t> counts;             // compress: symbol counts of the residuals
    const uint8_t* compressedData = nullptr;  // decompress: the block's flags byte
    uint64_t compressedSize = 0;   // decompress: bytes up to the next block or the frame end
    std::vector<uint8_t> encoded;  // compress: the coded payload, sized for the worst case
    int32_t encodedSize = 0;       // compress: payload bytes used in `encoded`
    int32_t coder = 0;             // index into the engine's coders
    int32_t plane = 0;
    int32_t slice = 0;
    int32_t predictor = 0;  // a Predictor
    int32_t flags = 0;      // bit 0: payload stored raw
    int32_t firstRow = 0;   // within its plane
    int32_t width = 0;      // samples per row of the plane
    int32_t rows = 0;       // the last slice may have fewer than the others
    char paddingAfter[kThreadRecordPadding];
};
