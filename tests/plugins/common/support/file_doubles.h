#pragma once
// Test doubles of fileio::File for the plug-in tests:
// - MemoryFile: the whole file in a byte vector;
// - FaultFile: forwards to another file and fails chosen calls;
// - DiscardingSparseFile: keeps small writes and every writeAt patch, drops
//   the bytes of large writes (they read back as zeros), so that files of
//   many GiB cost no memory.

#include <chrono>
#include <cstdint>
#include <vector>

#include "fileio/file.h"

namespace plugin_test {

class MemoryFile : public fileio::File {
public:
    MemoryFile() = default;
    explicit MemoryFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    // Any flags with read or write open it at position 0; write alone
    // empties it.
    bool open(const char* utf8Path, std::uint32_t flags) override;
    void close() override { position_ = 0; }
    std::int64_t size() override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t tell() override { return position_; }
    bool seek(std::int64_t position) override;
    std::uint64_t read(void* buffer, std::uint64_t count) override;
    std::uint64_t write(const void* buffer, std::uint64_t count) override;

    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::int64_t position_ = 0;
};

enum class FaultOp { read, write, seek, writeAt };

// A call that fails: the `nthCall`-th call of `op` (counted from 1), or, when
// nthCall is 0, the first call of `op` that reaches byte `offset` (a seek to
// it or beyond it; a transfer covering it, which then moves the bytes before
// it). A failing transfer moves `delivered` bytes when chosen by count.
// A sticky fault fails every later call of `op` too.
struct Fault {
    FaultOp op;
    std::uint64_t nthCall = 0;
    std::int64_t offset = -1;
    std::uint64_t delivered = 0;
    bool sticky = false;
};

class FaultFile : public fileio::File {
public:
    explicit FaultFile(fileio::File& inner) : inner_(inner) {}

    void inject(const Fault& fault) { faults_.push_back(fault); }
    // Each write and writeAt first sleeps this long (to widen races).
    void setWriteDelay(std::chrono::microseconds delay) { writeDelay_ = delay; }
    std::uint64_t calls(FaultOp op) const { return calls_[static_cast<int>(op)]; }
    // True once any fault has fired.
    bool fired() const { return fired_; }

    bool open(const char* utf8Path, std::uint32_t flags) override {
        return inner_.open(utf8Path, flags);
    }
    void close() override { inner_.close(); }
    std::int64_t size() override { return inner_.size(); }
    std::int64_t tell() override { return inner_.tell(); }
    bool seek(std::int64_t position) override;
    std::uint64_t read(void* buffer, std::uint64_t count) override;
    std::uint64_t write(const void* buffer, std::uint64_t count) override;
    std::uint64_t writeAt(const void* buffer, std::uint64_t count, std::int64_t position) override;

private:
    // Counts the call; returns the bytes a transfer of `count` bytes at
    // `position` may move (count itself when no fault fires).
    std::uint64_t allowed(FaultOp op, std::int64_t position, std::uint64_t count);

    fileio::File& inner_;
    std::vector<Fault> faults_;
    std::uint64_t calls_[4] = {};
    std::chrono::microseconds writeDelay_{0};
    bool fired_ = false;
};

class DiscardingSparseFile : public fileio::File {
public:
    // Writes larger than `keepLimit` bytes are dropped.
    explicit DiscardingSparseFile(std::uint64_t keepLimit = 1 << 20) : keepLimit_(keepLimit) {}

    bool open(const char*, std::uint32_t) override { return true; }
    void close() override {}
    std::int64_t size() override { return size_; }
    std::int64_t tell() override { return position_; }
    bool seek(std::int64_t position) override;
    std::uint64_t read(void* buffer, std::uint64_t count) override;
    std::uint64_t write(const void* buffer, std::uint64_t count) override;
    std::uint64_t writeAt(const void* buffer, std::uint64_t count, std::int64_t position) override;

    std::vector<std::uint8_t> bytesAt(std::int64_t position, std::size_t count);

private:
    // Kept bytes, or a dropped range when `bytes` is empty; later extents
    // cover earlier ones.
    struct Extent {
        std::int64_t position;
        std::uint64_t length;
        std::vector<std::uint8_t> bytes;
    };
    void record(const void* buffer, std::uint64_t count, std::int64_t position, bool keep);

    std::uint64_t keepLimit_;
    std::vector<Extent> extents_;
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;
};

}  // namespace plugin_test
