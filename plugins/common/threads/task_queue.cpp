/*
 * Runs queued tasks one by one on a single worker thread and numbers each with a ticket the owner
 * can wait on. The queue, the finished count and the first failure are shared under one mutex.
 */
#include "threads/task_queue.h"

#include <utility>

namespace threads {

TaskQueue::TaskQueue() : thread_([this] { run(); }) {}

TaskQueue::~TaskQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_one();
    thread_.join();
}

TaskQueue::Ticket TaskQueue::push(std::function<void()> task) {
    Ticket ticket = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(std::move(task));
        // Tickets start at 1 and follow queue order, so each equals the lastFinished_ + 1 that run
        // gives the same task.
        ticket = ++lastQueued_;
    }
    queued_.notify_one();
    return ticket;
}

void TaskQueue::wait(Ticket ticket) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return lastFinished_ >= ticket; });
    // The failure stays stored, so every wait at or beyond the failed ticket rethrows it.
    if (failedAt_ != 0 && failedAt_ <= ticket) std::rethrow_exception(failure_);
}

void TaskQueue::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [&] { return !pending_.empty() || stopping_; });
        if (pending_.empty()) return;
        std::function<void()> task = std::move(pending_.front());
        pending_.pop_front();
        const Ticket ticket = lastFinished_ + 1;
        // Once a task has failed, later ones are popped and counted as finished without running,
        // so no wait blocks forever. The lock is dropped while a task runs so that push and wait
        // can proceed.
        if (failedAt_ == 0) {
            lock.unlock();
            std::exception_ptr failure;
            try {
                task();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure) {
                failedAt_ = ticket;
                failure_ = std::move(failure);
            }
        }
        lastFinished_ = ticket;
        finished_.notify_all();
    }
}

}  // namespace threads
