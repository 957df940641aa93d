#pragma once
// The exporter module as the host drives it: loaded once for the program,
// only through xSDKExport, with the fake host's suites. The module's log is
// on (natively through the environment, as Windows programs through the
// registry fixture), so that its lines can be checked.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_host/fake_host.h"
#include "fake_host/logged_module.h"
#include "host/exporter_records.h"

namespace exporter_test {

using EntryPoint = std::int32_t (*)(std::int32_t, premiere::StandardParms*, void*, void*);

// The module, loaded once for the program as the host keeps it.
inline fake_host::LoggedModule& exporterModule() {
    static fake_host::LoggedModule module(TERVOLIN_EXPORTER_MODULE, "tervolin_pr_exporter");
    return module;
}
inline EntryPoint xSDKExport() {
    static const auto entry = exporterModule().entry<EntryPoint>("xSDKExport");
    return entry;
}

inline std::int32_t call(fake_host::FakeHost& host, std::int32_t selector, void* record) {
    return xSDKExport()(selector, host.standardParms(), record, nullptr);
}

inline std::vector<std::string> logLines() {
    return exporterModule().logLines();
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
