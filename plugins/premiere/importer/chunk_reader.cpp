#include "importer/chunk_reader.h"

#include <stdexcept>
#include <system_error>
#include <utility>

namespace premiere {

void readChunk(fileio::File& file, const AviChunkEntry& chunk, std::vector<std::uint8_t>& buffer) {
    const std::int64_t fileSize = file.size();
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

ChunkReadAhead::~ChunkReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ChunkReadAhead::start(const std::u16string& path, std::size_t number,
                           const AviChunkEntry& chunk) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (unavailable_ || state_ == State::kQueued || state_ == State::kReading) return;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                unavailable_ = true;
                return;
            }
        }
        if (path_ != path) path_ = path;
        number_ = number;
        chunk_ = chunk;
        state_ = State::kQueued;
    }
    changed_.notify_all();
}

std::uint32_t ChunkReadAhead::take(std::size_t number, std::vector<std::uint8_t>& buffer) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == State::kIdle || number_ != number) return 0;
    changed_.wait(lock, [this] { return state_ == State::kRead || state_ == State::kFailed; });
    const bool read = state_ == State::kRead;
    state_ = State::kIdle;
    if (!read) return 0;
    buffer.swap(buffer_);
    return chunk_.size;
}

void ChunkReadAhead::stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == State::kQueued) state_ = State::kIdle;
    changed_.wait(lock, [this] { return state_ != State::kReading; });
    state_ = State::kIdle;
    file_.close();
    openPath_.clear();
    unavailable_ = false;
}

void ChunkReadAhead::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || state_ == State::kQueued; });
        if (ending_) return;
        state_ = State::kReading;
        lock.unlock();
        bool opened = true;
        bool read = false;
        try {
            // path_ and chunk_ change only while no read is queued or runs.
            if (!file_.isOpen() || openPath_ != path_) {
                openPath_.clear();
                opened = file_.open(path_, fileio::kOpenRead | fileio::kOpenShareRead);
                if (opened) openPath_ = path_;
            }
            if (opened) {
                readChunk(file_, chunk_, buffer_);
                read = true;
            }
        } catch (const std::exception&) {
            // A chunk outside the file, a failed read or no memory: the
            // caller reads the chunk itself and reports what fails.
        }
        lock.lock();
        if (!opened) unavailable_ = true;
        state_ = read ? State::kRead : State::kFailed;
        changed_.notify_all();
    }
}

}  // namespace premiere
