// The task queue: order, failures, and the tasks still queued at its end.

#include "threads/task_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using threads::TaskQueue;

// Tasks run in the order queued, each after the one before has finished;
// a failed task is reported at the wait for it or for any later task,
// never at a wait for an earlier one, and no task after it runs.
TEST(TaskQueue, OrderAndFailure) {
    constexpr int kTasks = 12;
    for (const int failing : {0, 1, 5, kTasks - 1, -1}) {
        SCOPED_TRACE(failing);
        std::vector<int> ran;
        TaskQueue::Ticket tickets[kTasks] = {};
        {
            TaskQueue queue;
            for (int i = 0; i < kTasks; ++i) {
                tickets[i] = queue.push([&ran, i, failing] {
                    // Early tasks slow: later ones are queued behind them.
                    if (i < 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    if (i == failing) throw std::runtime_error("task failed");
                    ran.push_back(i);
                });
            }
            EXPECT_NO_THROW(queue.wait(0));
            for (int i = kTasks - 1; i >= 0; --i) {
                if (failing >= 0 && i >= failing) {
                    EXPECT_THROW(queue.wait(tickets[i]), std::runtime_error) << i;
                } else {
                    EXPECT_NO_THROW(queue.wait(tickets[i])) << i;
                }
            }
            if (failing >= 0) {
                EXPECT_THROW(queue.waitForAll(), std::runtime_error);
            } else {
                EXPECT_NO_THROW(queue.waitForAll());
            }
        }
        std::vector<int> expected;
        for (int i = 0; i < (failing >= 0 ? failing : kTasks); ++i) {
            expected.push_back(i);
        }
        EXPECT_EQ(ran, expected);
    }
}

// The queue's end runs every task still queued, so that what they use
// can be destroyed right after it.
TEST(TaskQueue, EndRunsQueuedTasks) {
    std::vector<int> ran;
    {
        TaskQueue queue;
        for (int i = 0; i < 5; ++i) {
            queue.push([&ran, i] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ran.push_back(i);
            });
        }
    }
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
