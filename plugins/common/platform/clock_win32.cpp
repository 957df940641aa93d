#include <windows.h>

#include "platform/clock.h"

namespace platform {

std::int64_t monotonicNanoseconds() {
    LARGE_INTEGER frequency{};
    LARGE_INTEGER count{};
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&count);
    // Whole seconds and the remainder apart, so that the product cannot
    // overflow for any uptime.
    const std::int64_t perSecond = frequency.QuadPart;
    const std::int64_t seconds = count.QuadPart / perSecond;
    const std::int64_t rest = count.QuadPart % perSecond;
    return seconds * 1000000000 + rest * 1000000000 / perSecond;
}

}  // namespace platform
