#pragma once
// Tasks run one at a time on a thread of their own, in the order they were
// queued, while the owner goes on with its own work: a render writes frame
// i's chunk while it compresses frame i + 1, an export compresses a frame
// while the host's thread writes the previous one, an importer reads the
// next chunk while the current frame decodes. One long-lived thread serves
// the queue's whole life: a thread started per task would cost each task a
// thread's creation, and a chain of threads each waiting for the one before
// would keep several alive for work only one of them can do.
//
// A task that throws fails every later one, which then does not run; the
// failure surfaces at the next wait for that task or a later one.
//
// push and wait are called from one thread, the owner's.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace threads {

class TaskQueue {
public:
    // Names a queued task; 0 names none and is always finished.
    using Ticket = std::uint64_t;

    // Starts the queue's thread; throws std::system_error when it cannot.
    TaskQueue();
    // Runs every queued task, then ends the thread: whatever the tasks use
    // must stay alive until then. Their failures are not reported; they
    // were reported at a wait or no longer matter.
    ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Queues `task` behind every task queued before it.
    Ticket push(std::function<void()> task);
    // Blocks until `ticket`'s task has run; rethrows the failure of that
    // task or of an earlier one.
    void wait(Ticket ticket);
    // wait() for the last task queued.
    void waitForAll() { wait(lastQueued_); }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<std::function<void()>> pending_;
    Ticket lastQueued_ = 0;
    Ticket lastFinished_ = 0;
    // The first task that failed (0: none) and its failure.
    Ticket failedAt_ = 0;
    std::exception_ptr failure_;
    bool stopping_ = false;
    // Last: started once everything it reads exists.
    std::thread thread_;
};

}  // namespace threads
