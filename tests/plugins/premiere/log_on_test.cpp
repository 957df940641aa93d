// With the switch on: where the log goes, what its lines look like, and one
// log however many threads write their first lines at once.
//
// Natively the switch is set through the platform's test hook; as a Windows
// program the test fixture has set it in the registry.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <thread>

#include "fake_host/fake_host.h"
#include "log_fixture.h"
#include "support/format_tables.h"
#include "support/module_log.h"
#include "support/suite_holder.h"

namespace {

namespace fs = std::filesystem;
using premiere::PremiereLog;

class LogOn : public premiere_test::LogTest {
protected:
    // On Windows the fixture has already written the switch to the registry. Natively it must be
    // the four-byte form, because LogOff shows that other lengths leave the log off.
    void SetUp() override {
        LogTest::SetUp();
#ifndef _WIN32
        platform::setUserValueForTest("Software\\Tervolin", "EnableAdobeLog",
                                      premiere_test::dwordBytes(1));
#endif
        premiere::readLogSwitch();
        // ASSERT in SetUp ends the test before its body, so no test runs with the log silently
        // off.
        ASSERT_TRUE(PremiereLog::settings().enabled) << "the log switch is not set";
    }

    // The text of each line, checked for the stamp and thread id prefix
    // "[2001-02-03 04:05:06] [<digits>] ".
    std::vector<std::string> texts(const fs::path& file) {
        // With the fixed clock, only the thread id varies in a line's prefix. Example:
        // "[2001-02-03 04:05:06] [1234] Log opened" yields "Log opened".
        const std::string stamp = premiere_test::kFixedLinePrefix;
        std::vector<std::string> result;
        for (const std::string& line : lines(file)) {
            std::size_t end = stamp.size();
            // The cast to unsigned char keeps isdigit defined for bytes above 127.
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
                ++end;
            // end > stamp.size() requires at least one digit of thread id.
            const bool prefixed = line.compare(0, stamp.size(), stamp) == 0 && end > stamp.size() &&
                                  line.compare(end, 2, "] ") == 0;
            EXPECT_TRUE(prefixed) << line;
            // An unprefixed line is kept whole, so the size checks that follow still count it.
            result.push_back(prefixed ? line.substr(end + 2) : line);
        }
        return result;
    }

    static bool startsWith(const std::string& text, const std::string& start) {
        return text.compare(0, start.size(), start) == 0;
    }
};

// Each open after a close takes the next number, _00 and then _01. Each file gets four lines:
// opened, application, the text, closed.
TEST_F(LogOn, FirstLineOpensNumberedFile) {
    PremiereLog::print("first %s %d", "line", 1);
    PremiereLog::close();
    PremiereLog::print("second");
    PremiereLog::close();

    const std::vector<std::string> first = texts(logFile(0));
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], "Log opened");
    // rfind at position 0 is a starts-with test. The size check then requires a non-empty
    // application name.
    EXPECT_EQ(first[1].rfind("Application: ", 0), 0u);
    EXPECT_GT(first[1].size(), std::string("Application: ").size());
    EXPECT_EQ(first[2], "first line 1");
    EXPECT_EQ(first[3], "Log closed");
    const std::vector<std::string> second = texts(logFile(1));
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[2], "second");
    // Whole lines: every one ends in a line feed.
    std::ifstream in(logFile(0), std::ios::binary);
    // The file is read in binary so line ends are untranslated. A final LF and no CR anywhere mean
    // every line ends in a bare line feed.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.back(), '\n');
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
}

TEST_F(LogOn, ModuleDestroyOpensAndClosesTheLog) {
    // As in a module: loaded with the switch unread, switched on later, and
    // nothing logged until the module goes.
    PremiereLog::settings().enabled = false;
    {
        // The module's own name, not settings.name, names the file. Reading the switch after
        // construction is enough for the destructor to open the log.
        premiere::ModuleLog module("tervolin_pr_importer");
        premiere::readLogSwitch();
    }
    const fs::path file = logFolder() / (std::string("tervolin_pr_importer_") +
                                         premiere_test::kFixedStamp + "_00.log");
    const std::vector<std::string> lines = texts(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "Module destroy");
    EXPECT_EQ(lines[3], "Log closed");
}

