/*
 * Win32 back end of the log calls: UTF-16 paths go to the wide-character functions through a cast
 * from char16_t to wchar_t, both 16-bit on Windows. The profile folder comes from the test hook
 * first, then the shell's profile path. The console is one allocated for the process.
 */
#include <shlobj.h>
#include <windows.h>

#include "platform/log_calls.h"
#include "platform/user_settings.h"

namespace platform {

std::u16string profileFolder() {
    std::u16string forTest = detail::profileFolderForTest();
    if (!forTest.empty()) return forTest;
    wchar_t path[MAX_PATH];
    // A failed lookup gives an empty folder, the same answer as POSIX without $HOME.
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, path))) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(path));
}

bool createFolder(const std::u16string& path) {
    // ERROR_ALREADY_EXISTS counts as success, so an existing folder returns true.
    return ::CreateDirectoryW(reinterpret_cast<const wchar_t*>(path.c_str()), nullptr) != 0 ||
           ::GetLastError() == ERROR_ALREADY_EXISTS;
}

std::FILE* openFileStream(const std::u16string& path, const char* mode) {
    // _wfopen wants a wide mode; each byte of the mode widens to one wchar_t, enough for ASCII
    // modes such as "ab".
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return ::_wfopen(reinterpret_cast<const wchar_t*>(path.c_str()), wideMode.c_str());
}

void openConsole(int columns, int rows) {
    ::AllocConsole();
    ::SetConsoleScreenBufferSize(::GetStdHandle(STD_OUTPUT_HANDLE),
                                 COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
}

void writeConsole(const std::string& text) {
    DWORD written = 0;
    ::WriteConsoleA(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                    &written, nullptr);
}

std::string executablePath() {
    char path[261] = {};
    // The returned count bounds the string; 0 on failure gives an empty path.
    const DWORD length = ::GetModuleFileNameA(nullptr, path, 260);
    return std::string(path, length);
}

std::uint64_t currentThreadId() {
    return ::GetCurrentThreadId();
}

std::tm localTime(std::time_t time) {
    std::tm local{};
    ::localtime_s(&local, &time);
    return local;
}

}  // namespace platform
