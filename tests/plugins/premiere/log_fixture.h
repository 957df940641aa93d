#pragma once
// A clean log for each test: switched off and closed, a fixed clock, and a
// profile folder of the test's own (so that nothing of an earlier run can
// hide a write, and nothing is left behind).

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/user_settings.h"
#include "plugins/common/support/temp_folder.h"
#include "support/premiere_log.h"

namespace premiere_test {

// 2001-02-03 04:05:06 local time.
inline std::time_t fixedClock() {
    std::tm local{};
    local.tm_year = 101;
    local.tm_mon = 1;
    local.tm_mday = 3;
    local.tm_hour = 4;
    local.tm_min = 5;
    local.tm_sec = 6;
    local.tm_isdst = -1;
    return std::mktime(&local);
}
constexpr const char* kFixedStamp = "20010203_040506";
constexpr const char* kFixedLinePrefix = "[2001-02-03 04:05:06] [";

// The bytes of a registry DWORD.
inline std::string dwordBytes(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        premiere::PremiereLog::close();
        premiere::PremiereLogSettings& settings = premiere::PremiereLog::settings();
        settings.enabled = false;
        settings.name = "tervolin_pr_test";
        settings.clock = fixedClock;
        platform::clearUserValuesForTest();
        platform::setProfileFolderForTest(profile_.path().u16string());
    }

    void TearDown() override {
        premiere::PremiereLog::close();
        premiere::PremiereLog::settings().enabled = false;
        platform::clearUserValuesForTest();
        platform::setProfileFolderForTest(u"");
    }

    const std::filesystem::path& profile() const { return profile_.path(); }
    std::filesystem::path logFolder() const { return profile() / "tervolin" / "adobe"; }
    std::filesystem::path logFile(int number) const {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%02d.log", number);
        return logFolder() / (std::string("tervolin_pr_test_") + kFixedStamp + suffix);
    }

    static std::vector<std::string> lines(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }

private:
    plugin_test::TempFolder profile_;
};

}  // namespace premiere_test
