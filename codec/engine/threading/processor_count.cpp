// The only file of the library that includes a platform header for threads:
// the affinity mask is read differently on each system.
#include "engine/threading/processor_count.h"

#include <bitset>
#include <thread>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace threading {
namespace {

// 0 when the mask cannot be read.
int AffinityCount() {
#if defined(_WIN32)
    DWORD_PTR processMask = 0, systemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask)) return 0;
    return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(processMask).count());
#elif defined(__linux__)
    // The kernel refuses (EINVAL) a set smaller than its own CPU mask, which
    // can exceed the fixed cpu_set_t on large machines: grow and retry.
    for (int cpus = CPU_SETSIZE; cpus <= (1 << 16); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set) return 0;
        const size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const bool read = sched_getaffinity(getpid(), size, set) == 0;
        const int error = errno;
        const int count = read ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (read || error != EINVAL) return count;
    }
    return 0;
#else
    return 0;
#endif
}

}  // namespace

int UsableProcessorCount() {
    int count = AffinityCount();
    if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
    return count > 0 ? count : 1;
}

}  // namespace threading
