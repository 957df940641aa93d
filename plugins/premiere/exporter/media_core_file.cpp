/*
 * Adapts the host's export file object to the File interface. Writes and seeks go through the
 * Export File Suite, while open and read always fail. size and tell are built on seekTo, which
 * returns the position the host reached or -1. The file object is closed at most once, and only if
 * the object was constructed with open true.
 */
#include "exporter/media_core_file.h"

#include <algorithm>
#include <limits>

namespace fileio {

MediaCoreFile::MediaCoreFile(const premiere::ExportFileSuite* suite,
                             premiere::ExportFileObject file, bool open)
    : suite_(suite), file_(file), open_(open) {}

MediaCoreFile::~MediaCoreFile() {
    close();
}

bool MediaCoreFile::open(const char* /*utf8Path*/, std::uint32_t /*flags*/) {
    return false;
}

void MediaCoreFile::close() {
    // Only while open: a closed object holds no file object to give back.
    if (!open_) return;
    suite_->close(file_);
    // Clearing both fields makes a second close, including the one in the destructor, do nothing.
    file_ = 0;
    open_ = false;
}

std::int64_t MediaCoreFile::seekTo(std::int64_t offset, std::int32_t mode) {
    std::int64_t position = 0;
    // A negative host result counts as a failed seek; otherwise position holds where the seek
    // landed.
    if (suite_->seek(file_, offset, &position, mode) < 0) return -1;
    return position;
}

std::int64_t MediaCoreFile::size() {
    // Records the current position (offset 0 from current) so it can seek back after reaching the
    // end; if this first seek fails, size returns 0 without moving.
    const std::int64_t position = seekTo(0, premiere::kSeekFromCurrent);
    if (position < 0) return 0;
    const std::int64_t end = seekTo(0, premiere::kSeekFromEnd);
    seekTo(position, premiere::kSeekFromBeginning);
    // A failed seek to the end (-1) is clamped to 0.
    return std::max<std::int64_t>(end, 0);
}

std::int64_t MediaCoreFile::tell() {
    return std::max<std::int64_t>(seekTo(0, premiere::kSeekFromCurrent), 0);
}

bool MediaCoreFile::seek(std::int64_t position) {
    return seekTo(position, premiere::kSeekFromBeginning) >= 0;
}

std::uint64_t MediaCoreFile::read(void* /*buffer*/, std::uint64_t /*count*/) {
    return 0;
}

std::uint64_t MediaCoreFile::write(const void* buffer, std::uint64_t count) {
    // The host takes a 32-bit count, so a count of 3,000,000,000 is cut to 2,147,483,647 and that
    // smaller count is returned.
    const auto chunk = static_cast<std::int32_t>(
        std::min<std::uint64_t>(count, std::numeric_limits<std::int32_t>::max()));
    // Any host result other than kHostOk reports 0 bytes written.
    return suite_->write(file_, buffer, chunk) == premiere::kHostOk ? std::uint64_t(chunk) : 0;
}

}  // namespace fileio
