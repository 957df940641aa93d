// The asynchronous importer's task threads: results and exceptions reach
// the futures, a failed read skips the decode, steps keep the order the
// tasks came in, and destruction finishes every queued task.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "importer/frame_pipeline.h"

namespace {

using premiere::FramePipeline;

// Each case runs one submit through the shared pipeline, waits on the future and checks whether
// the decode ran. For example, "the read fails" returns 33 from the read step, so the future holds
// 33 and `decoded` stays false. "the decode throws" sets `decoded` before it throws, so
// `decodeRuns` is true and `result` is never compared.
TEST(FramePipeline, ResultsOfEachStep) {
    struct Case {
        const char* name;
        std::int32_t read;
        std::int32_t decode;
        bool decodeThrows;
        std::int32_t result;
        bool decodeRuns;
    };
    const Case cases[] = {
        {"both succeed", 0, 0, false, 0, true},
        {"the decode fails", 0, 8, false, 8, true},
        {"the read fails", 33, 0, false, 33, false},
        {"the decode throws", 0, 0, true, -1, true},
    };
    // One pipeline serves all cases. The lambdas capture `c` and `decoded` by reference, and that
    // is sound only because `result.get()` blocks before the loop moves on and those locals go
    // away.
    FramePipeline pipeline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> decoded{false};
        std::future<std::int32_t> result = pipeline.submit([&] { return c.read; },
                                                           [&] {
                                                               decoded = true;
                                                               if (c.decodeThrows)
                                                                   throw std::runtime_error("x");
                                                               return c.decode;
                                                           });
        if (c.decodeThrows) {
            EXPECT_THROW(result.get(), std::runtime_error);
        } else {
            EXPECT_EQ(result.get(), c.result);
        }
        // This is read after `get()`, so the test relies on the future being settled only once the
        // decode step has run or been skipped.
        EXPECT_EQ(decoded.load(), c.decodeRuns);
    }
}

// The inner block ends before any check, so the pipeline's destructor must run all 32 queued
// tasks. The mutex is needed because the read and decode steps may run on different threads.
TEST(FramePipeline, KeepsOrderAndFinishesQueuedTasksOnDestruction) {
    constexpr int kTasks = 32;
    std::mutex mutex;
    std::vector<int> reads;
    std::vector<int> decodes;
    std::vector<std::future<std::int32_t>> results;
    {
        FramePipeline pipeline;
        for (int i = 0; i < kTasks; ++i) {
            results.push_back(pipeline.submit(
                [&, i] {
                    std::lock_guard<std::mutex> lock(mutex);
                    reads.push_back(i);
                    return 0;
                },
                [&, i] {
                    std::lock_guard<std::mutex> lock(mutex);
                    decodes.push_back(i);
                    // The read returns 0, so every decode runs, and the results alternate. For
                    // example, task 5 yields 1.
                    return i % 2;
                }));
        }
    }
    // These are ASSERTs, so a short vector stops the test before the indexed loop reads past its
    // end.
    ASSERT_EQ(reads.size(), std::size_t{kTasks});
    ASSERT_EQ(decodes.size(), std::size_t{kTasks});
    for (int i = 0; i < kTasks; ++i) {
        EXPECT_EQ(reads[i], i);
        EXPECT_EQ(decodes[i], i);
        EXPECT_EQ(results[i].get(), i % 2);
    }
}

}  // namespace
