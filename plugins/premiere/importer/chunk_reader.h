#pragma once
// Reading a frame's chunk from the file, now or ahead of time.
//
// The host asks for frames one at a time through imGetSourceVideo, and while
// a frame decodes nothing else happens: reading the chunk of the next frame
// first and decoding it only afterwards adds the read (a copy of megabytes
// from the system's cache) to every frame. ChunkReadAhead reads the chunk the
// host will most likely want next on a thread of its own (a task queue's
// kept thread, running one read at a time) while the current frame decodes,
// through a handle of its own on the same file, so that the importer's
// handle (its position, the audio reads) is never shared between threads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "avi/avi_stream.h"
#include "fileio/win_file.h"
#include "threads/task_queue.h"

namespace premiere {

// Reads the chunk into `buffer` (grown to the chunk's size, never shrunk).
// Throws std::runtime_error for a chunk that does not lie inside the file,
// before allocating anything, and the file's errors for a failed read.
void readChunk(fileio::File& file, const AviChunkEntry& chunk, std::vector<std::uint8_t>& buffer);

class ChunkReadAhead {
public:
    ChunkReadAhead() = default;
    ChunkReadAhead(const ChunkReadAhead&) = delete;
    ChunkReadAhead& operator=(const ChunkReadAhead&) = delete;

    // Starts reading `chunk`, the chunk numbered `number` in the stream's
    // list, from the file at `path`. Does nothing while an earlier read
    // runs, once the file could not be opened or the thread not started
    // (until stop), or when memory fails: reading ahead is only ever a
    // saving, never the cause of a failed frame.
    void start(const std::u16string& path, std::size_t number, const AviChunkEntry& chunk) noexcept;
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
    // The queued read, on the queue's thread: opens the file when it is not
    // open at path_, reads chunk_ into buffer_; never throws.
    void read() noexcept;

    // Called one at a time, as the host makes its calls for one file. What
    // start writes, the read reads only after the queue's push; what the
    // read writes, the caller reads only after reading_ is seen false or
    // the queue's wait.
    std::u16string path_;
    std::size_t number_ = 0;
    AviChunkEntry chunk_{};
    // A read started and not yet taken (or stopped).
    bool started_ = false;
    // Set when the file could not be opened or the thread not started.
    bool unavailable_ = false;
    bool read_ = false;
    std::vector<std::uint8_t> buffer_;
    fileio::WinFile file_;
    std::u16string openPath_;
    // True from a start until its read has ended.
    std::atomic<bool> reading_{false};
    threads::TaskQueue::Ticket ticket_ = 0;
    // Last, so that it ends first, after the read it may still run; made
    // at the first start.
    std::unique_ptr<threads::TaskQueue> queue_;
};

}  // namespace premiere
