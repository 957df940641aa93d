#pragma once
// Buffers for compressed frames, handed from one frame request of a video
// stream to the next. A frame's chunk is then read into memory that is
// already allocated and mapped, rather than into a fresh allocation the size
// of a frame that is zeroed, faulted in page by page and unmapped again for
// every frame. Requests of one stream are read and released on several
// threads at once (the asynchronous importer), so the pool has its own lock.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace premiere {

class ChunkBuffers {
public:
    ChunkBuffers() { kept_.reserve(kKept); }

    // A kept buffer, stale contents and all, or an empty one when none is
    // kept.
    std::vector<std::uint8_t> take();
    // Keeps the buffer for a later take; when the pool is full (or the lock
    // fails) the buffer is freed instead. Never throws: requests give their
    // buffers back from their destructors.
    void give(std::vector<std::uint8_t>&& buffer) noexcept;

private:
    // About as many frames as a host keeps in flight at once; buffers past
    // that are freed, so the pool never holds more than this many frames.
    static constexpr std::size_t kKept = 8;

    std::mutex mutex_;
    // Capacity reserved up front: keeping a buffer never allocates.
    std::vector<std::vector<std::uint8_t>> kept_;
};

}  // namespace premiere
