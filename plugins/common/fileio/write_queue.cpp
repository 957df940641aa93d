/*
 * Runs queued writes on one thread, with the mutex guarding every field. Tickets are numbered in
 * push order and writes finish in the same order, so lastFinished_ alone tells which writes are
 * done.
 */
#include "fileio/write_queue.h"

#include <utility>

namespace fileio {

WriteQueue::WriteQueue() : thread_([this] { run(); }) {}

WriteQueue::~WriteQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_one();
    thread_.join();
}

WriteQueue::Ticket WriteQueue::push(std::function<void()> write) {
    Ticket ticket = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(std::move(write));
        ticket = ++lastQueued_;
    }
    queued_.notify_one();
    return ticket;
}

void WriteQueue::wait(Ticket ticket) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return lastFinished_ >= ticket; });
    if (failedAt_ != 0 && failedAt_ <= ticket) std::rethrow_exception(failure_);
}

void WriteQueue::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [&] { return !pending_.empty() || stopping_; });
        if (pending_.empty()) return;
        std::function<void()> write = std::move(pending_.front());
        pending_.pop_front();
        // With writes finishing in ticket order, the popped write is the one after the last
        // finished; with three pushed, the first pop gets ticket 1.
        const Ticket ticket = lastFinished_ + 1;
        // After a failure, later writes are dropped unrun but still marked finished, so their
        // waits wake and rethrow; if write 2 throws, write 3 never runs.
        if (failedAt_ == 0) {
            lock.unlock();
            std::exception_ptr failure;
            try {
                write();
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

}  // namespace fileio
