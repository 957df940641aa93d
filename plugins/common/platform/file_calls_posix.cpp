// POSIX back end of the file calls: a descriptor with the results the Win32
// back end gives.
//
// Flag mapping: read (1) opens an existing file read-only; write (2) alone
// creates or truncates; read and write (3) open an existing file for both,
// never creating or truncating it. Unbuffered (4) has no effect: O_DIRECT
// would impose alignment rules on every caller's buffers and counts, which
// the Win32 flag's users do not meet here. Share-read (8) has no POSIX
// counterpart: descriptors never lock other openers out.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "fileio/file.h"
#include "platform/file_calls.h"
#include "text/utf.h"

namespace platform {
namespace {

// Linux moves at most this many bytes in one read or write.
constexpr std::uint64_t kMaxTransfer = 0x7FFFF000;

int descriptor(FileHandle handle) {
    return static_cast<int>(handle);
}

}  // namespace

FileHandle openFile(const std::u16string& path, std::uint32_t flags) {
    const bool read = flags & fileio::kOpenRead;
    const bool write = flags & fileio::kOpenWrite;
    int mode;
    if (read && write) {
        mode = O_RDWR;
    } else if (read) {
        mode = O_RDONLY;
    } else if (write) {
        mode = O_WRONLY | O_CREAT | O_TRUNC;
    } else {
        return kInvalidFileHandle;
    }
    const std::string utf8 = text::utf16ToUtf8(path);
    int fd;
    do {
        fd = ::open(utf8.c_str(), mode | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return kInvalidFileHandle;
    // CreateFileW refuses a directory; so does this back end.
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return kInvalidFileHandle;
    }
    return fd;
}

void closeFile(FileHandle handle) {
    ::close(descriptor(handle));
}

std::int64_t fileSize(FileHandle handle) {
    struct stat info;
    return ::fstat(descriptor(handle), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

std::int64_t filePosition(FileHandle handle) {
    const off_t position = ::lseek(descriptor(handle), 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<std::int64_t>(position);
}

bool seekFile(FileHandle handle, std::int64_t position) {
    return position >= 0 && ::lseek(descriptor(handle), position, SEEK_SET) == position;
}

std::uint64_t readFile(FileHandle handle, void* buffer, std::uint64_t count) {
    ssize_t got;
    do {
        got = ::read(descriptor(handle), buffer, count < kMaxTransfer ? count : kMaxTransfer);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? 0 : static_cast<std::uint64_t>(got);
}

std::uint64_t writeFile(FileHandle handle, const void* buffer, std::uint64_t count) {
    ssize_t put;
    do {
        put = ::write(descriptor(handle), buffer, count < kMaxTransfer ? count : kMaxTransfer);
    } while (put < 0 && errno == EINTR);
    return put < 0 ? 0 : static_cast<std::uint64_t>(put);
}

// pwrite leaves the position alone, so no seek back can fail.
std::uint64_t writeFileAt(FileHandle handle, const void* buffer, std::uint64_t count,
                          std::int64_t position) {
    if (position < 0) return 0;
    ssize_t put;
    do {
        put = ::pwrite(descriptor(handle), buffer, count < kMaxTransfer ? count : kMaxTransfer,
                       position);
    } while (put < 0 && errno == EINTR);
    return put < 0 ? 0 : static_cast<std::uint64_t>(put);
}

}  // namespace platform
