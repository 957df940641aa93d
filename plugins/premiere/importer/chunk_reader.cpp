/*
 * Reads a frame's chunk at once with readChunk, or ahead of time through ChunkReadAhead. There,
 * start queues one read on the task queue, take collects it by chunk number, and stop waits and
 * closes the file. The read task and the caller hand the shared fields over through the queue's
 * push and wait and through reading_. A failed read shows only as 0 from take, leaving the caller
 * to read the chunk itself.
 */
#include "importer/chunk_reader.h"

#include <stdexcept>
#include <system_error>

namespace premiere {

void readChunk(fileio::File& file, const AviChunkEntry& chunk, std::vector<std::uint8_t>& buffer) {
    const std::int64_t fileSize = file.size();
    // The offset is checked against the size before the subtraction, so fileSize - offset is never
    // negative; e.g. a 1000-byte file, offset 900, size 200: 200 > 100 throws.
    if (chunk.offset < 0 || chunk.offset > fileSize ||
        std::uint64_t(chunk.size) > std::uint64_t(fileSize - chunk.offset)) {
        throw std::runtime_error("chunk of " + std::to_string(chunk.size) + " bytes at " +
                                 std::to_string(chunk.offset) + " lies outside the file of " +
                                 std::to_string(fileSize) + " bytes");
    }
    if (buffer.size() < chunk.size) buffer.resize(chunk.size);
    file.seekChecked(chunk.offset);
    file.readChecked(buffer.data(), chunk.size);
}

void ChunkReadAhead::start(const std::u16string& path, std::size_t number,
                           const AviChunkEntry& chunk) noexcept {
    // reading_ keeps a second start from overwriting the fields while a read still uses them; the
    // acquire pairs with the release at the end of read.
    if (reading_.load(std::memory_order_acquire) || unavailable_) return;
    try {
        if (!queue_) queue_ = std::make_unique<threads::TaskQueue>();
        path_ = path;
        number_ = number;
        chunk_ = chunk;
        started_ = true;
        reading_.store(true, std::memory_order_relaxed);
        ticket_ = queue_->push([this] { read(); });
    } catch (const std::system_error&) {
        // No thread for the queue, or no lock.
        unavailable_ = !queue_;
        started_ = false;
        reading_.store(false, std::memory_order_relaxed);
    } catch (const std::exception&) {
        // No memory: nothing is queued.
        started_ = false;
        reading_.store(false, std::memory_order_relaxed);
    }
}

std::uint32_t ChunkReadAhead::take(std::size_t number, std::vector<std::uint8_t>& buffer) {
    // A read of another chunk is left running and not waited for.
    if (!started_ || number_ != number) return 0;
    queue_->wait(ticket_);
    started_ = false;
    if (!read_) return 0;
    // The swap hands the chunk to the caller without a copy and leaves the caller's old buffer as
    // buffer_ for the next read.
    buffer.swap(buffer_);
    return chunk_.size;
}

void ChunkReadAhead::stop() {
    if (queue_) queue_->wait(ticket_);
    started_ = false;
    file_.close();
    openPath_.clear();
    // Cleared so that the next start tries to open the file again.
    unavailable_ = false;
}

void ChunkReadAhead::read() noexcept {
    read_ = false;
    try {
        // Reopens when the path differs from the one open, so a changed path is read from the
        // right file.
        if (!file_.isOpen() || openPath_ != path_) {
            openPath_.clear();
            if (file_.open(path_, fileio::kOpenRead | fileio::kOpenShareRead)) {
                openPath_ = path_;
            } else {
                unavailable_ = true;
            }
        }
        if (!unavailable_) {
            readChunk(file_, chunk_, buffer_);
            read_ = true;
        }
    } catch (const std::exception&) {
        // A chunk outside the file, a failed read or no memory: the caller
        // reads the chunk itself and reports what fails.
    }
    reading_.store(false, std::memory_order_release);
}

}  // namespace premiere
