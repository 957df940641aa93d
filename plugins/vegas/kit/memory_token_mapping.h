#pragma once
// Maps a host memory token for one request: a writable pointer and a size,
// handed back with Dispose.

#include <cstdint>
#include <memory>

#include "host/memory_token.h"

namespace vegas {

// Access values: the plug-in writes the memory (2), or reads it (4).
constexpr std::int32_t kTokenAccessWrite = 2;
constexpr std::int32_t kTokenAccessRead = 4;

class CMappingOfSfMemoryToken {
public:
    // Maps at once; a null or unmappable token, or a copy the host refuses
    // to fill, leaves the mapping without memory. Never throws for the
    // token's content.
    CMappingOfSfMemoryToken(SfMemoryToken* token, std::int32_t access);
    // Disposes when that has not been done.
    ~CMappingOfSfMemoryToken();
    CMappingOfSfMemoryToken(const CMappingOfSfMemoryToken&) = delete;
    CMappingOfSfMemoryToken& operator=(const CMappingOfSfMemoryToken&) = delete;

    // Bytes at Pointer(); -1 when the token could not be mapped.
    std::int64_t DataSize() const { return pointer_ != nullptr ? size_ : -1; }
    void* Pointer() const { return pointer_; }

    // Ends the mapping: a private copy mapped for writing goes back to the
    // host, then the host is told the token is free. Once only.
    void Dispose() noexcept;

private:
    SfMemoryToken* token_;
    std::int32_t access_;
    std::unique_ptr<std::uint8_t[]> copy_;
    void* pointer_ = nullptr;
    std::int64_t size_ = 0;
    bool disposed_ = false;
};

}  // namespace vegas
