// The default thread count follows the processors the process may use, not
// the machine's: under an affinity mask of n processors, a new instance and
// NUM_THREADS 0 both give n (through the exported functions).
#include <gtest/gtest.h>
#include <tervolin.h>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// 0 when NUM_THREADS is n by default and after setting 0; else which failed.
int CheckDefaultThreadCount(int n) {
    tervolin_library_init();
    int32_t handle = 0, afterOpen = 0, afterReset = 0;
    tervolin_open(&handle);
    tervolin_get_param(handle, TERVOLIN_NUM_THREADS, &afterOpen, 4);
    tervolin_set_param_value(handle, TERVOLIN_NUM_THREADS, 5);
    tervolin_set_param_value(handle, TERVOLIN_NUM_THREADS, 0);
    tervolin_get_param(handle, TERVOLIN_NUM_THREADS, &afterReset, 4);
    tervolin_close(handle);
    tervolin_library_close();
    return afterOpen != n ? 1 : afterReset != n ? 2 : 0;
}

#if defined(__linux__)

int ProcessorsInMask() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// Runs the check in a child process restricted to the first n processors of
// this process's mask. The child's result is its exit status.
int CheckUnderAffinity(int n) {
    const pid_t child = fork();
    if (child == 0) {
        cpu_set_t current, restricted;
        CPU_ZERO(&current);
        CPU_ZERO(&restricted);
        sched_getaffinity(0, sizeof current, &current);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < n; ++cpu) {
            if (!CPU_ISSET(cpu, &current)) continue;
            CPU_SET(cpu, &restricted);
            ++taken;
        }
        if (sched_setaffinity(0, sizeof restricted, &restricted) != 0) _exit(10);
        _exit(CheckDefaultThreadCount(n));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 11;
    return WEXITSTATUS(status);
}

#elif defined(_WIN32)

int ProcessorsInMask() {
    DWORD_PTR processMask = 0, systemMask = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask);
    int count = 0;
    for (; processMask; processMask &= processMask - 1)
        ++count;
    return count;
}

// Restricts this process to the first n processors of its mask for the
// duration of the check.
int CheckUnderAffinity(int n) {
    DWORD_PTR processMask = 0, systemMask = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask);
    DWORD_PTR restricted = 0, rest = processMask;
    for (int taken = 0; taken < n && rest; ++taken) {
        restricted |= rest & (~rest + 1);  // lowest remaining processor
        rest &= rest - 1;
    }
    if (!SetProcessAffinityMask(GetCurrentProcess(), restricted)) return 10;
    const int result = CheckDefaultThreadCount(n);
    SetProcessAffinityMask(GetCurrentProcess(), processMask);
    return result;
}

#endif

TEST(ProcessorCount, DefaultThreadCountFollowsTheAffinityMask) {
#if defined(__linux__) || defined(_WIN32)
    const int available = ProcessorsInMask();
    ASSERT_GE(available, 1);
    for (int n : {1, 2, 3}) {
        if (n > available) break;
        EXPECT_EQ(CheckUnderAffinity(n), 0)
            << "under " << n << " processor(s); 1: default after open, 2: after NUM_THREADS 0, "
            << "10: affinity not set";
    }
    // Unrestricted: the whole mask, clamped to 64.
    EXPECT_EQ(CheckDefaultThreadCount(available < 64 ? available : 64), 0);
#else
    GTEST_SKIP() << "no affinity mask on this platform";
#endif
}

}  // namespace
