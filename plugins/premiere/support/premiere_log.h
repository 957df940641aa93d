#pragma once
// The plug-in module's log: off unless the registry switch
// HKCU\Software\Tervolin\EnableAdobeLog holds a non-zero value of at most
// 4 bytes. While off, nothing is created: no folder, no file, no console.
// When on, the first line opens
//   <profile>/tervolin/adobe/<log name>_<YYYYMMDD_HHMMSS>_<NN>.log
// with the first free NN from 00 to 999, and every line reads
//   [YYYY-MM-DD HH:MM:SS] [<thread id>] <text>\n
// Each module has its own settings, log and switch.

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

namespace premiere {

class PremiereLog;

struct PremiereLogSettings {
    PremiereLogSettings() = default;
    // Frees a log still open.
    ~PremiereLogSettings();
    PremiereLogSettings(const PremiereLogSettings&) = delete;
    PremiereLogSettings& operator=(const PremiereLogSettings&) = delete;

    std::atomic<bool> enabled{false};
    // Null until the first line written while enabled.
    std::atomic<PremiereLog*> log{nullptr};
    // Held while the log is created or closed, so that threads writing their
    // first lines at once create one log.
    std::mutex openMutex;
    // Set at module load, before any line is written.
    std::string name = "tervolin_pr";
    bool console = false;
    // The clock of file names and line stamps; tests fix it.
    std::time_t (*clock)() = nullptr;
};

class PremiereLog {
public:
    // The module's settings, created on first use.
    static PremiereLogSettings& settings();

    // One line when the log is on (opening it first); nothing otherwise. Text
    // made elsewhere is passed as an argument to "%s", never as the format.
    static void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Writes "Log closed" and closes the log; a later line opens a new file.
    // Called when no other thread writes (module unload, tests).
    static void close();

    // Formats and writes one line; throws std::system_error when the lock
    // fails.
    void writeLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

    PremiereLog(const PremiereLog&) = delete;
    PremiereLog& operator=(const PremiereLog&) = delete;

private:
    PremiereLog() = default;
    ~PremiereLog();
    friend struct PremiereLogSettings;
    friend struct std::default_delete<PremiereLog>;

    static PremiereLog* open(PremiereLogSettings& settings);
    void writeLineV(const char* format, std::va_list args);

    std::FILE* file_ = nullptr;
    bool console_ = false;
    std::time_t (*clock_)() = nullptr;
    std::mutex mutex_;
};

// Reads the registry switch: a non-zero value of at most 4 bytes turns the
// log on; anything else leaves it as it is.
void readLogSwitch();
// readLogSwitch() on the module's first call only, whichever thread makes it.
void readLogSwitchOnce();

}  // namespace premiere
