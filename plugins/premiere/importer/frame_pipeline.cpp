/*
 * Runs each submitted task's read on one kept thread and its decode on a second thread. submit
 * starts both threads on first use and feeds them through two deques guarded by one mutex. The
 * read thread runs each read with the lock released, then moves a task whose read gave 0 onto
 * toDecode_; any other outcome settles the task's promise on the spot. The destructor stops the
 * reads first, so queued reads finish and their tasks reach the decode queue before readsDone_
 * lets the decode thread drain and end.
 */
#include "importer/frame_pipeline.h"

#include <exception>
#include <utility>

namespace premiere {

FramePipeline::~FramePipeline() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    readReady_.notify_all();
    if (readThread_.joinable()) readThread_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        readsDone_ = true;
    }
    decodeReady_.notify_all();
    if (decodeThread_.joinable()) decodeThread_.join();
}

std::future<std::int32_t> FramePipeline::submit(Step read, Step decode) {
    auto task = std::make_unique<Task>();
    task->read = std::move(read);
    task->decode = std::move(decode);
    std::future<std::int32_t> result = task->result.get_future();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Either may be missing after a failed start; a later call retries.
        if (!decodeThread_.joinable()) decodeThread_ = std::thread([this] { runSteps(false); });
        if (!readThread_.joinable()) readThread_ = std::thread([this] { runSteps(true); });
        toRead_.push_back(std::move(task));
    }
    readReady_.notify_one();
    return result;
}

// Example: a read giving 0 returns true and the task moves on, while a read giving 5 sets the
// future to 5 and its decode never runs. A decode's result, 0 included, is always final.
bool FramePipeline::runStep(Task& task, const Step& step, bool last) {
    try {
        const std::int32_t result = step();
        if (result == 0 && !last) return true;
        task.result.set_value(result);
    } catch (...) {
        task.result.set_exception(std::current_exception());
    }
    return false;
}

void FramePipeline::runSteps(bool reads) {
    std::deque<TaskPtr>& queue = reads ? toRead_ : toDecode_;
    std::condition_variable& ready = reads ? readReady_ : decodeReady_;
    const bool& finished = reads ? stopping_ : readsDone_;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ready.wait(lock, [&] { return finished || !queue.empty(); });
        // Reached only once the flag is set, so every queued task is run before the thread ends.
        if (queue.empty()) return;
        TaskPtr task = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        const bool goesOn = runStep(*task, reads ? task->read : task->decode, !reads);
        lock.lock();
        if (!goesOn) continue;
        try {
            toDecode_.push_back(std::move(task));
        } catch (...) {
            task->result.set_exception(std::current_exception());
            continue;
        }
        decodeReady_.notify_one();
    }
}

}  // namespace premiere
