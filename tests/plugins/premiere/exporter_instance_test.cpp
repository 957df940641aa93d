// An exporter instance gives back every suite it acquired: the Window Suite
// first, then the others in reverse order of acquisition.

#include <gtest/gtest.h>

#include "exporter/exporter_instance.h"
#include "fake_host/fake_host.h"

namespace {

using premiere::ExporterInstance;

// Acquires every suite, then ends the instance and checks the order in which the fake host saw
// each suite released.
TEST(ExporterInstance, ReleasesWindowSuiteFirstThenInReverse) {
    fake_host::FakeHost host;
    {
        // The inner scope makes the instance's destructor, which gives the suites back, run before
        // releaseOrder is read below.
        ExporterInstance instance(host.basicSuite());
        // Calling get() on each holder acquires that suite, and casting every index below
        // kSuiteCount covers each Suite value once.
        for (int suite = 0; suite < ExporterInstance::kSuiteCount; ++suite)
            instance.holder(static_cast<ExporterInstance::Suite>(suite)).get();
    }
    EXPECT_EQ(host.releaseOrder(),
              (std::vector<std::string>{
                  "Premiere Window Suite", "MediaCore Sequence Render Suite",
                  "MediaCore Sequence Audio Suite", "Premiere Audio Suite", "Premiere Time Suite",
                  "Premiere PPix Suite", "Marker Suite", "Premiere Clip Render Suite",
                  "Premiere Error Suite", "MediaCore Exporter Utility Suite",
                  "MediaCore Export File Suite", "MediaCore Export Info Suite",
                  "MediaCore Export Progress Suite", "MediaCore Export Param Suite",
                  "Premiere Memory Manager Suite"}));
}

// Checks that a holder that was never asked for its suite releases nothing.
TEST(ExporterInstance, ReleasesOnlyWhatItAcquired) {
    fake_host::FakeHost host;
    {
        ExporterInstance instance(host.basicSuite());
        // Only the Time holder is asked, so the release list must hold that one name.
        instance.holder(ExporterInstance::kTime).get();
    }
    EXPECT_EQ(host.releaseOrder(), (std::vector<std::string>{"Premiere Time Suite"}));
}

}  // namespace