// Two get calls produce a single acquire line. The pointer varies, so only the line's start is
// compared. The release line comes when the holder's scope ends. The withheld suite still logs its
// attempt, with r: -1, before the throw.
TEST_F(LogOn, SuiteLines) {
    fake_host::FakeHost host;
    {
        premiere::HostSuite<premiere::TimeSuite> time(host.basicSuite());
        time.get();
        time.get();
    }
    host.withhold("Premiere Audio Suite", 1);
    premiere::HostSuite<premiere::AudioSuite> audio(host.basicSuite());
    EXPECT_THROW(audio.get(), std::runtime_error);
    PremiereLog::close();

    const std::vector<std::string> lines = texts(logFile(0));
    // Six lines: opened, application, time acquire, time release, audio acquire, closed.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(
        startsWith(lines[2], "Acquiring suite: r: 0, v: 1, n: 'Premiere Time Suite', ptr: "))
        << lines[2];
    EXPECT_EQ(lines[3], "Releasing suite: r: 0, v: 1, n: 'Premiere Time Suite'");
    EXPECT_TRUE(
        startsWith(lines[4], "Acquiring suite: r: -1, v: 1, n: 'Premiere Audio Suite', ptr: "))
        << lines[4];
}

TEST_F(LogOn, StartupDumpSections) {
    fake_host::FakeHost host;
    premiere::InitFormatTables(host.basicSuite());
    premiere::DumpFormatTables(host.basicSuite());
    PremiereLog::close();

    const std::vector<std::string> lines = texts(logFile(0));
    std::vector<std::string> headings;
    // A heading is any line that directly follows a "----" line. Starting at 1 keeps lines[i - 1]
    // in range.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i - 1] == "----") headings.push_back(lines[i]);
    }
    EXPECT_EQ(headings, (std::vector<std::string>{
                            "Pixel formats ([fcc] : isCompressed hasAlpha isTopLeft - name):",
                            "Tervolin types (can_flip supports_0_32768_range : format):",
                            "SubTypeInfos: (subType : trvTypeComp : subTypeName)",
                            "FormatInfos: (pixelFormat : trvType : colorSpace : isAdobe16u : "
                            "isTopLeft)"}));
    // Exact rows follow the fake host's answers. A zero code prints each byte as [0], and a failed
    // query prints its error as ffffffff.
    const auto has = [&lines](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    };
    // Lines of each section, as the fake host and this library answer.
    EXPECT_TRUE(has("[bgra] :   1   -  PrPixelFormat_BGRA_4444_8u (err: 0 0 0) - 512"));
    EXPECT_TRUE(
        has("[[0][0][0][0]] : ? ? ? -  PrPixelFormat_Any (err: ffffffff ffffffff "
            "ffffffff) - 0"));
    EXPECT_TRUE(has("YES  NO : BGRA"));
    EXPECT_TRUE(has("[T8RA] : (102) COMP_RGBA       : 'Tervolin 8-bit RGBA'"));
    EXPECT_TRUE(has("    <- PrPixelFormat_BGRA_4444_8u"));
    EXPECT_TRUE(
        has("[bgra] PrPixelFormat_BGRA_4444_8u          : ( 2) BGRA       : (2) BT709    "
            ":   :  "));
    EXPECT_TRUE(
        has("[yuy2] PrPixelFormat_YUYV_422_8u_601       : ( 4) YUY2       : (1) BT601    "
            ":   : 1"));
    EXPECT_TRUE(
        has("[Bgrx] PrPixelFormat_BGRX_4444_16u         : (32) BGRX64     : (2) BT709    "
            ": 1 :  "));
}

// The threads spin until all eight have started, so their first prints race to open the log. The
// race must still yield one file holding every line.
TEST_F(LogOn, ThreadsWritingFirstLinesAtOnceShareOneLog) {
    constexpr int kThreads = 8;
    constexpr int kLines = 50;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &ready] {
            // The busy-wait barrier releases all threads at nearly the same moment.
            ++ready;
            while (ready.load() < kThreads) {
            }
            for (int i = 0; i < kLines; ++i)
                PremiereLog::print("thread %d line %d", t, i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    PremiereLog::close();

    // Exactly one entry in the log folder: racing opens created no second numbered file.
    EXPECT_EQ(std::distance(fs::directory_iterator(logFolder()), fs::directory_iterator()), 1);
    const std::vector<std::string> lines = texts(logFile(0));
    // Two header lines, 8 × 50 = 400 thread lines, and "Log closed": 403 in all.
    ASSERT_EQ(lines.size(), 2u + kThreads * kLines + 1);
    EXPECT_EQ(lines[0], "Log opened");
    std::vector<int> next(kThreads, 0);
    // Skips the two header lines and the final close line.
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        int thread = -1, line = -1;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "thread %d line %d", &thread, &line), 2)
            << lines[i];
        ASSERT_TRUE(thread >= 0 && thread < kThreads) << lines[i];
        // Each thread's lines must appear as 0, 1, 2 and so on, with no gaps or repeats, however
        // the threads interleave.
        EXPECT_EQ(line, next[thread]++);
    }
}

}  // namespace
