/*
 * Runs each handed-over write on one kept thread, with mutex_ guarding write_, running_, stopping_
 * and failure_. start sets running_ and signals given_. run takes the write, runs it unlocked,
 * stores any exception, clears running_ and signals done_. wait blocks on done_ and rethrows that
 * exception. inFlight_ is used only by the export thread and is not locked.
 */
#include "exporter/write_thread.h"

#include <utility>

namespace premiere {

WriteThread::~WriteThread() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Lets any running write finish before setting stopping_, so the thread is never stopped
        // mid-write; its failure is not read.
        done_.wait(lock, [this] { return !running_; });
        stopping_ = true;
    }
    given_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void WriteThread::start(Write write) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Creates the thread on first use only, under the lock.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        write_ = std::move(write);
        running_ = true;
        failure_ = nullptr;
    }
    inFlight_ = true;
    given_.notify_one();
}

void WriteThread::wait() {
    if (!inFlight_) return;
    inFlight_ = false;
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return !running_; });
        failure = std::exchange(failure_, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
}

void WriteThread::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        given_.wait(lock, [this] { return stopping_ || running_; });
        // running_ is false here only when stopping_ is set, which ends the thread.
        if (!running_) return;
        const Write write = std::move(write_);
        // Unlocked while the write runs, so the export thread can take the mutex to wait on done_.
        lock.unlock();
        std::exception_ptr failure;
        try {
            write();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        failure_ = failure;
        running_ = false;
        done_.notify_one();
    }
}

}  // namespace premiere
