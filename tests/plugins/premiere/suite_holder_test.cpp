// Suite holders against the fake host: acquired once, released once,
// withheld suites, no basic suite, and one acquisition for threads asking
// at once.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fake_host/fake_host.h"
#include "support/suite_holder.h"

namespace {

using premiere::HostSuite;
using premiere::TimeSuite;

// get caches the pointer, so the host sees one acquisition. A second release does nothing, and get
// after a release acquires again.
TEST(SuiteHolder, AcquiresOnceAndReleasesOnce) {
    fake_host::FakeHost host;
    {
        HostSuite<TimeSuite> time(host.basicSuite());
        const TimeSuite* suite = time.get();
        EXPECT_EQ(time.get(), suite);
        EXPECT_EQ(host.acquisitions(TimeSuite::kName, 1), 1);
        std::int64_t ticks = 0;
        // The time suite returns 0 on success and reports the fake host's tick rate.
        EXPECT_EQ(suite->ticksPerSecond(&ticks), 0);
        EXPECT_EQ(ticks, fake_host::FakeHost::kTicksPerSecond);

        time.release();
        time.release();
        EXPECT_EQ(host.releases(TimeSuite::kName, 1), 1);
        time.get();
        EXPECT_EQ(host.acquisitions(TimeSuite::kName, 1), 2);
    }
    // The holder's end gives back what it holds.
    EXPECT_EQ(host.releases(TimeSuite::kName, 1), 2);
}

// A failed acquisition is not cached. Each get asks the host again and throws, naming the suite
// and version. Release afterwards gives nothing back.
TEST(SuiteHolder, WithheldSuiteThrowsEveryTime) {
    fake_host::FakeHost host;
    host.withhold(TimeSuite::kName, 1);
    HostSuite<TimeSuite> time(host.basicSuite());
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            time.get();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Could not acquire suite: 'Premiere Time Suite', ver: 1");
        }
    }
    time.release();
    EXPECT_EQ(host.releases(TimeSuite::kName, 1), 0);
    // Another version of a suite is another suite.
    premiere::SuiteHolder other(host.basicSuite(), TimeSuite::kName, 2);
    EXPECT_THROW(other.get(), std::runtime_error);
}

TEST(SuiteHolder, NoBasicSuiteGivesNoSuite) {
    // With no basic suite, get throws instead of acquiring. Release with nothing held must still
    // be harmless.
    HostSuite<TimeSuite> time(nullptr);
    EXPECT_THROW(time.get(), std::runtime_error);
    time.release();
}

// Eight threads released at once all call get on one holder. The host must see one acquisition,
// and every thread must get the same pointer.
TEST(SuiteHolder, ThreadsAskingAtOnceShareOneAcquisition) {
    fake_host::FakeHost host;
    HostSuite<premiere::PPixSuite> ppix(host.basicSuite());
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    // Each thread writes only its own slot, and the slots are read only after the joins.
    std::vector<const void*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < kThreads) {
            }
            seen[t] = ppix.get();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(host.acquisitions(premiere::PPixSuite::kName, 1), 1);
    for (const void* suite : seen)
        EXPECT_EQ(suite, seen[0]);
}

}  // namespace
