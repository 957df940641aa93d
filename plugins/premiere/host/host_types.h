#pragma once
// The host's scalar types and constants as both Premiere plug-ins exchange
// them: results, pixel formats and multi-character constants. Written from
// what the plug-ins need of the host, not from any vendor header.

#include <cstdint>

namespace premiere {

// Every host function returns a 32-bit result; 0 is success.
using HostResult = std::int32_t;
constexpr HostResult kHostOk = 0;

// A host pixel format: a four-character code whose first letter is the
// lowest byte, so that its bytes in memory read as the four letters.
using PrPixelFormat = std::int32_t;

constexpr PrPixelFormat pixelFormatCode(const char (&code)[5]) {
    return static_cast<PrPixelFormat>(
        static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
        static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24);
}

// A multi-character constant as the host's compilers form 'T8RA': the first
// letter in the most significant byte. Sub types, file types and class ids.
constexpr std::int32_t multiCharConstant(const char (&code)[5]) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}

// The host's audio sample types the plug-ins name.
enum AudioSampleType : std::int32_t {
    kAudioSample8BitInt = 1,
    kAudioSample16BitInt = 3,
    kAudioSample24BitInt = 4,
    kAudioSample32BitInt = 5,
    kAudioSample32BitFloat = 6,
};

// Error Suite event types.
constexpr std::uint32_t kEventTypeError = 3;

}  // namespace premiere
