/*
 * Replaces every global form of operator new and delete so that memory comes from malloc and goes
 * back to free, and while an AllocationCount is alive each requested size is added to one atomic
 * total. The constructor zeroes the total before turning counting on, the destructor turns it off,
 * and bytes() reads the total, which frees never lower.
 */
#include "plugins/common/support/counting_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

// GCC takes the replaced operators' malloc and free for a mismatched pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<std::uint64_t> allocatedBytes{0};

}  // namespace

void* operator new(std::size_t size) {
    if (counting) allocatedBytes += size;
    // A zero-byte request still takes one byte from malloc so that new returns a usable pointer,
    // while the count adds 0.
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// The nothrow forms go through the throwing form, so that counting happens in one place and a
// failure becomes nullptr.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace plugin_test {

AllocationCount::AllocationCount() {
    // The total is reset before counting is switched on, so a new count starts from zero.
    allocatedBytes = 0;
    counting = true;
}

AllocationCount::~AllocationCount() { counting = false; }

std::uint64_t AllocationCount::bytes() const { return allocatedBytes; }

}  // namespace plugin_test
