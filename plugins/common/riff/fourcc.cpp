/*
 * Renders a four-character code for messages, low byte first, printable ASCII as is and other
 * bytes as bracketed decimals.
 */
#include "riff/fourcc.h"

std::string fourccToString(std::uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const unsigned byte = (code >> (8 * i)) & 0xFF;
        if (byte >= 0x20 && byte <= 0x7E) {
            text.push_back(static_cast<char>(byte));
        } else {
            text += "[" + std::to_string(byte) + "]";
        }
    }
    return text;
}
