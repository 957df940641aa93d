#pragma once
// Counts the bytes asked of the global operator new while a count runs, in
// the programs that compile counting_new.cpp (it replaces the operator for
// the whole program, so each such program is a test binary of its own).

#include <cstdint>

namespace plugin_test {

class AllocationCount {
public:
    // Starts counting from zero; one count runs at a time.
    AllocationCount();
    // Stops counting.
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    // Bytes allocated so far, on every thread, freed or not.
    std::uint64_t bytes() const;
};

}  // namespace plugin_test
