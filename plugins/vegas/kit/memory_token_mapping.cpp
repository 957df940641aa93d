/*
 * Lends the plug-in the memory of a host token for one request. A direct token is used in place; a
 * private-copy token is copied into a buffer owned here and, when mapped for writing, written back
 * on Dispose, which the destructor runs if the caller has not.
 */
#include "kit/memory_token_mapping.h"

#include <new>

namespace vegas {

CMappingOfSfMemoryToken::CMappingOfSfMemoryToken(SfMemoryToken* token, std::int32_t access)
    : token_(token), access_(access) {
    // A negative size, an unknown mode or a private copy without copyIn leaves pointer_ null, so
    // DataSize reports -1.
    if (token == nullptr || token->dataSize < 0) return;
    if (token->mode == kTokenDirect) {
        pointer_ = token->data;
        size_ = token->dataSize;
    } else if (token->mode == kTokenPrivateCopy && token->copyIn != nullptr) {
        const auto bytes = static_cast<std::uint64_t>(token->dataSize);
        // A size this platform cannot address is never copied.
        if (bytes > SIZE_MAX) return;
        // The copy starts as the host's memory, so that writing it back
        // changes only what the plug-in wrote.
        copy_.reset(new (std::nothrow)
                        std::uint8_t[bytes > 0 ? static_cast<std::size_t>(bytes) : 1]);
        // A zero-byte token still gets a one-byte buffer, so a mapped empty copy has a non-null
        // pointer and DataSize 0; a nonzero copyIn result drops the buffer.
        if (copy_ == nullptr || token->copyIn(token->host, copy_.get(), token->dataSize) != 0) {
            copy_.reset();
            return;
        }
        pointer_ = copy_.get();
        size_ = token->dataSize;
    }
}

CMappingOfSfMemoryToken::~CMappingOfSfMemoryToken() {
    Dispose();
}

void CMappingOfSfMemoryToken::Dispose() noexcept {
    if (disposed_) return;
    disposed_ = true;
    if (token_ == nullptr || token_->mode != kTokenPrivateCopy) return;
    if (copy_ != nullptr && (access_ & kTokenAccessWrite) != 0 && token_->writeBack != nullptr) {
        token_->writeBack(token_->host, copy_.get(), size_);
    }
    copy_.reset();
    pointer_ = nullptr;
    if (token_->release != nullptr) token_->release(token_->host);
}

}  // namespace vegas
