#pragma once
// The threads that run the asynchronous importer's frame tasks, kept for the
// importer's life. A task has two steps: reading its frame from the file,
// then decoding it. Every task's read runs on one thread and every task's
// decode on another, each in the order the tasks came, so one frame is read
// while the one before it is decoded; a task starts as soon as the threads
// reach it and never waits for the host to collect anything. Its result (or
// the exception of either step) is taken through its future.
//
// Kept threads rather than a thread per task: a fresh thread costs its
// creation for every frame, and its decode starts on whatever processor it
// lands on, with none of the codec's working memory in that processor's
// caches. One thread for all decodes keeps them on one thread, as the one
// codec handle serialises them anyway (the library spreads each frame over
// its own workers).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace premiere {

class FramePipeline {
public:
    // One step; a result other than 0 ends the task with that result.
    using Step = std::function<std::int32_t()>;

    FramePipeline() = default;
    // Finishes every task already queued, then ends the threads.
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Queues a task: `read` on the read thread, then, when it gives 0,
    // `decode` on the decode thread. The future gives the first result other
    // than 0, else the decode's. Starts the threads on first use; throws
    // std::system_error when they cannot be started, queuing nothing.
    std::future<std::int32_t> submit(Step read, Step decode);

private:
    struct Task {
        Step read;
        Step decode;
        std::promise<std::int32_t> result;
    };
    using TaskPtr = std::unique_ptr<Task>;

    // Runs a step; false when the task ended there (its result is set).
    static bool runStep(Task& task, const Step& step, bool last);
    // A thread's loop: the reads (handing each task that goes on to the
    // decodes), or the decodes; ends once its queue is empty and nothing
    // more can come.
    void runSteps(bool reads);

    std::mutex mutex_;
    std::condition_variable readReady_;
    std::condition_variable decodeReady_;
    std::deque<TaskPtr> toRead_;
    std::deque<TaskPtr> toDecode_;
    bool stopping_ = false;
    // Set once the read thread has ended: nothing more comes to decode.
    bool readsDone_ = false;
    std::thread readThread_;
    std::thread decodeThread_;
};

}  // namespace premiere
