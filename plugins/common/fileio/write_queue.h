#pragma once
// Writes run one at a time on a thread of their own, in the order they were
// queued, so that a file receives its chunks in the order they were made
// while the caller goes on making the next. One long-lived thread serves
// the queue's whole life: a thread started per write would cost each write
// a thread's creation, and a chain of threads each waiting for the one
// before would keep several alive for work only one of them can do.
//
// A write that throws fails every later one, which then does not run; the
// failure surfaces at the next wait for that write or a later one.
//
// push and wait are called from one thread, the owner's.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace fileio {

class WriteQueue {
public:
    // Names a queued write; 0 names none and is always finished.
    using Ticket = std::uint64_t;

    // Starts the writer thread; throws std::system_error when it cannot.
    WriteQueue();
    // Runs every queued write, then ends the thread: whatever the writes
    // use must stay alive until then. Their failures are not reported;
    // they were reported at a wait or no longer matter.
    ~WriteQueue();
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    // Queues `write` behind every write queued before it.
    Ticket push(std::function<void()> write);
    // Blocks until `ticket`'s write has run; rethrows the failure of that
    // write or of an earlier one.
    void wait(Ticket ticket);
    // wait() for the last write queued.
    void waitForAll() { wait(lastQueued_); }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<std::function<void()>> pending_;
    Ticket lastQueued_ = 0;
    Ticket lastFinished_ = 0;
    // The first write that failed (0: none) and its failure.
    Ticket failedAt_ = 0;
    std::exception_ptr failure_;
    bool stopping_ = false;
    // Last: started once everything it reads exists.
    std::thread thread_;
};

}  // namespace fileio
