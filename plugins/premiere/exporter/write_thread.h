#pragma once
// The export's writes, on a thread of their own, one at a time: the export
// thread hands over one frame's chunk write and compresses the next frame
// while it runs, as the frame's compression spreads over the codec's
// workers and a write is one thread's copy.
//
// A kept thread rather than one per write: a fresh thread costs its
// creation for every frame. The thread starts with the first write and ends
// with the object; a write is taken through wait() before the next one is
// handed over, so writes run in the order they were given and never
// overlap. Only the export thread calls start, wait and inFlight.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace premiere {

class WriteThread {
public:
    using Write = std::function<void()>;

    WriteThread() = default;
    // Waits for the write in flight (its failure no longer matters), then
    // ends the thread.
    ~WriteThread();
    WriteThread(const WriteThread&) = delete;
    WriteThread& operator=(const WriteThread&) = delete;

    // Runs `write` on the thread; nothing may be in flight. Starts the
    // thread on first use; throws std::system_error when it cannot be
    // started, running nothing.
    void start(Write write);
    // A write was started and not yet waited for.
    bool inFlight() const { return inFlight_; }
    // Waits for the write in flight, if any, and rethrows its exception.
    void wait();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable given_;
    std::condition_variable done_;
    Write write_;  // the write handed over, until the thread has run it
    bool running_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    bool inFlight_ = false;
    std::thread thread_;
};

}  // namespace premiere
