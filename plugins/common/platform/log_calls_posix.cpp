/*
 * POSIX back end of the log calls: UTF-16 paths are converted to UTF-8 for the system functions.
 * The profile folder comes from the test hook first, then $HOME. The console is stderr, and
 * console sizes are ignored.
 */
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/log_calls.h"
#include "platform/user_settings.h"
#include "text/utf.h"

namespace platform {

std::u16string profileFolder() {
    std::u16string forTest = detail::profileFolderForTest();
    if (!forTest.empty()) return forTest;
    const char* home = std::getenv("HOME");
    return home != nullptr ? text::utf8ToUtf16(home) : std::u16string();
}

bool createFolder(const std::u16string& path) {
    // An already existing path counts as success (EEXIST), so a second call for the same folder
    // still returns true.
    return ::mkdir(text::utf16ToUtf8(path).c_str(), 0777) == 0 || errno == EEXIST;
}

std::FILE* openFileStream(const std::u16string& path, const char* mode) {
    return std::fopen(text::utf16ToUtf8(path).c_str(), mode);
}

void openConsole(int /*columns*/, int /*rows*/) {}

void writeConsole(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string executablePath() {
    char path[261];
    // readlink adds no terminator; the returned length bounds the string, and 0 or -1 gives an
    // empty path.
    const ssize_t length = ::readlink("/proc/self/exe", path, 260);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::uint64_t currentThreadId() {
    return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

std::tm localTime(std::time_t time) {
    std::tm local{};
    ::localtime_r(&time, &local);
    return local;
}

}  // namespace platform
