#pragma once
// GUIDs written as in the registry, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// turned into GUID values at compile time. A malformed text does not compile
// where the result is constexpr.

#include <cstdint>
#include <stdexcept>

#include "platform/com.h"

namespace platform {
namespace guid_detail {

constexpr std::uint32_t hexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    throw std::invalid_argument("GUID text: not a hexadecimal digit");
}

// The value of `digits` hexadecimal digits starting at text[at].
constexpr std::uint32_t hexValue(const char* text, int at, int digits) {
    std::uint32_t value = 0;
    for (int i = 0; i < digits; ++i)
        value = value << 4 | hexDigit(text[at + i]);
    return value;
}

}  // namespace guid_detail

constexpr GUID guidFromRegistryForm(const char (&text)[39]) {
    if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' ||
        text[37] != '}') {
        throw std::invalid_argument("GUID text: not in registry form");
    }
    using guid_detail::hexValue;
    GUID guid{};
    guid.Data1 = hexValue(text, 1, 8);
    guid.Data2 = static_cast<std::uint16_t>(hexValue(text, 10, 4));
    guid.Data3 = static_cast<std::uint16_t>(hexValue(text, 15, 4));
    guid.Data4[0] = static_cast<std::uint8_t>(hexValue(text, 20, 2));
    guid.Data4[1] = static_cast<std::uint8_t>(hexValue(text, 22, 2));
    for (int i = 0; i < 6; ++i) {
        guid.Data4[2 + i] = static_cast<std::uint8_t>(hexValue(text, 25 + 2 * i, 2));
    }
    return guid;
}

}  // namespace platform
