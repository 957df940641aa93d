#pragma once
// Four-character codes as stored in RIFF files: the first character is the
// low byte of the little-endian 32-bit value.

#include <cstdint>
#include <string>

namespace riff {

constexpr std::uint32_t makeFourcc(const char (&code)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

constexpr std::uint32_t kRiff = makeFourcc("RIFF");
constexpr std::uint32_t kList = makeFourcc("LIST");

}  // namespace riff

// The four bytes in file order; a byte outside 0x20..0x7E shows as
// "[<decimal value>]", so 01 41 42 43 reads "[1]ABC".
std::string fourccToString(std::uint32_t code);
