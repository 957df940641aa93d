// Win32 back end of the file calls.

#include <windows.h>

#include "fileio/file.h"
#include "platform/file_calls.h"

namespace platform {
namespace {

// FileHandle holds the HANDLE's bits, so the cast back yields the same handle.
HANDLE native(FileHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// ReadFile and WriteFile take a 32-bit count: a larger request is cut to the
// largest one, never wrapped to its low 32 bits.
DWORD transferCount(std::uint64_t count) {
    // MAXDWORD is the largest 32-bit count; a request of 2^32 + 5 bytes becomes MAXDWORD bytes,
    // not 5.
    return count < MAXDWORD ? static_cast<DWORD>(count) : MAXDWORD;
}

}  // namespace

FileHandle openFile(const std::u16string& path, std::uint32_t flags) {
    DWORD access = 0;
    DWORD disposition = 0;  // neither read nor write: CreateFileW fails
    if (flags & fileio::kOpenRead) {
        access |= GENERIC_READ;
        disposition = OPEN_EXISTING;
    }
    if (flags & fileio::kOpenWrite) {
        access |= GENERIC_WRITE;
        // Write alone uses CREATE_ALWAYS, which replaces an existing file's contents; together
        // with read, the file must already exist.
        disposition = (flags & fileio::kOpenRead) ? OPEN_EXISTING : CREATE_ALWAYS;
    }
    // Without kOpenShareRead the share mode is 0, so no other opener may access the file while it
    // is open.
    const DWORD share = (flags & fileio::kOpenShareRead) ? FILE_SHARE_READ : 0;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (flags & fileio::kOpenUnbuffered) attributes |= FILE_FLAG_NO_BUFFERING;
    static_assert(sizeof(char16_t) == sizeof(wchar_t), "UTF-16 paths are wide strings");
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), access, share,
                                      nullptr, disposition, attributes, nullptr);
    return handle == INVALID_HANDLE_VALUE ? kInvalidFileHandle
                                          : reinterpret_cast<FileHandle>(handle);
}

void closeFile(FileHandle handle) {
    CloseHandle(native(handle));
}

std::int64_t fileSize(FileHandle handle) {
    LARGE_INTEGER size;
    return GetFileSizeEx(native(handle), &size) ? size.QuadPart : 0;
}

std::int64_t filePosition(FileHandle handle) {
    LARGE_INTEGER zero{};
    LARGE_INTEGER position;
    // A zero move relative to the current position reports the position without changing it.
    return SetFilePointerEx(native(handle), zero, &position, FILE_CURRENT) ? position.QuadPart : 0;
}

bool seekFile(FileHandle handle, std::int64_t position) {
    LARGE_INTEGER target;
    target.QuadPart = position;
    // FILE_BEGIN makes the target absolute; the new position is not needed, so no output pointer
    // is given.
    return SetFilePointerEx(native(handle), target, nullptr, FILE_BEGIN) != 0;
}

std::uint64_t readFile(FileHandle handle, void* buffer, std::uint64_t count) {
    DWORD got = 0;
    // A failed call returns 0 whatever got holds.
    return ReadFile(native(handle), buffer, transferCount(count), &got, nullptr) ? got : 0;
}

std::uint64_t writeFile(FileHandle handle, const void* buffer, std::uint64_t count) {
    DWORD put = 0;
    return WriteFile(native(handle), buffer, transferCount(count), &put, nullptr) ? put : 0;
}

std::uint64_t writeFileAt(FileHandle handle, const void* buffer, std::uint64_t count,
                          std::int64_t position) {
    // The position is taken first so that it can be restored; a failed restore turns even a full
    // write into 0.
    const std::int64_t resume = filePosition(handle);
    if (!seekFile(handle, position)) return 0;
    const std::uint64_t written = writeFile(handle, buffer, count);
    return seekFile(handle, resume) ? written : 0;
}

}  // namespace platform
