#pragma once
// A monotonic clock for measuring how long something took (the performance
// counter on Windows, CLOCK_MONOTONIC elsewhere). Never goes backwards;
// its zero is arbitrary, so only differences mean anything.

#include <cstdint>

namespace platform {

std::int64_t monotonicNanoseconds();

}  // namespace platform
