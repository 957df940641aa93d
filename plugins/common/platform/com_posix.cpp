// COM basics for native builds: BSTR and task memory on the C heap.

#include <cstdlib>
#include <cstring>

#include "platform/com.h"

namespace {

// Where a BSTR's allocation starts: its 4-byte byte-length prefix.
constexpr std::size_t kPrefixBytes = sizeof(std::uint32_t);

}  // namespace

BSTR SysAllocStringLen(const char16_t* text, std::uint32_t length) {
    const std::uint64_t bytes = std::uint64_t{length} * sizeof(char16_t);
    // Refuses a length whose bytes, together with the prefix and the terminator, would not fit the
    // 32-bit prefix.
    if (bytes > 0xFFFFFFFFu - kPrefixBytes - sizeof(char16_t)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefixBytes + bytes + sizeof(char16_t)));
    if (block == nullptr) return nullptr;
    const auto prefix = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &prefix, kPrefixBytes);
    // The BSTR points past the prefix: length 3 gives a 12-byte block, prefix 6 and the terminator
    // at chars[3].
    auto* chars = reinterpret_cast<char16_t*>(block + kPrefixBytes);
    if (text != nullptr) {
        std::memcpy(chars, text, bytes);
    } else {
        std::memset(chars, 0, bytes);
    }
    chars[length] = u'\0';
    return chars;
}

std::uint32_t SysStringLen(BSTR text) {
    if (text == nullptr) return 0;
    std::uint32_t bytes;
    // Reads the byte count stored just before the text and halves it: a prefix of 6 gives 3.
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - kPrefixBytes, kPrefixBytes);
    return bytes / sizeof(char16_t);
}

void SysFreeString(BSTR text) {
    // Frees from the block start, four bytes before the pointer handed out.
    if (text != nullptr) std::free(reinterpret_cast<unsigned char*>(text) - kPrefixBytes);
}

void* CoTaskMemAlloc(std::size_t size) {
    return std::malloc(size);
}
void CoTaskMemFree(void* memory) {
    std::free(memory);
}

namespace platform {

BSTR allocBString(const char16_t* text, std::uint32_t length) {
    return SysAllocStringLen(text, length);
}

const char16_t* bStringText(BSTR text) {
    // On native builds a BSTR is already char16_t text, so it is returned as it is.
    return text;
}

}  // namespace platform
