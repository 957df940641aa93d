#pragma once
// The operating system's file calls, behind one interface with a Win32 back
// end (file_calls_win32.cpp) and a POSIX back end (file_calls_posix.cpp). Every
// call reports failure through its result and never throws.

#include <cstdint>
#include <string>

namespace platform {

// A Win32 file handle or a POSIX descriptor; both systems use -1 for "none"
// (INVALID_HANDLE_VALUE is the pointer with all bits set).
using FileHandle = std::intptr_t;
constexpr FileHandle kInvalidFileHandle = -1;

// Opens with the flags of fileio::OpenFlags; kInvalidFileHandle on failure.
FileHandle openFile(const std::u16string& path, std::uint32_t flags);
void closeFile(FileHandle handle);
// 0 when the size or position cannot be read.
std::int64_t fileSize(FileHandle handle);
std::int64_t filePosition(FileHandle handle);
bool seekFile(FileHandle handle, std::int64_t position);
// One system transfer; a count the system cannot take in one call is cut to
// what it can (a short count, never a wrapped one). Returns the bytes moved,
// 0 on failure.
std::uint64_t readFile(FileHandle handle, void* buffer, std::uint64_t count);
std::uint64_t writeFile(FileHandle handle, const void* buffer, std::uint64_t count);
// Writes at a position and leaves the file position unchanged; 0 when the
// position cannot be reached or restored.
std::uint64_t writeFileAt(FileHandle handle, const void* buffer, std::uint64_t count,
                          std::int64_t position);

}  // namespace platform
