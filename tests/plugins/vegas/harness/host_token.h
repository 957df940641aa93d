#pragma once
// Memory tokens as the host lends them: direct ones, private-copy ones whose
// every copy-in, write-back and release the test can count, and tokens that
// cannot be mapped.

#include <cstdint>
#include <vector>

#include "host/memory_token.h"

namespace vegas_harness {

class HostToken {
public:
    enum class Mode { direct, privateCopy, unmappable };

    // `bytes` of host memory, each set to `fill`.
    HostToken(Mode mode, std::size_t bytes, std::uint8_t fill = 0xA5);
    HostToken(const HostToken&) = delete;
    HostToken& operator=(const HostToken&) = delete;

    vegas::SfMemoryToken* token() { return &token_; }
    const std::vector<std::uint8_t>& memory() const { return memory_; }
    std::vector<std::uint8_t>& memory() { return memory_; }
    // Private copy: how often the plug-in released the token, and wrote it back.
    int releases() const { return releases_; }
    int writeBacks() const { return writeBacks_; }

private:
    static std::int32_t copyIn(void* host, void* copy, std::int64_t size);
    static std::int32_t writeBack(void* host, const void* copy, std::int64_t size);
    static void release(void* host);

    std::vector<std::uint8_t> memory_;
    vegas::SfMemoryToken token_{};
    int releases_ = 0;
    int writeBacks_ = 0;
};

}  // namespace vegas_harness
