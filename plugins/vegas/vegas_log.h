#pragma once
// The plug-in's diagnostic log: prefixed lines to a file in the user's
// profile folder and to a console. The module clears both switches at load,
// so in the product the log opens nothing and drops every line.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace vegas {

class VegasLog {
public:
    // The process's log, made on first use and destroyed at exit.
    static VegasLog& instance();

    // No file, no console, both switches clear. Public for tests, which use
    // logs of their own.
    VegasLog();
    // Prints "Log closed" and closes the file.
    ~VegasLog();
    VegasLog(const VegasLog&) = delete;
    VegasLog& operator=(const VegasLog&) = delete;

    // When enabled: opens the console (when switched on) and, when none is
    // open yet, a new file tervolin_vegas_<stamp>_NN.log in
    // <profile>/tervolin/vegas.
    void open();
    // When enabled: a printf-style message through writeLine.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Each line of `text` behind the prefix; a final line feed is added when
    // missing.
    void writeLine(const std::string& text);

    void setSwitches(bool enabled, bool consoleEnabled);

    // Test seams: the clock the stamps and prefixes read, and the folder that
    // stands for the profile folder.
    void setClockForTest(std::function<std::time_t()> clock);
    void setProfileFolderForTest(std::u16string folder);

private:
    void openFileLocked();
    std::string prefixLocked();

    std::FILE* file_ = nullptr;
    bool consoleOpen_ = false;
    bool consoleEnabled_ = false;
    std::atomic<bool> enabled_{false};
    std::mutex mutex_;
    // Indentation level per thread; nothing changes a level yet.
    std::map<std::uint64_t, std::int32_t> indents_;
    std::function<std::time_t()> clock_;
    std::u16string profileFolder_;  // empty: the system's
};

}  // namespace vegas
