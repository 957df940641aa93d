#pragma once
// A plug-in module loaded for a whole test program with its log switched
// on: natively through the environment (a profile folder of the program's
// own and the switch's value), as a Windows program through the registry
// fixture and the prefix's profile. The module's log lines can be read back.
// Loaded with the switch off (natively: the value absent; as a Windows
// program: the registry fixture not set), it must write no log at all.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fake_host/plugin_module.h"
#include "platform/log_calls.h"
#include "plugins/common/support/temp_folder.h"

namespace fake_host {

enum class LogSwitch { on, off };

class LoggedModule {
public:
    // `logStem` is the module's log name ("tervolin_pr_importer").
    LoggedModule(const std::string& path, std::string logStem, LogSwitch logSwitch = LogSwitch::on)
        : logStem_(std::move(logStem)) {
#ifndef _WIN32
        ::setenv("HOME", profileFolder_.path().c_str(), 1);
        if (logSwitch == LogSwitch::on) {
            ::setenv("TERVOLIN_TEST_USER_VALUES", "Software\\Tervolin\\EnableAdobeLog=01000000", 1);
        } else {
            ::unsetenv("TERVOLIN_TEST_USER_VALUES");
        }
        profile_ = profileFolder_.path();
#else
        // The registry fixture, or its absence, sets the switch.
        static_cast<void>(logSwitch);
        profile_ = std::filesystem::path(platform::profileFolder());
#endif
        // The Windows profile is every test program's: the logs found now
        // are earlier programs', never this module's.
        earlierLogs_ = logFiles();
        module_ = std::make_unique<PluginModule>(path);
    }

    template <class Function>
    Function entry(const char* name) const {
        return module_->entry<Function>(name);
    }

    const PluginModule& module() const {
        return *module_;
    }

    // Unloads the module, as the host does at its end; its entries are gone.
    void unload() {
        module_.reset();
    }

    // The profile folder the module's log goes under.
    const std::filesystem::path& profile() const {
        return profile_;
    }

    // The lines of the module's newest log file, without their stamps; none
    // before the module's first line.
    std::vector<std::string> logLines() const {
        std::filesystem::path newest;
        for (const std::filesystem::path& file : logFiles()) {
            if (earlierLogs_.count(file) == 0) newest = file;
        }
        if (newest.empty()) return {};
        std::ifstream in(newest, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // "[stamp] [thread] text": the text.
            const std::size_t text = line.find("] ", line.find("] ") + 2);
            lines.push_back(text == std::string::npos ? line : line.substr(text + 2));
        }
        return lines;
    }

    std::filesystem::path logFolder() const {
        return profile_ / "tervolin" / "adobe";
    }

private:
    // The log files of the module's name in the log folder, oldest first
    // (their names end in their creation time and number).
    std::set<std::filesystem::path> logFiles() const {
        std::set<std::filesystem::path> files;
        if (!std::filesystem::exists(logFolder())) return files;
        for (const auto& file : std::filesystem::directory_iterator(logFolder())) {
            if (file.path().filename().string().rfind(logStem_ + "_", 0) == 0) {
                files.insert(file.path());
            }
        }
        return files;
    }

    std::string logStem_;
    plugin_test::TempFolder profileFolder_;
    std::filesystem::path profile_;
    std::set<std::filesystem::path> earlierLogs_;
    std::unique_ptr<PluginModule> module_;
};

}  // namespace fake_host
