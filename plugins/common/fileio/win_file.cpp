/*
 * Adapts the platform file calls to File: each call reaches the handle only while open_ is set,
 * and owned_ decides whether close returns the handle to the system or only forgets it. UTF-8
 * paths are converted to UTF-16 before opening.
 */
#include "fileio/win_file.h"

#include <cstring>

#include "text/utf.h"

namespace fileio {

// An invalid borrowed handle leaves the file closed; a valid one is used but never closed by this
// object.
WinFile::WinFile(Borrowed borrowed)
    : handle_(borrowed.handle),
      open_(borrowed.handle != platform::kInvalidFileHandle),
      owned_(false) {}

WinFile::~WinFile() {
    close();
}

bool WinFile::open(const char* utf8Path, std::uint32_t flags) {
    return open(text::utf8ToUtf16(std::string(utf8Path, std::strlen(utf8Path))), flags);
}

bool WinFile::open(const std::u16string& path, std::uint32_t flags) {
    close();
    handle_ = platform::openFile(path, flags);
    open_ = handle_ != platform::kInvalidFileHandle;
    owned_ = true;
    return open_;
}

void WinFile::close() {
    if (open_ && owned_) platform::closeFile(handle_);
    handle_ = platform::kInvalidFileHandle;
    open_ = false;
    // Resetting to owned means an open after a borrowed handle closes its own handle later.
    owned_ = true;
}

// A closed file answers every call with its failure result without asking
// the system: an invalid Win32 handle value also names the current process.
std::int64_t WinFile::size() {
    return open_ ? platform::fileSize(handle_) : 0;
}
std::int64_t WinFile::tell() {
    return open_ ? platform::filePosition(handle_) : 0;
}
bool WinFile::seek(std::int64_t position) {
    return open_ && platform::seekFile(handle_, position);
}

std::uint64_t WinFile::read(void* buffer, std::uint64_t count) {
    return open_ ? platform::readFile(handle_, buffer, count) : 0;
}

std::uint64_t WinFile::write(const void* buffer, std::uint64_t count) {
    return open_ ? platform::writeFile(handle_, buffer, count) : 0;
}

std::uint64_t WinFile::writeAt(const void* buffer, std::uint64_t count, std::int64_t position) {
    return open_ ? platform::writeFileAt(handle_, buffer, count, position) : 0;
}

}  // namespace fileio
