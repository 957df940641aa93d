#include "engine/threading/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "engine/threading/processor_count.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <immintrin.h>
#define TERVOLIN_CPU_RELAX() _mm_pause()
#else
#define TERVOLIN_CPU_RELAX() std::this_thread::yield()
#endif

namespace {

// Waiting threads spin for a short while before they block. A cycle of a
// frame call usually ends within microseconds of the caller finishing its
// share, and the next cycle starts soon after, so a short spin saves the
// futex round trip on both sides. Spinning is bounded in time, not in
// iterations (the cost of a pause instruction differs tenfold between
// processors), and is skipped when the pool has more threads than the
// machine has processors: there a spinning thread takes the time of the
// threads it waits for.
constexpr std::chrono::microseconds kCallerSpin{20};
constexpr std::chrono::microseconds kWorkerSpin{50};
constexpr std::chrono::microseconds kNoSpin{0};

template <typename Done>
bool SpinUntil(std::chrono::microseconds budget, Done done) {
    if (budget.count() == 0) return done();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int i = 0; i < 16; ++i) {
            if (done()) return true;
            TERVOLIN_CPU_RELAX();
        }
        if (std::chrono::steady_clock::now() - start > budget) return done();
    }
}

int ClampThreads(int n) {
    return std::clamp(n, 1, WorkerPool::kMaxThreads);
}

}  // namespace

int WorkerPool::ProcessorCount() {
    return ClampThreads(threading::UsableProcessorCount());
}

WorkerPool::WorkerPool() : threadCount(ProcessorCount()) {}

WorkerPool::~WorkerPool() {
    StopThreads();
}

void WorkerPool::SetThreadCount(int n) {
    threadCount = n <= 0 ? ProcessorCount() : ClampThreads(n);
}

void WorkerPool::EnsureThreads() {
    if (threadCount != startedFor) StartThreads();
}

std::thread WorkerPool::StartWorkerThread(int index) {
    return std::thread(&WorkerPool::WorkerLoop, this, index, cycle.load(std::memory_order_relaxed));
}

void WorkerPool::StartThreads() {
    StopThreads();
    startedFor = threadCount;
    spinAllowed = threadCount <= ProcessorCount();
    workerThreads.reserve(static_cast<size_t>(threadCount - 1));
    // A thread that cannot be created is left out: the pool runs with the
    // threads it has, the caller always being one of them.
    try {
        for (int index = 1; index < threadCount; ++index) {
            workerThreads.push_back(StartWorkerThread(index));
        }
    } catch (const std::exception&) {
    }
}

void WorkerPool::StopThreads() {
    if (!workerThreads.empty()) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            state = kQuit;
            work = nullptr;
            cycle.fetch_add(1, std::memory_order_release);
        }
        startSignal.notify_all();
        for (std::thread& thread : workerThreads)
            thread.join();
        workerThreads.clear();
    }
    startedFor = 1;
}

void WorkerPool::Run(threading::Work* item) {
    EnsureThreads();
    const int workers = static_cast<int>(workerThreads.size());
    if (workers == 0) {
        item->TakeIndices(0);
        return;
    }

    // Every worker has reported the previous cycle, so none reads these now.
    readyCount.store(0, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(mutex);
        work = item;
        state = kRunWork;
        cycleWorkers = workers;
        cycle.fetch_add(1, std::memory_order_release);
    }
    startSignal.notify_all();

    item->TakeIndices(0);

    auto allReported = [&] { return readyCount.load(std::memory_order_acquire) == workers; };
    if (!SpinUntil(spinAllowed ? kCallerSpin : kNoSpin, allReported)) {
        std::unique_lock<std::mutex> lock(mutex);
        doneSignal.wait(lock, allReported);
    }
    std::lock_guard<std::mutex> lock(mutex);
    work = nullptr;
}

void WorkerPool::WorkerLoop(int index, uint64_t firstCycle) {
    uint64_t seen = firstCycle;
    for (;;) {
        auto started = [&] { return cycle.load(std::memory_order_acquire) != seen; };
        if (!SpinUntil(spinAllowed ? kWorkerSpin : kNoSpin, started)) {
            std::unique_lock<std::mutex> lock(mutex);
            startSignal.wait(lock, started);
        }
        // The cycle's command was written before the cycle number was
        // advanced, and is not written again until this worker has reported.
        seen = cycle.load(std::memory_order_acquire);
        const Command command = state;
        threading::Work* const item = work;
        const int workers = cycleWorkers;
        if (command == kQuit) return;
        item->TakeIndices(index);

        // The last worker to report wakes the caller if it has gone to sleep.
        // Taking the mutex orders the notification after the caller's check.
        if (readyCount.fetch_add(1, std::memory_order_acq_rel) + 1 == workers) {
            std::lock_guard<std::mutex> lock(mutex);
            doneSignal.notify_one();
        }
    }
}
