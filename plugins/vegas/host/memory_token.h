#pragma once
// The host's memory token: memory the host lends for one request. The
// layout is ours, shared by the plug-in and the programs that play the host.
//
// A direct token names the memory itself. A private-copy token keeps the
// memory to the host: the mapping takes a copy through copyIn, hands the
// copy out, and at Dispose writes it back through writeBack (when mapped for
// writing) and calls release. A token with neither, or without memory,
// cannot be mapped.

#include <cstdint>

namespace vegas {

enum SfMemoryTokenMode : std::uint32_t {
    kTokenUnmappable = 0,
    kTokenDirect = 1,
    kTokenPrivateCopy = 2,
};

struct SfMemoryToken {
    std::uint32_t mode;
    std::uint32_t reserved;
    // Direct: the memory; private copy: unused.
    void* data;
    // Bytes of the memory in both modes.
    std::int64_t dataSize;
    // Private copy: the first argument of the three calls.
    void* host;
    // Fills `size` bytes at `copy` with the host's memory; 0 on success.
    std::int32_t (*copyIn)(void* host, void* copy, std::int64_t size);
    // Stores `size` bytes of `copy` into the host's memory; 0 on success.
    std::int32_t (*writeBack)(void* host, const void* copy, std::int64_t size);
    // The mapping is done with the token.
    void (*release)(void* host);
};

}  // namespace vegas
