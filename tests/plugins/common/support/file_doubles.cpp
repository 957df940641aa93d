/*
 * MemoryFile keeps the file in a vector that writes grow and reads copy from. FaultFile sends each
 * seek, read, write and writeAt through allowed(), which numbers the call for its op and cuts the
 * transfer to the smallest amount that any matching fault permits. The cut count then goes to the
 * inner file. DiscardingSparseFile stores each write as an extent, and a read rebuilds the bytes
 * by laying the extents over zeros in write order.
 */
#include "plugins/common/support/file_doubles.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace plugin_test {

// MemoryFile

bool MemoryFile::open(const char*, std::uint32_t flags) {
    // Flags with neither read nor write fail the open.
    if (!(flags & (fileio::kOpenRead | fileio::kOpenWrite))) return false;
    // Write without read truncates; read together with write keeps the bytes.
    if (!(flags & fileio::kOpenRead)) bytes_.clear();
    position_ = 0;
    return true;
}

bool MemoryFile::seek(std::int64_t position) {
    // Seeking past the end is allowed: a read there returns 0, and a write fills the gap with
    // zeros.
    if (position < 0) return false;
    position_ = position;
    return true;
}

std::uint64_t MemoryFile::read(void* buffer, std::uint64_t count) {
    const auto position = static_cast<std::uint64_t>(position_);
    if (position >= bytes_.size()) return 0;
    const std::uint64_t got = std::min<std::uint64_t>(count, bytes_.size() - position);
    std::memcpy(buffer, bytes_.data() + position, got);
    position_ += static_cast<std::int64_t>(got);
    return got;
}

std::uint64_t MemoryFile::write(const void* buffer, std::uint64_t count) {
    const auto position = static_cast<std::uint64_t>(position_);
    // resize zero-fills any gap. For example, 3 bytes held, position 5 and a 2-byte write give
    // size 7, with bytes 3 and 4 zero.
    if (bytes_.size() < position + count) bytes_.resize(position + count);
    // Skips memcpy when nothing moves, since data() of an empty vector may be null.
    if (count) std::memcpy(bytes_.data() + position, buffer, count);
    position_ += static_cast<std::int64_t>(count);
    return count;
}

// FaultFile

std::uint64_t FaultFile::allowed(FaultOp op, std::int64_t position, std::uint64_t count) {
    // Calls are numbered from 1 for each op. Every call counts, including those no fault matches
    // and those that fail.
    const std::uint64_t call = ++calls_[static_cast<int>(op)];
    std::uint64_t allowed = count;
    for (Fault& fault : faults_) {
        if (fault.op != op) continue;
        std::uint64_t moves = count;
        // A fault chosen by count hits exactly the nth call, or every later call too when sticky,
        // and lets at most `delivered` bytes move.
        if (fault.nthCall != 0) {
            if (call == fault.nthCall || (fault.sticky && call > fault.nthCall)) {
                moves = std::min(count, fault.delivered);
            }
        } else if (op == FaultOp::seek
                       ? position >= fault.offset
                       : position + static_cast<std::int64_t>(count) > fault.offset) {
            moves =
                position >= fault.offset ? 0 : static_cast<std::uint64_t>(fault.offset - position);
            moves = std::min(count, moves);
            // A one-shot offset fault is disarmed by moving its offset out of reach.
            if (!fault.sticky) fault.offset = INT64_MAX;  // fire once
        }
        // fired_ is set only when a fault actually shortens the call.
        if (moves < count) fired_ = true;
        // Every fault of the op is checked, so each one-shot fault that fires is disarmed even
        // when another allows less. The smallest allowance wins.
        allowed = std::min(allowed, moves);
    }
    return allowed;
}

bool FaultFile::seek(std::int64_t position) {
    // A seek asks to move one unit. An allowance of 0 fails it without reaching the inner file.
    return allowed(FaultOp::seek, position, 1) == 1 && inner_.seek(position);
}

