// The engine's worker pool: the work of one library call is cut into items of
// independent indices, and WorkerPool::Run processes every index of an item on
// the calling thread (thread index 0) together with threadCount - 1 parked
// worker threads, returning only when every index is done.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace threading {

// A work item: indices 0 .. count - 1, handed out in increasing order through
// the atomic cursor `next`. An item is created on the stack of the function
// that runs it, run once and never reset. Run may be called for several
// indices at once on different threads: it must touch only what belongs to
// its own index.
class Work {
public:
    explicit Work(int32_t indexCount) : count(indexCount) {}
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    virtual ~Work() = default;

    virtual void Run(int index, int threadIndex) = 0;

    // Runs indices until the item is exhausted.
    void TakeIndices(int threadIndex) {
        for (int i = next.fetch_add(1, std::memory_order_relaxed) + 1; i < count;
             i = next.fetch_add(1, std::memory_order_relaxed) + 1) {
            Run(i, threadIndex);
        }
    }

    const int32_t count;
    std::atomic<int32_t> next{-1};
};

// An item over a closure that captures its caller's frame by reference; the
// closure is called with (index, threadIndex).
template <typename Closure>
class WorkT final : public Work {
public:
    WorkT(int32_t indexCount, Closure& closure) : Work(indexCount), closure_(&closure) {}
    void Run(int index, int threadIndex) override { (*closure_)(index, threadIndex); }

private:
    Closure* closure_;
};

template <typename Closure>
WorkT<Closure> MakeWork(int32_t indexCount, Closure& closure) {
    return WorkT<Closure>(indexCount, closure);
}

}  // namespace threading

class WorkerPool {
public:
    static constexpr int kMaxThreads = 64;

    WorkerPool();
    virtual ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // n <= 0 stands for the processor count (ProcessorCount); the value is
    // clamped to 1..64.
    // Takes effect at the next EnsureThreads or Run.
    void SetThreadCount(int n);
    int GetThreadCount() const { return threadCount; }

    // Starts (or restarts) the workers when the thread count has changed.
    void EnsureThreads();

    // Processes every index of `item`; returns when all are done. One Run at
    // a time per pool (the caller serialises).
    void Run(threading::Work* item);

    // Stops and joins every worker; the pool can be started again.
    void Destroy() { StopThreads(); }

    // The number of worker threads that are running (threads besides the
    // caller). Smaller than threadCount - 1 only when threads could not be
    // created.
    int RunningWorkers() const { return static_cast<int>(workerThreads.size()); }

    // The processors the process may run on (its affinity mask), clamped to
    // 1..64: the default thread count.
    static int ProcessorCount();

protected:
    // Starts the thread of the worker with the given index (1 .. threadCount
    // - 1) on WorkerLoop; throws std::system_error (or std::bad_alloc) when it
    // cannot. A seam for tests that simulate a failing thread creation.
    virtual std::thread StartWorkerThread(int index);
    void WorkerLoop(int index, uint64_t firstCycle);

private:
    // The admission word of the current cycle: its number in the high 32
    // bits, whether it is closed, and how many workers are inside its item.
    // A cycle opens with no one inside; a worker enters only while it is
    // open, and reads `work` only once inside. The caller closes the cycle
    // when its own share is done and waits only for the workers inside, not
    // for workers that are still waking up: for a small frame those would
    // cost the caller more than the work itself.
    static constexpr uint64_t kClosed = uint64_t{1} << 31;
    static constexpr uint64_t kInsideMask = kClosed - 1;
    static uint64_t CycleOf(uint64_t gateWord) { return gateWord >> 32; }

    void StartThreads();
    void StopThreads();

    std::vector<std::thread> workerThreads;
    int threadCount = 1;
    // The thread count the running workers were started for; differs from
    // workerThreads.size() + 1 only when thread creation failed.
    int startedFor = 1;
    // Whether waiting threads may spin before blocking: only while every
    // thread can have a processor of its own. Fixed while workers run.
    bool spinAllowed = false;

    // The item of the current cycle. Written under `mutex` before the cycle
    // is opened (release); a worker reads it after it has entered (acquire),
    // and it is not written again until every worker inside has left.
    threading::Work* work = nullptr;
    std::atomic<uint64_t> gate{kClosed};
    // Set, with a new closed cycle, when the workers are to return.
    std::atomic<bool> quitting{false};

    std::mutex mutex;
    std::condition_variable startSignal;
    // Notified by the last worker to leave a closed cycle.
    std::condition_variable doneSignal;
};
