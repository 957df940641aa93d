/*
 * Keeps a stack of open chunks, each counting the bytes written under it. beginChunk pushes after
 * writing the header, write adds payload to the top, and endChunk pops. It adds the closed chunk's
 * total to its parent, patches the size when the count disagrees with the announcement, and adds
 * the pad. Chunks close innermost first; the destructor and RiffChunkScope close whatever an
 * exception leaves open.
 */
#include "riff/riff_writer.h"

#include <cstring>

#include "fileio/file_errors.h"

RiffWriter::~RiffWriter() {
    closeAll();
}

RiffWriter& RiffWriter::beginChunk(std::uint32_t fourcc, std::uint32_t size, bool isList,
                                   std::uint32_t listType) {
    OpenChunk entry{};
    entry.chunk.fourcc = fourcc;
    entry.chunk.size = size;
    entry.chunk.listType = isList ? listType : 0;
    entry.chunk.position = file_.tell();
    unsigned char header[12];
    std::memcpy(header, &fourcc, 4);
    std::memcpy(header + 4, &size, 4);
    std::memcpy(header + 8, &listType, 4);
    const std::uint64_t headerSize = isList ? 12 : 8;
    const std::uint64_t written = file_.write(header, headerSize);
    if (written != headerSize) throw fileio::WriteError(headerSize, written);
    entry.bytesWritten = headerSize;
    open_.push_back(std::move(entry));
    return *this;
}

void RiffWriter::write(const void* data, std::uint64_t n) {
    if (n == 0) return;  // an empty chunk has no payload, and `data` may be null
    const std::uint64_t written = file_.write(data, n);
    if (!open_.empty()) open_.back().bytesWritten += written;
    if (written != n) throw fileio::WriteError(n, written);
}

RiffChunk RiffWriter::endChunk() {
    if (open_.empty()) return RiffChunk{};
    OpenChunk closing = std::move(open_.back());
    open_.pop_back();
    // Credited to the parent before any throw below, so the parent's count stays right whether
    // this close succeeds or not.
    if (!open_.empty()) open_.back().bytesWritten += closing.bytesWritten;

    RiffChunk& chunk = closing.chunk;
    bool failed = false;
    // Example: a list announced with 4 and holding one 10-byte leaf has written 12 + 18 = 30
    // bytes, so its size becomes 22.
    if (closing.bytesWritten != std::uint64_t{chunk.size} + 8) {
        const std::uint64_t payload = closing.bytesWritten - 8;
        if (payload > UINT32_MAX) {
            failed = true;  // no size field can say it
        } else {
            chunk.size = static_cast<std::uint32_t>(payload);
            failed = file_.writeAt(&chunk.size, 4, chunk.position + 4) != 4;
        }
    }
    // An odd count means an odd payload, since headers and padded children are even.
    if (closing.bytesWritten & 1) {
        const unsigned char pad = 0;
        const std::uint64_t written = file_.write(&pad, 1);
        if (!open_.empty()) open_.back().bytesWritten += written;
        failed = failed || written != 1;
    }
    if (failed) throw fileio::Error("Failed to close riff chunk: " + fourccToString(chunk.id()));
    return std::move(chunk);
}

void RiffWriter::closeAll() noexcept {
    while (!open_.empty()) {
        try {
            endChunk();
        } catch (...) {
            // The chunk is closed as far as the file allows; nothing to add.
        }
    }
}

RiffChunkScope::~RiffChunkScope() {
    if (done_) return;
    try {
        writer_.endChunk();
    } catch (...) {
        // Already unwinding from the error that matters.
    }
}
