#pragma once
// Writes nested RIFF chunks to a file, fixing each chunk's size when it is
// closed, so that callers need not know sizes in advance.

#include <cstdint>
#include <vector>

#include "fileio/file.h"
#include "riff/riff_chunk.h"

class RiffWriter {
public:
    explicit RiffWriter(fileio::File& file) : file_(file) {}
    // Closes every chunk still open, errors swallowed.
    ~RiffWriter();
    RiffWriter(const RiffWriter&) = delete;
    RiffWriter& operator=(const RiffWriter&) = delete;

    // Writes the header of a chunk at the current position (8 bytes, 12 with
    // the list type) and opens it. Announce 4 for a list and the exact
    // payload size of a leaf; a wrong announcement is patched at close.
    // Throws fileio::WriteError(8 or 12, written) and opens nothing when the
    // header is not written whole.
    RiffWriter& beginChunk(std::uint32_t fourcc, std::uint32_t size, bool isList = false,
                           std::uint32_t listType = 0);
    // Payload for the innermost open chunk; a short write throws
    // fileio::WriteError(n, written), the written bytes staying counted.
    void write(const void* data, std::uint64_t n);
    // Closes the innermost chunk: patches its size when it differs from the
    // announced one and writes the pad byte after an odd payload (the pad
    // belongs to the parent). Returns its record with the final size; with
    // nothing open, an all-zero record. When the patch or the pad fails the
    // chunk is closed all the same and fileio::Error
    // "Failed to close riff chunk: <id>" is thrown.
    RiffChunk endChunk();
    // endChunk until nothing is open; never throws.
    void closeAll() noexcept;

    // The innermost open chunk, nullptr when none is open.
    const RiffChunk* top() const { return open_.empty() ? nullptr : &open_.back().chunk; }

private:
    struct OpenChunk {
        RiffChunk chunk;
        // Header, payload, nested chunks and their pads written so far;
        // 64 bits, so that a payload past the 32-bit size field is caught
        // at close instead of wrapping.
        std::uint64_t bytesWritten;
    };

    fileio::File& file_;
    std::vector<OpenChunk> open_;
};

// Closes the chunk opened just before it when it is left by an exception, so
// that a failure still leaves correct sizes where the file allows. The owner
// closes the chunk through end() on the normal path.
class RiffChunkScope {
public:
    explicit RiffChunkScope(RiffWriter& writer) : writer_(writer) {}
    ~RiffChunkScope();
    RiffChunkScope(const RiffChunkScope&) = delete;
    RiffChunkScope& operator=(const RiffChunkScope&) = delete;

    RiffChunk end() {
        done_ = true;
        return writer_.endChunk();
    }

private:
    RiffWriter& writer_;
    bool done_ = false;
};
