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
    return std::thread(&WorkerPool::WorkerLoop, this, index,
                       CycleOf(gate.load(std::memory_order_relaxed)));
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
            quitting.store(true, std::memory_order_release);
            work = nullptr;
            gate.store(((CycleOf(gate.load(std::memory_order_relaxed)) + 1) << 32) | kClosed,
                       std::memory_order_release);
        }
        startSignal.notify_all();
        for (std::thread& thread : workerThreads)
            thread.join();
        workerThreads.clear();
        quitting.store(false, std::memory_order_relaxed);
    }
    startedFor = 1;
}

void WorkerPool::Run(threading::Work* item) {
    EnsureThreads();
    if (workerThreads.empty()) {
        item->TakeIndices(0);
        return;
    }

    // Every worker of the previous cycle has left it, so none reads `work`.
    {
        std::lock_guard<std::mutex> lock(mutex);
        work = item;
        gate.store((CycleOf(gate.load(std::memory_order_relaxed)) + 1) << 32,
                   std::memory_order_release);
    }
    startSignal.notify_all();

    item->TakeIndices(0);

    // Every index has been taken; those still running belong to the workers
    // inside.
    if ((gate.fetch_or(kClosed, std::memory_order_acq_rel) & kInsideMask) == 0) return;
    auto allLeft = [&] { return (gate.load(std::memory_order_acquire) & kInsideMask) == 0; };
    if (!SpinUntil(spinAllowed ? kCallerSpin : kNoSpin, allLeft)) {
        std::unique_lock<std::mutex> lock(mutex);
        doneSignal.wait(lock, allLeft);
    }
}

void WorkerPool::WorkerLoop(int index, uint64_t firstCycle) {
    uint64_t seen = firstCycle;
    for (;;) {
        // The quit flag is part of the wait: a worker may have seen the quit
        // cycle already, as a closed one.
        auto started = [&] {
            return CycleOf(gate.load(std::memory_order_acquire)) != seen ||
                   quitting.load(std::memory_order_acquire);
        };
        if (!SpinUntil(spinAllowed ? kWorkerSpin : kNoSpin, started)) {
            std::unique_lock<std::mutex> lock(mutex);
            startSignal.wait(lock, started);
        }
        if (quitting.load(std::memory_order_acquire)) return;
        // Enter the newest cycle unless it is closed already: then its
        // indices are all taken and the caller does not wait for this worker.
        uint64_t word = gate.load(std::memory_order_acquire);
        while (!(word & kClosed) &&
               !gate.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                           std::memory_order_acquire)) {
        }
        seen = CycleOf(word);
        if (word & kClosed) continue;
        work->TakeIndices(index);

        // The last worker to leave a closed cycle wakes the caller if it has
        // gone to sleep. Taking the mutex orders the notification after the
        // caller's check.
        const uint64_t left = gate.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if ((left & kClosed) && (left & kInsideMask) == 0) {
            std::lock_guard<std::mutex> lock(mutex);
            doneSignal.notify_one();
        }
    }
}
