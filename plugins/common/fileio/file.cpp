/*
 * Gives every File implementation its positioned write and its throwing read and seek, all built
 * on the virtual primitives; WinFile replaces writeAt with the platform's own positioned write.
 */
#include "fileio/file.h"

#include "fileio/file_errors.h"

namespace fileio {

std::uint64_t File::writeAt(const void* buffer, std::uint64_t count, std::int64_t position) {
    const std::int64_t resume = tell();
    if (!seek(position)) return 0;
    const std::uint64_t written = write(buffer, count);
    if (!seek(resume)) return 0;
    return written;
}

void File::readChecked(void* buffer, std::uint64_t count) {
    const std::uint64_t got = read(buffer, count);
    // A read that hits end of file also throws here.
    if (got != count) throw ReadError(count, got);
}

void File::seekChecked(std::int64_t position) {
    if (!seek(position)) throw SeekError(position);
}

}  // namespace fileio
