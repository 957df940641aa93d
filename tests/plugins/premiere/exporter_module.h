#pragma once
// The exporter module as the host drives it: loaded once for the program,
// only through xSDKExport, with the fake host's suites. The module's log is
// on (natively through the environment, as Windows programs through the
// registry fixture), so that its lines can be checked.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fake_host/fake_host.h"
#include "fake_host/plugin_module.h"
#include "host/exporter_records.h"
#include "platform/log_calls.h"
#include "plugins/common/support/temp_folder.h"

namespace exporter_test {

namespace fs = std::filesystem;

using EntryPoint = std::int32_t (*)(std::int32_t, premiere::StandardParms*, void*, void*);

// The module, loaded once for the program as the host keeps it, with a
// profile folder of the program's own (natively: Windows programs log into
// the prefix's profile).
class Module {
public:
    static Module& instance() {
        static Module module;
        return module;
    }
    EntryPoint xSDKExport = nullptr;

    // The module's log file: the newest in the log folder.
    fs::path logFile() const {
        fs::path newest;
        for (const auto& entry : fs::directory_iterator(logFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("tervolin_pr_exporter_", 0) == 0 &&
                (newest.empty() || entry.path() > newest)) {
                newest = entry.path();
            }
        }
        return newest;
    }
    fs::path logFolder() const { return profile_ / "tervolin" / "adobe"; }

private:
    Module() {
#ifndef _WIN32
        ::setenv("HOME", profileFolder_.path().c_str(), 1);
        ::setenv("TERVOLIN_TEST_USER_VALUES", "Software\\Tervolin\\EnableAdobeLog=01000000", 1);
        profile_ = profileFolder_.path();
#else
        profile_ = fs::path(platform::profileFolder());
#endif
        module_ = std::make_unique<fake_host::PluginModule>(TERVOLIN_EXPORTER_MODULE);
        xSDKExport = module_->entry<EntryPoint>("xSDKExport");
    }

    plugin_test::TempFolder profileFolder_;
    fs::path profile_;
    std::unique_ptr<fake_host::PluginModule> module_;
};

inline std::int32_t call(fake_host::FakeHost& host, std::int32_t selector, void* record) {
    return Module::instance().xSDKExport(selector, host.standardParms(), record, nullptr);
}

inline std::vector<std::string> logLines() {
    std::ifstream in(Module::instance().logFile(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // "[stamp] [thread] text": the text.
        const std::size_t text = line.find("] ", line.find("] ") + 2);
        lines.push_back(text == std::string::npos ? line : line.substr(text + 2));
    }
    return lines;
}

// Startup and shutdown around each test, as the host brackets its use.
class Exporter : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&info_, 0xAB, sizeof info_);
        ASSERT_EQ(call(host_, premiere::exSelStartup, &info_), premiere::exportReturn_ErrNone);
    }
    void TearDown() override { EXPECT_EQ(call(host_, premiere::exSelShutdown, nullptr), 0); }

    fake_host::FakeHost host_;
    alignas(8) premiere::ExporterInfoRecord info_;
};

}  // namespace exporter_test
