/*
 * Combines CLOCK_MONOTONIC's seconds and nanoseconds into one nanosecond count for measuring
 * intervals.
 */
#include <time.h>

#include "platform/clock.h"

namespace platform {

std::int64_t monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

}  // namespace platform
