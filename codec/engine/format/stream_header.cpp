/*
 * Checks and interprets the fixed stream header, and codes code-length tables. IsValid looks at
 * the raw bytes, while IsSupported and EntropyMode decide what the decoder can run.
 * NormalizedColorSpace lets headers be compared, and Read undoes Write for lengths below 128.
 */
#include "engine/format/stream_header.h"

#include "engine/format_family.h"

namespace stream_header {

bool IsValid(const uint8_t* bytes, size_t length) {
    if (!bytes || length < kSize || !HasMagic(bytes)) return false;
    const StreamHeader header = Read(bytes);
    // The length must match exactly, so a header followed by per-plane tables passes only when the
    // caller gives its full size.
    return header.length == length && header.version <= kVersion;
}

bool IsSupported(const StreamHeader& header) {
    const int mode = EntropyMode(header);
    return header.sliceHeight >= 1 && (mode == kEntropyHeaderTables || mode == kEntropyFrameTables);
}

int EntropyMode(const StreamHeader& header) {
    // A 4-bit mode from bits 20-23: flags 0x00200000 give mode 2.
    if (header.version >= 7) return static_cast<int>((header.flags >> kEntropyShift) & 15u);
    return (header.flags & kFlagPerFrameTablesV6) ? kEntropyFrameTables : kEntropyHeaderTables;
}

int NormalizedColorSpace(const StreamHeader& header) {
    // RGB-family formats with colour space 0, 1 or 2 all give 2, so their headers compare equal.
    if (header.colorSpace <= 2 && IsRgbFamily(header.compressedFormat)) return 2;
    return header.colorSpace;
}

}  // namespace stream_header

namespace code_length_table {

size_t Write(const uint8_t* lengths, int symbols, uint8_t* out) {
    size_t written = 0;
    for (int i = 0; i < symbols;) {
        const uint8_t value = lengths[i];
        int run = 1;
        // Runs stop at 256 so that r - 1 fits the count byte; 300 equal lengths become runs of 256
        // and 44.
        while (i + run < symbols && run < 256 && lengths[i + run] == value)
            ++run;
        if (run == 1) {
            out[written++] = value;
        } else {
            // The high bit marks a run, which is why lengths must stay below 128.
            out[written++] = static_cast<uint8_t>(value | 0x80);
            out[written++] = static_cast<uint8_t>(run - 1);
        }
        i += run;
    }
    return written;
}

size_t Read(const uint8_t* in, size_t size, int symbols, int32_t* lengths) {
    size_t consumed = 0;
    for (int i = 0; i < symbols;) {
        if (consumed >= size) return 0;
        const uint8_t byte = in[consumed++];
        if (byte < 0x80) {
            lengths[i++] = byte;
            continue;
        }
        lengths[i++] = byte & 0x7f;
        if (consumed >= size) return 0;
        const int repeats = in[consumed++];
        // A count that passes the last symbol is cut there; its byte is still consumed.
        for (int r = 0; r < repeats && i < symbols; ++r)
            lengths[i++] = byte & 0x7f;
    }
    return consumed;
}

}  // namespace code_length_table
