/*
 * A process-wide diagnostic log whose state is guarded by one mutex. setSwitches gates it; open
 * starts the console and a new, uniquely numbered file. print formats a message and hands it to
 * writeLine, which prefixes each line with time, thread id and indent, then writes to the console
 * and file. Tests replace the clock and profile folder.
 */
#include "vegas_log.h"

#include <cstdarg>
#include <vector>

#include "platform/log_calls.h"
#include "text/utf.h"

namespace vegas {
namespace {

std::string timeText(std::time_t time, const char* format) {
    const std::tm local = platform::localTime(time);
    char text[64];
    // strftime returns 0 when the text does not fit in 64 bytes, which yields an empty string.
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

// printf-style text; empty when the format yields none.
std::string formattedList(const char* format, std::va_list args) {
    std::va_list measure;
    // Measuring consumes a va_list, so a copy is measured and the original is used for formatting.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return {};
    // The extra char holds the terminator that vsnprintf writes.
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = formattedList(format, args);
    va_end(args);
    return text;
}

}  // namespace

VegasLog& VegasLog::instance() {
    static VegasLog log;
    return log;
}

VegasLog::VegasLog() : clock_([] { return std::time(nullptr); }) {}

VegasLog::~VegasLog() {
    // The message is printed before fclose so it still reaches the file.
    print("Log closed");
    if (file_ != nullptr) std::fclose(file_);
}

void VegasLog::setSwitches(bool enabled, bool consoleEnabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_ = enabled;
    consoleEnabled_ = consoleEnabled;
}

void VegasLog::setClockForTest(std::function<std::time_t()> clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(clock);
}

void VegasLog::setProfileFolderForTest(std::u16string folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    profileFolder_ = std::move(folder);
}

void VegasLog::open() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!enabled_) return;
        if (consoleEnabled_ && !consoleOpen_) {
            platform::openConsole(120, 500);
            consoleOpen_ = true;
        }
        // A second open keeps the file already open.
        if (file_ != nullptr) return;
        openFileLocked();
        if (file_ == nullptr) return;
    }
    // The lock is released first because print reaches writeLine, which takes the same
    // non-recursive mutex.
    print("Log opened");
    print("Application: %s", platform::executablePath().c_str());
}

void VegasLog::openFileLocked() {
    const std::u16string profile =
        profileFolder_.empty() ? platform::profileFolder() : profileFolder_;
    // Without a profile folder no file is made, and open prints nothing.
    if (profile.empty()) return;
    const std::string baseName = "tervolin_vegas_" + timeText(clock_(), "%Y%m%d_%H%M%S");
    std::u16string folder = profile + platform::kPathSeparator + u"tervolin";
    platform::createFolder(folder);
    folder += platform::kPathSeparator + std::u16string(u"vegas");
    platform::createFolder(folder);
    // Picks the first unused suffix from _00 to _999. If a free name fails to open for writing,
    // the search stops with no file.
    for (int i = 0; i < 1000; ++i) {
        const std::u16string candidate =
            folder + platform::kPathSeparator +
            text::utf8ToUtf16(formatted("%s_%02d.log", baseName.c_str(), i));
        if (std::FILE* existing = platform::openFileStream(candidate, "rb")) {
            std::fclose(existing);
            continue;
        }
        file_ = platform::openFileStream(candidate, "wb");
        // Unbuffered, so every line reaches the file as soon as it is written.
        if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);
        return;
    }
}

void VegasLog::print(const char* format, ...) {
    // A quick check without the lock; writeLine checks again under it.
    if (!enabled_) return;
    std::va_list args;
    va_start(args, format);
    const std::string text = formattedList(format, args);
    va_end(args);
    writeLine(text);
}

std::string VegasLog::prefixLocked() {
    const std::uint64_t thread = platform::currentThreadId();
    // operator[] gives a new thread level zero.
    const std::int32_t indent = indents_[thread];
    return formatted("[%s] [%5s] [%10llx] %s", timeText(clock_(), "%Y-%m-%d %H:%M:%S").c_str(),
                     std::to_string(thread).c_str(), 0ull,
                     std::string(static_cast<std::size_t>(indent) * 4, ' ').c_str());
}

void VegasLog::writeLine(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!enabled_) return;
    const std::string prefix = prefixLocked();
    std::string output;
    std::size_t start = 0;
    // The do-while gives even empty text one prefixed line. "a\nb" becomes prefix "a\n", then
    // prefix "b", and then a final line feed.
    do {
        const std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        output += prefix;
        output.append(text, start, next - start);
        start = next;
    } while (start < text.size());
    if (output.empty() || output.back() != '\n') output += '\n';
    if (consoleOpen_) platform::writeConsole(output);
    if (file_ != nullptr) std::fwrite(output.data(), 1, output.size(), file_);
}

}  // namespace vegas
