#pragma once
// The one file interface every AVI reader and writer of the plug-ins works on.
//
// A file reports short transfers by returning counts and never throws; the
// callers decide which short transfer is an error and throw the classes of
// file_errors.h. Positions are absolute byte offsets from the start of the
// file; read and write move the position by the count transferred.

#include <cstdint>

namespace fileio {

// Open flags: bits of the unsigned 32-bit argument of File::open.
enum OpenFlags : std::uint32_t {
    // Reading; the file must exist.
    kOpenRead = 1,
    // Writing; without kOpenRead the file is created or truncated, with it
    // the file must exist and is neither created nor truncated.
    kOpenWrite = 2,
    // Bypass the system's cache where the system offers that.
    kOpenUnbuffered = 4,
    // Let other openers read the file at the same time.
    kOpenShareRead = 8,
};

class File {
public:
    virtual ~File() = default;

    // Opens the file at a UTF-8 path with OpenFlags; false when it cannot be
    // opened (the object is then closed and reusable).
    virtual bool open(const char* utf8Path, std::uint32_t flags) = 0;
    virtual void close() = 0;
    // Size in bytes; 0 when it cannot be read.
    virtual std::int64_t size() = 0;
    // Current position; 0 when it cannot be read.
    virtual std::int64_t tell() = 0;
    // Moves to an absolute position; false on failure (a negative position
    // fails).
    virtual bool seek(std::int64_t position) = 0;
    // One transfer of at most `count` bytes; returns the bytes transferred,
    // 0 on failure. A short count is returned as it is, never retried.
    virtual std::uint64_t read(void* buffer, std::uint64_t count) = 0;
    virtual std::uint64_t write(const void* buffer, std::uint64_t count) = 0;
    virtual std::uint64_t ioBlockSize() { return 4096; }
    virtual std::uint64_t bufferAlignment() { return 4096; }
    // Writes `count` bytes at `position` and leaves the current position
    // where it was. Returns the bytes written; 0 when the position cannot be
    // reached, and also when the position cannot be restored afterwards (a
    // caller that went on from the wrong position would corrupt the file).
    virtual std::uint64_t writeAt(const void* buffer, std::uint64_t count, std::int64_t position);

    // read that must deliver every byte: throws ReadError(count, read).
    void readChecked(void* buffer, std::uint64_t count);
    // seek that must succeed: throws SeekError(position).
    void seekChecked(std::int64_t position);
};

}  // namespace fileio
