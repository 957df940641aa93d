#pragma once
// Copies of UTF-16 text into fixed caller buffers.

#include <cstddef>
#include <string>

namespace text {

// wcsncpy's contract: copies at most `capacity` units of `source`, fills the
// rest of the buffer with zeros, and writes no terminator when the text fills
// the buffer.
inline void copyWideTruncating(const std::u16string& source, char16_t* buffer,
                               std::size_t capacity) {
    for (std::size_t i = 0; i < capacity; ++i) {
        buffer[i] = i < source.size() ? source[i] : u'\0';
    }
}

}  // namespace text
