#pragma once
// UTF-8 and UTF-16 conversion shared by both platform back ends.
//
// Ill-formed input never fails a conversion: each maximal ill-formed subpart
// of UTF-8, and each unpaired surrogate of UTF-16, becomes U+FFFD.

#include <string>

namespace text {

constexpr char16_t kReplacementCharacter = 0xFFFD;

std::u16string utf8ToUtf16(const std::string& utf8);
std::string utf16ToUtf8(const std::u16string& utf16);

}  // namespace text
