#include "importer/chunk_buffers.h"

#include <system_error>
#include <utility>

namespace premiere {

std::vector<std::uint8_t> ChunkBuffers::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.empty()) return {};
    std::vector<std::uint8_t> buffer = std::move(kept_.back());
    kept_.pop_back();
    return buffer;
}

void ChunkBuffers::give(std::vector<std::uint8_t>&& buffer) noexcept {
    if (buffer.empty()) return;
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        if (kept_.size() < kKept) kept_.push_back(std::move(buffer));
    } catch (const std::system_error&) {
        // The lock failed: the buffer is freed with the caller's request.
    }
}

}  // namespace premiere