std::uint64_t FaultFile::read(void* buffer, std::uint64_t count) {
    // The allowance is worked out at the inner file's current position.
    return inner_.read(buffer, allowed(FaultOp::read, inner_.tell(), count));
}

std::uint64_t FaultFile::write(const void* buffer, std::uint64_t count) {
    // The delay comes before the call is counted and checked.
    if (writeDelay_.count()) std::this_thread::sleep_for(writeDelay_);
    return inner_.write(buffer, allowed(FaultOp::write, inner_.tell(), count));
}

std::uint64_t FaultFile::writeAt(const void* buffer, std::uint64_t count, std::int64_t position) {
    if (writeDelay_.count()) std::this_thread::sleep_for(writeDelay_);
    const std::uint64_t moves = allowed(FaultOp::writeAt, position, count);
    // A writeAt cut to zero bytes returns 0 without touching the inner file, but a zero-length
    // writeAt is still passed on.
    return moves == 0 && count != 0 ? 0 : inner_.writeAt(buffer, moves, position);
}

// DiscardingSparseFile

bool DiscardingSparseFile::seek(std::int64_t position) {
    if (position < 0) return false;
    position_ = position;
    return true;
}

void DiscardingSparseFile::record(const void* buffer, std::uint64_t count, std::int64_t position,
                                  bool keep) {
    // An extent whose bytes stay empty stands for a dropped range.
    Extent extent{position, count, {}};
    if (keep) {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        extent.bytes.assign(bytes, bytes + count);
    }
    // A zero-length write adds no extent, but it still raises size_ when its position lies past
    // the end.
    if (count) extents_.push_back(std::move(extent));
    size_ = std::max(size_, position + static_cast<std::int64_t>(count));
}

std::uint64_t DiscardingSparseFile::write(const void* buffer, std::uint64_t count) {
    // Only writes of at most keepLimit_ bytes keep their payload. writeAt keeps its payload
    // whatever its size.
    record(buffer, count, position_, count <= keepLimit_);
    position_ += static_cast<std::int64_t>(count);
    return count;
}

std::uint64_t DiscardingSparseFile::writeAt(const void* buffer, std::uint64_t count,
                                            std::int64_t position) {
    // A negative position writes nothing and records nothing.
    if (position < 0) return 0;
    record(buffer, count, position, true);
    return count;
}

std::uint64_t DiscardingSparseFile::read(void* buffer, std::uint64_t count) {
    if (position_ >= size_) return 0;
    const std::uint64_t got =
        std::min<std::uint64_t>(count, static_cast<std::uint64_t>(size_ - position_));
    auto* out = static_cast<std::uint8_t*>(buffer);
    // Zeroing first makes gaps that no extent covers read as zeros.
    std::memset(out, 0, got);
    const std::int64_t begin = position_;
    const std::int64_t end = begin + static_cast<std::int64_t>(got);
    // Extents are laid down in write order, so a later one overwrites an earlier one where they
    // overlap. A dropped extent zeroes its range, which hides kept bytes written there before it.
    for (const Extent& extent : extents_) {
        const std::int64_t from = std::max(begin, extent.position);
        const std::int64_t to =
            std::min(end, extent.position + static_cast<std::int64_t>(extent.length));
        if (from >= to) continue;
        if (extent.bytes.empty()) {
            std::memset(out + (from - begin), 0, static_cast<std::size_t>(to - from));
        } else {
            std::memcpy(out + (from - begin), extent.bytes.data() + (from - extent.position),
                        static_cast<std::size_t>(to - from));
        }
    }
    position_ = end;
    return got;
}

// Reads through read() at `position` and then restores the file position. The result is shortened
// to what lies before size_.
std::vector<std::uint8_t> DiscardingSparseFile::bytesAt(std::int64_t position, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    const std::int64_t resume = position_;
    position_ = position;
    bytes.resize(read(bytes.data(), count));
    position_ = resume;
    return bytes;
}

}  // namespace plugin_test
