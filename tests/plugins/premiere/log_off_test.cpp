// With the switch off, nothing the plug-ins log creates anything.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "fake_host/fake_host.h"
#include "log_fixture.h"
#include "support/format_tables.h"
#include "support/module_log.h"
#include "support/suite_holder.h"

namespace {

using premiere_test::dwordBytes;

// Inherits the fixture's setup: log switched off, fixed clock, and an empty profile folder
// belonging to this test.
class LogOff : public premiere_test::LogTest {};

TEST_F(LogOff, NoSwitchCreatesNothing) {
    struct Case {
        const char* what;
        std::optional<std::string> value;
    };
    // None of these values may turn the log on. Even the 8-byte value, whose first byte is 1,
    // counts as off; LogOn turns the log on with a four-byte 1.
    const Case cases[] = {
        {"absent", std::nullopt},
        {"zero", dwordBytes(0)},
        {"longer than 4 bytes", std::string("\1\0\0\0\0\0\0\0", 8)},
        {"zero, 2 bytes", std::string(2, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::setUserValueForTest("Software\\Tervolin", "EnableAdobeLog", c.value);
        {
            // The inner scope destroys the module log and the suite holder before the checks. Both
            // destructors log something, so both are covered.
            premiere::ModuleLog module("tervolin_pr_exporter");
            premiere::readLogSwitch();
            premiere::PremiereLog::print("a line %d", 1);
            fake_host::FakeHost host;
            premiere::HostSuite<premiere::TimeSuite> time(host.basicSuite());
            time.get();
            time.release();
        }
        EXPECT_FALSE(premiere::PremiereLog::settings().enabled);
        // Not even the log folder may be created under the profile.
        EXPECT_TRUE(std::filesystem::is_empty(profile()));
    }
}

// The format tables query the host whether or not the log is on: 17 calls while building and four
// for each pixel format while dumping. The suite acquisitions and releases must balance.
TEST_F(LogOff, StartupDumpStillAsksHostAndCodec) {
    fake_host::FakeHost host;
    premiere::InitFormatTables(host.basicSuite());
    EXPECT_EQ(host.imageProcessingCalls(), 17);
    premiere::DumpFormatTables(host.basicSuite());
    // Four questions about each of the 73 pixel formats the host names.
    EXPECT_EQ(host.imageProcessingCalls(), 17 + 4 * 73);
    EXPECT_EQ(host.acquisitions("Premiere Image Processing Suite", 2), 2);
    EXPECT_EQ(host.releases("Premiere Image Processing Suite", 2), 2);
    EXPECT_TRUE(std::filesystem::is_empty(profile()));
}

}  // namespace
