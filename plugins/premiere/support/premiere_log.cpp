/*
 * Creates the module's log lazily. print does nothing until the switch has turned `enabled` on; it
 * then opens the log on its first line and publishes it through the atomic pointer in the
 * settings. close and the settings' destructor later take that pointer back and free the log.
 * openMutex serialises opening and closing, and each log's own mutex keeps lines from different
 * threads whole.
 */
#include "support/premiere_log.h"

#include <cstdint>
#include <memory>

#include "platform/log_calls.h"
#include "platform/user_settings.h"
#include "support/texts.h"
#include "text/utf.h"

namespace premiere {
namespace {

// A null clock falls back to the system time. strftime returns 0 when the text does not fit in 64
// bytes, which gives an empty string.
std::string timeText(std::time_t (*clock)(), const char* format) {
    const std::tm local = platform::localTime(clock != nullptr ? clock() : std::time(nullptr));
    char text[64];
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

// The first free name among <base>_00.log to <base>_999.log, opened for
// writing; null when none can be made.
std::FILE* createNumberedFile(const std::u16string& folder, const std::string& baseName) {
    // The probe opens each name for reading, and a name that opens is taken and skipped. "%02d"
    // pads to two digits, so names run from _00 to _99, then from _100 to _999.
    for (int n = 0; n < 1000; ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%02d.log", n);
        const std::u16string path =
            folder + platform::kPathSeparator + text::utf8ToUtf16(baseName + suffix);
        if (std::FILE* existing = platform::openFileStream(path, "r")) {
            std::fclose(existing);
            continue;
        }
        // Binary: every line ends in exactly one line feed on every system.
        if (std::FILE* created = platform::openFileStream(path, "wb")) return created;
    }
    return nullptr;
}

}  // namespace

PremiereLogSettings::~PremiereLogSettings() {
    // Frees the log without writing "Log closed", unlike close().
    delete log.exchange(nullptr);
}

PremiereLogSettings& PremiereLog::settings() {
    static PremiereLogSettings settings;
    return settings;
}

PremiereLog::~PremiereLog() {
    if (file_ != nullptr) std::fclose(file_);
}

PremiereLog* PremiereLog::open(PremiereLogSettings& settings) {
    std::lock_guard<std::mutex> lock(settings.openMutex);
    // Checked again under the lock: a thread that lost the race returns the log the winner
    // created.
    if (PremiereLog* log = settings.log.load(std::memory_order_acquire)) return log;
    std::unique_ptr<PremiereLog> log(new PremiereLog());
    log->clock_ = settings.clock;
    const std::string baseName = settings.name + "_" + timeText(settings.clock, "%Y%m%d_%H%M%S");
    const std::u16string profile = platform::profileFolder();
    // Without a profile folder the log still exists but has no file and no console, so its lines
    // go nowhere.
    if (!profile.empty()) {
        std::u16string folder = profile + platform::kPathSeparator + u"tervolin";
        platform::createFolder(folder);
        folder += platform::kPathSeparator + std::u16string(u"adobe");
        platform::createFolder(folder);
        log->file_ = createNumberedFile(folder, baseName);
        // Unbuffered, so each line reaches the file as soon as it is written.
        if (log->file_ != nullptr) std::setvbuf(log->file_, nullptr, _IONBF, 0);
        log->console_ = settings.console;
        if (log->console_) platform::openConsole(120, 500);
    }
    log->writeLine("Log opened");
    log->writeLine("Application: %s", platform::executablePath().c_str());
    // Published only now: other threads write as soon as they see it, and
    // these two lines come first.
    settings.log.store(log.get(), std::memory_order_release);
    return log.release();
}

void PremiereLog::print(const char* format, ...) {
    PremiereLogSettings& current = settings();
    if (!current.enabled.load(std::memory_order_acquire)) return;
    PremiereLog* log = current.log.load(std::memory_order_acquire);
    // The lock-free load is the fast path; open serialises the first creation.
    if (log == nullptr) log = open(current);
    std::va_list args;
    va_start(args, format);
    try {
        log->writeLineV(format, args);
    } catch (...) {
        // The argument list is ended on both paths before the exception goes on.
        va_end(args);
        throw;
    }
    va_end(args);
}

void PremiereLog::writeLine(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    try {
        writeLineV(format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void PremiereLog::writeLineV(const char* format, std::va_list args) {
    // Holding the log's mutex while formatting and writing keeps each line whole when threads
    // print at once.
    std::lock_guard<std::mutex> lock(mutex_);
    std::string line = "[" + timeText(clock_, "%Y-%m-%d %H:%M:%S") + "] [" +
                       std::to_string(platform::currentThreadId()) + "] ";
    // A message that cannot be formatted leaves the prefix alone, its last
    // blank turned into the line feed.
    if (appendFormattedV(line, format, args)) {
        line += '\n';
    } else {
        line.back() = '\n';
    }
    if (console_) platform::writeConsole(line);
    if (file_ != nullptr) std::fwrite(line.data(), 1, line.size(), file_);
}

void PremiereLog::close() {
    PremiereLogSettings& current = settings();
    std::lock_guard<std::mutex> lock(current.openMutex);
    PremiereLog* log = current.log.exchange(nullptr);
    if (log == nullptr) return;
    log->writeLine("Log closed");
    delete log;
}

void readLogSwitch() {
    // Any non-zero byte turns the log on. A zero value or a failed read leaves `enabled`
    // unchanged; nothing here clears it.
    std::uint8_t value[4];
    if (platform::readUserValue("Software\\Tervolin", "EnableAdobeLog", value, sizeof value) &&
        (value[0] | value[1] | value[2] | value[3]) != 0) {
        PremiereLog::settings().enabled.store(true, std::memory_order_release);
    }
}

void readLogSwitchOnce() {
    static std::once_flag read;
    std::call_once(read, readLogSwitch);
}

}  // namespace premiere
