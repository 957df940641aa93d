// The plug-in log: file names and numbering, line prefixes, line splitting,
// and that a log with its switches clear writes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/log_calls.h"
#include "vegas_log.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary profile folder and removes it afterwards. prepare fixes a
// log's clock and folder, so file names and line stamps are predictable. logFile rebuilds the path
// the log is expected to use, for example `profile_/tervolin/vegas/tervolin_vegas_<stamp>_01.log`
// for number 1.
class VegasLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Thread id and wall-clock time keep concurrent test runs out of each other's folders.
        profile_ = fs::temp_directory_path() /
                   ("vegas_log_test_" + std::to_string(platform::currentThreadId()) + "_" +
                    std::to_string(std::time(nullptr)));
        fs::create_directories(profile_);
    }
    void TearDown() override { fs::remove_all(profile_); }

    // A log over the test's profile folder at a fixed time.
    void prepare(vegas::VegasLog& log, bool enabled) {
        log.setClockForTest([] { return kTime; });
        log.setProfileFolderForTest(profile_.u16string());
        // Only the first switch is varied by these tests; it decides whether anything is written.
        log.setSwitches(enabled, false);
    }

    fs::path logFile(int number) const {
        char stamp[32];
        const std::tm local = platform::localTime(kTime);
        std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
        char name[64];
        std::snprintf(name, sizeof name, "tervolin_vegas_%s_%02d.log", stamp, number);
        return profile_ / "tervolin" / "vegas" / name;
    }

    static constexpr std::time_t kTime = 1765710000;
    fs::path profile_;
};

std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(VegasLogTest, SwitchedOffWritesNothing) {
    {
        vegas::VegasLog log;
        prepare(log, false);
        log.open();
        log.print("dropped %d", 1);
    }
    // Not even the folder is created when switched off.
    EXPECT_FALSE(fs::exists(profile_ / "tervolin"));
}

TEST_F(VegasLogTest, FilesAreNumberedWithinOneSecond) {
    vegas::VegasLog first;
    prepare(first, true);
    first.open();
    EXPECT_TRUE(fs::exists(logFile(0)));
    vegas::VegasLog second;
    prepare(second, true);
    // Same fixed second as the first log, so the name with 00 is taken and numbering moves to 01.
    second.open();
    EXPECT_TRUE(fs::exists(logFile(1)));
}

TEST_F(VegasLogTest, LinesArePrefixedAndEnded) {
    {
        vegas::VegasLog log;
        prepare(log, true);
        log.open();
        log.print("two\nlines");
        log.print("ended\n");
    }
    std::istringstream text(contents(logFile(0)));
    char time[32];
    const std::tm local = platform::localTime(kTime);
    std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &local);
    const std::string head = std::string("[") + time + "] [";
    const std::string tail = "] [         0] ";
    // A null entry marks the line after "Log opened", which is only checked to start with
    // "Application: ". "two\nlines" yields two prefixed lines, and the trailing newline of
    // "ended\n" adds no empty line.
    const char* const messages[] = {"Log opened", nullptr, "two", "lines", "ended", "Log closed"};
    std::string line;
    for (const char* message : messages) {
        ASSERT_TRUE(std::getline(text, line));
        SCOPED_TRACE(line);
        ASSERT_EQ(line.compare(0, head.size(), head), 0);
        // The thread id, right-aligned in at least five characters.
        const std::size_t tailAt = line.find(tail, head.size());
        ASSERT_NE(tailAt, std::string::npos);
        // The gap between head and tail is the thread id field.
        EXPECT_GE(tailAt - head.size(), 5u);
        const std::string rest = line.substr(tailAt + tail.size());
        if (message != nullptr) {
            EXPECT_EQ(rest, message);
        } else {
            EXPECT_EQ(rest.rfind("Application: ", 0), 0u);
        }
    }
    EXPECT_FALSE(std::getline(text, line));
}

}  // namespace
