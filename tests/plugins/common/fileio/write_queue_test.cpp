// The write queue: order, failures, and the writes still queued at its end.

#include "fileio/write_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using fileio::WriteQueue;

// Writes run in the order queued, each after the one before has finished;
// a failed write is reported at the wait for it or for any later write,
// never at a wait for an earlier one, and no write after it runs.
TEST(WriteQueue, OrderAndFailure) {
    constexpr int kWrites = 12;
    for (const int failing : {0, 1, 5, kWrites - 1, -1}) {
        SCOPED_TRACE(failing);
        std::vector<int> ran;
        WriteQueue::Ticket tickets[kWrites] = {};
        {
            WriteQueue queue;
            for (int i = 0; i < kWrites; ++i) {
                tickets[i] = queue.push([&ran, i, failing] {
                    // Early writes slow: later ones are queued behind them.
                    if (i < 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    if (i == failing) throw std::runtime_error("write failed");
                    ran.push_back(i);
                });
            }
            EXPECT_NO_THROW(queue.wait(0));
            for (int i = kWrites - 1; i >= 0; --i) {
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
        for (int i = 0; i < (failing >= 0 ? failing : kWrites); ++i) {
            expected.push_back(i);
        }
        EXPECT_EQ(ran, expected);
    }
}

// The queue's end runs every write still queued, so that what they use
// can be destroyed right after it.
TEST(WriteQueue, EndRunsQueuedWrites) {
    std::vector<int> ran;
    {
        WriteQueue queue;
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
