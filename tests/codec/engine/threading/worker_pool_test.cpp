/*
 * Exercises WorkerPool with work items made by threading::MakeWork, mostly through RunCounting.
 * The tests check that every index of an item runs exactly once with a thread index below
 * GetThreadCount. With one thread, everything runs on the caller in order. A count of 0 or a
 * negative count means ProcessorCount, and a count above 64 becomes 64. SetThreadCount starts no
 * workers; EnsureThreads or Run leaves threads − 1 of them running. Other cases cover Destroy and
 * restart, items freed as soon as Run returns, thread creation refused part way by a subclass
 * override, and several pools driven at once.
 */
#include "engine/threading/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// Runs an item of `count` indices and returns how often each index ran.
std::vector<int> RunCounting(WorkerPool& pool, int count) {
    // Atomics because several threads bump the counters at once; relaxed order is enough since the
    // counts are read only after Run has returned.
    std::vector<std::atomic<int>> hits(static_cast<size_t>(count));
    std::atomic<int> badThreadIndex{0};
    const int threads = pool.GetThreadCount();
    auto body = [&](int index, int threadIndex) {
        hits[static_cast<size_t>(index)].fetch_add(1, std::memory_order_relaxed);
        // A valid thread index lies in [0, GetThreadCount()), e.g. 0 to 7 for 8 threads; anything
        // else is counted and fails the run's check.
        if (threadIndex < 0 || threadIndex >= threads) badThreadIndex.fetch_add(1);
    };
    auto work = threading::MakeWork(count, body);
    pool.Run(&work);
    EXPECT_EQ(badThreadIndex.load(), 0);
    std::vector<int> result;
    for (auto& h : hits)
        result.push_back(h.load());
    return result;
}

TEST(WorkerPool, EveryIndexRunsExactlyOnce) {
    // 64 is the largest count SetThreadCount keeps, as the clamping test shows.
    for (int threads : {1, 2, 8, 64}) {
        WorkerPool pool;
        pool.SetThreadCount(threads);
        // A count of 0 checks that an empty item returns without running the body; three repeats
        // reuse the same started workers.
        for (int count : {0, 1, 1000}) {
            for (int repeat = 0; repeat < 3; ++repeat) {
                const std::vector<int> hits = RunCounting(pool, count);
                for (int i = 0; i < count; ++i) {
                    ASSERT_EQ(hits[static_cast<size_t>(i)], 1)
                        << "threads " << threads << " count " << count << " index " << i;
                }
            }
        }
        // The caller is one of the threads, so a pool of n keeps n − 1 workers: 8 gives 7, and 1
        // gives none.
        EXPECT_EQ(pool.RunningWorkers(), threads - 1);
    }
}

