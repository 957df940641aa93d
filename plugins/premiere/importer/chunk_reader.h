#pragma once
// Reading a frame's chunk from the file, now or ahead of time.
//
// The host asks for frames one at a time through imGetSourceVideo, and while
// a frame decodes nothing else happens: reading the chunk of the next frame
// first and decoding it only afterwards adds the read (a copy of megabytes
// from the system's cache) to every frame. ChunkReadAhead reads the chunk the
// host will most likely want next on a thread of its own while the current
// frame decodes, through a handle of its own on the same file, so that the
// importer's handle (its position, the audio reads) is never shared between
// threads.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "avi/avi_stream.h"
#include "fileio/win_file.h"

namespace premiere {

// Reads the chunk into `buffer` (grown to the chunk's size, never shrunk).
// Throws std::runtime_error for a chunk that does not lie inside the file,
// before allocating anything, and the file's errors for a failed read.
void readChunk(fileio::File& file, const AviChunkEntry& chunk, std::vector<std::uint8_t>& buffer);

class ChunkReadAhead {
public:
    ChunkReadAhead() = default;
    // Waits for a read still running.
    ~ChunkReadAhead();
    ChunkReadAhead(const ChunkReadAhead&) = delete;
    ChunkReadAhead& operator=(const ChunkReadAhead&) = delete;

    // Starts reading `chunk`, the chunk numbered `number` in the stream's
    // list, from the file at `path`. Does nothing while an earlier read
    // runs, or once the file could not be opened or the thread not started
    // (until stop): reading ahead is only ever a saving.
    void start(const std::u16string& path, std::size_t number, const AviChunkEntry& chunk);
    // When the read started last is of chunk `number` and succeeds, waits
    // for it, swaps its buffer with `buffer` and gives the chunk's size;
    // otherwise 0 (at once when the read is of another chunk), and the
    // caller reads the chunk itself.
    std::uint32_t take(std::size_t number, std::vector<std::uint8_t>& buffer);
    // Waits for a running read, forgets what was read and closes the file
    // (imQuietFile: the host releases the file); a later start opens it
    // again.
    void stop();

private:
    enum class State { kIdle, kQueued, kReading, kRead, kFailed };

    // The thread's loop: one read per start, until the object goes.
    void run();
    // On the thread: opens the file when it is not open at `path`, reads
    // the chunk; false on any failure.
    bool readQueued(const std::u16string& path, const AviChunkEntry& chunk);

    std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::kIdle;
    bool ending_ = false;
    // Set when the file could not be opened or the thread not started.
    bool unavailable_ = false;
    std::u16string path_;
    std::size_t number_ = 0;
    AviChunkEntry chunk_{};
    std::uint32_t size_ = 0;
    // Touched only by the thread while it reads, else under the lock.
    std::vector<std::uint8_t> buffer_;
    fileio::WinFile file_;
    std::u16string openPath_;
    std::thread thread_;
};

}  // namespace premiere
