#pragma once
// The operating-system calls a plug-in log needs: the user's profile folder,
// folders, a text file stream, a console, the host executable's path, thread
// ids and local time. Win32 back end in log_calls_win32.cpp, POSIX back end
// in log_calls_posix.cpp. No call throws.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace platform {

// Between a folder and a name in a path.
#ifdef _WIN32
constexpr char16_t kPathSeparator = u'\\';
#else
constexpr char16_t kPathSeparator = u'/';
#endif

// The user's profile folder ($HOME natively; a test's folder when one is set
// through setProfileFolderForTest); empty when there is none.
std::u16string profileFolder();
// Creates the folder; true when it exists afterwards.
bool createFolder(const std::u16string& path);
// fopen with a UTF-16 path; null on failure.
std::FILE* openFileStream(const std::u16string& path, const char* mode);
// Opens a console of `columns` x `rows` (stderr natively).
void openConsole(int columns, int rows);
void writeConsole(const std::string& text);
// The running program's path, at most 260 characters; empty when unknown.
std::string executablePath();
std::uint64_t currentThreadId();
std::tm localTime(std::time_t time);

}  // namespace platform
