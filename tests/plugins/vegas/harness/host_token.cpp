/*
 * Backs each token with its own byte vector. Direct tokens point the plug-in straight at that
 * memory. Private-copy tokens route copy-in, write-back and release through static callbacks,
 * which find the HostToken through the token's host pointer. Unmappable tokens carry only their
 * mode and size.
 */
#include "harness/host_token.h"

#include <cstring>

namespace vegas_harness {

HostToken::HostToken(Mode mode, std::size_t bytes, std::uint8_t fill) : memory_(bytes, fill) {
    token_.dataSize = static_cast<std::int64_t>(bytes);
    switch (mode) {
        case Mode::direct:
            token_.mode = vegas::kTokenDirect;
            token_.data = memory_.data();
            break;
        case Mode::privateCopy:
            token_.mode = vegas::kTokenPrivateCopy;
            // The callbacks get this pointer back as `host`, so the HostToken must outlive every
            // use of the token; copying is deleted.
            token_.host = this;
            token_.copyIn = &HostToken::copyIn;
            token_.writeBack = &HostToken::writeBack;
            token_.release = &HostToken::release;
            break;
        case Mode::unmappable:
            token_.mode = vegas::kTokenUnmappable;
            break;
    }
}

std::int32_t HostToken::copyIn(void* host, void* copy, std::int64_t size) {
    auto* self = static_cast<HostToken*>(host);
    // A size larger than the memory fails with -1 and copies nothing. A negative size turns huge
    // when converted to unsigned, so it fails too.
    if (static_cast<std::uint64_t>(size) > self->memory_.size()) return -1;
    std::memcpy(copy, self->memory_.data(), static_cast<std::size_t>(size));
    return 0;
}

std::int32_t HostToken::writeBack(void* host, const void* copy, std::int64_t size) {
    auto* self = static_cast<HostToken*>(host);
    if (static_cast<std::uint64_t>(size) > self->memory_.size()) return -1;
    std::memcpy(self->memory_.data(), copy, static_cast<std::size_t>(size));
    // Counted only after a successful copy.
    ++self->writeBacks_;
    return 0;
}

void HostToken::release(void* host) {
    ++static_cast<HostToken*>(host)->releases_;
}

}  // namespace vegas_harness