TEST(WorkerPool, SingleThreadRunsOnTheCallerInOrder) {
    WorkerPool pool;
    pool.SetThreadCount(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> order;
    bool allOnCaller = true;
    auto body = [&](int index, int threadIndex) {
        order.push_back(index);
        // The caller takes thread index 0; the order vector needs no lock only because no worker
        // exists at one thread.
        allOnCaller = allOnCaller && threadIndex == 0 && std::this_thread::get_id() == caller;
    };
    auto work = threading::MakeWork(100, body);
    pool.Run(&work);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_TRUE(allOnCaller);
    EXPECT_EQ(pool.RunningWorkers(), 0);
}

TEST(WorkerPool, ThreadCountIsClampedAndZeroMeansProcessors) {
    WorkerPool pool;
    EXPECT_EQ(pool.GetThreadCount(), WorkerPool::ProcessorCount());
    pool.SetThreadCount(65);
    EXPECT_EQ(pool.GetThreadCount(), 64);
    pool.SetThreadCount(3);
    EXPECT_EQ(pool.GetThreadCount(), 3);
    // A negative count is treated like 0, falling back to the processor count rather than being
    // rejected.
    pool.SetThreadCount(-5);
    EXPECT_EQ(pool.GetThreadCount(), WorkerPool::ProcessorCount());
    pool.SetThreadCount(0);
    EXPECT_EQ(pool.GetThreadCount(), WorkerPool::ProcessorCount());
    EXPECT_GE(WorkerPool::ProcessorCount(), 1);
    EXPECT_LE(WorkerPool::ProcessorCount(), 64);
}

TEST(WorkerPool, ThreadCountChangesBetweenRuns) {
    WorkerPool pool;
    for (int threads : {4, 1, 7, 2, 64, 3}) {
        pool.SetThreadCount(threads);
        const std::vector<int> hits = RunCounting(pool, 257);
        for (int h : hits)
            ASSERT_EQ(h, 1) << "threads " << threads;
        // The worker count follows the latest setting in both directions, e.g. 4 to 1 leaves 0
        // workers and 2 to 64 leaves 63.
        EXPECT_EQ(pool.RunningWorkers(), threads - 1);
    }
}

TEST(WorkerPool, EnsureThreadsStartsWorkersOnlyOnChange) {
    WorkerPool pool;
    pool.SetThreadCount(5);
    EXPECT_EQ(pool.RunningWorkers(), 0);  // nothing starts at SetThreadCount
    // Five threads means four workers; the second call finds the count unchanged and starts none.
    pool.EnsureThreads();
    EXPECT_EQ(pool.RunningWorkers(), 4);
    pool.EnsureThreads();
    EXPECT_EQ(pool.RunningWorkers(), 4);
}

TEST(WorkerPool, DestroyWithoutStartedOrWithParkedThreads) {
    { WorkerPool neverStarted; }
    {
        WorkerPool parked;
        parked.SetThreadCount(8);
        parked.EnsureThreads();
    }
    {
        WorkerPool used;
        used.SetThreadCount(8);
        RunCounting(used, 10);
        // Destroy stops every worker, and the next RunCounting must start them again for its
        // indices to be covered.
        used.Destroy();
        EXPECT_EQ(used.RunningWorkers(), 0);
        // A destroyed pool starts again on the next run.
        const std::vector<int> hits = RunCounting(used, 10);
        for (int h : hits)
            EXPECT_EQ(h, 1);
    }
}

TEST(WorkerPool, IndicesRunConcurrentlyOnSeveralThreads) {
    // Each index waits until two distinct threads have been seen, so the run
    // can only finish when at least one worker takes part.
    WorkerPool pool;
    pool.SetThreadCount(2);
    std::atomic<int> seenMask{0};
    auto body = [&](int, int threadIndex) {
        // One bit per thread index, so 3 means indices 0 and 1 have both been seen; each body
        // spins until the other thread arrives.
        seenMask.fetch_or(1 << threadIndex);
        while (seenMask.load() != 3)
            std::this_thread::yield();
    };
    auto work = threading::MakeWork(2, body);
    pool.Run(&work);
    EXPECT_EQ(seenMask.load(), 3);
}

TEST(WorkerPool, NoWorkerTouchesAnItemAfterItsRun) {
    // Runs of tiny items follow each other faster than parked workers wake:
    // the caller does the work alone and returns without waiting for them.
    // Each item is freed as soon as its run returns, so a worker that still
    // read it would be caught by the address sanitizer.
    WorkerPool pool;
    pool.SetThreadCount(8);
    int ran = 0;
    auto body = [&ran](int, int) { ++ran; };
    using Item = threading::WorkT<decltype(body)>;
    for (int run = 0; run < 2000; ++run) {
        // run % 2 alternates items of 0 and 1 index, so 1000 of the 2000 runs call the body.
        auto item = std::make_unique<Item>(run % 2, body);
        pool.Run(item.get());
    }
    EXPECT_EQ(ran, 1000);
}

// A pool whose platform refuses threads after the first `allowed` ones.
class RefusingPool : public WorkerPool {
public:
    explicit RefusingPool(int allowedThreads) : allowed_(allowedThreads) {}
    // Destroy runs here while the object is still a RefusingPool.
    ~RefusingPool() override { Destroy(); }

protected:
    std::thread StartWorkerThread(int index) override {
        // Going by the expectation that exactly `allowed` workers run, indices 1 to allowed_ start
        // and the next throws: allowed 2 with 8 threads leaves the caller and two workers.
        if (index > allowed_)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        return WorkerPool::StartWorkerThread(index);
    }

private:
    int allowed_;
};

TEST(WorkerPool, RunsWithTheThreadsThatCouldBeCreated) {
    for (int allowed : {0, 2}) {
        RefusingPool pool(allowed);
        pool.SetThreadCount(8);
        for (int repeat = 0; repeat < 3; ++repeat) {
            const std::vector<int> hits = RunCounting(pool, 500);
            for (int h : hits)
                ASSERT_EQ(h, 1) << "allowed " << allowed;
        }
        // Refused threads do not fail the run; the pool keeps only the workers it could start.
        EXPECT_EQ(pool.RunningWorkers(), allowed);
    }
}

TEST(WorkerPool, ManyPoolsInParallel) {
    // Oversubscribed: 4 pools of 16 threads each, driven at once.
    std::vector<std::thread> drivers;
    std::atomic<int> failures{0};
    for (int d = 0; d < 4; ++d) {
        // Each driver owns its pool, so 4 × 16 threads compete at once.
        drivers.emplace_back([&failures] {
            WorkerPool pool;
            pool.SetThreadCount(16);
            for (int run = 0; run < 50; ++run) {
                std::atomic<int> sum{0};
                auto body = [&](int index, int) { sum.fetch_add(index); };
                auto work = threading::MakeWork(39, body);
                pool.Run(&work);
                // Indices 0 to 38 sum to 39 × 38 / 2 = 741; a missed or repeated index changes the
                // total.
                if (sum.load() != 39 * 38 / 2) failures.fetch_add(1);
            }
        });
    }
    for (auto& t : drivers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
