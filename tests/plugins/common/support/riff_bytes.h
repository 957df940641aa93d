#pragma once
// Raw RIFF bytes for tests and corpus seeds, built without the writer so
// that sizes and fields can lie.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "riff/fourcc.h"

namespace riff_bytes {

using Bytes = std::vector<std::uint8_t>;

template <class T>
void put(Bytes& out, T value) {
    const std::size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

// Overwrites sizeof(T) bytes at `offset` (which must lie inside `bytes`).
template <class T>
void patch(Bytes& bytes, std::uint64_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

template <class Record>
Bytes bytesOf(const Record& record) {
    Bytes out(sizeof(Record));
    std::memcpy(out.data(), &record, sizeof(Record));
    return out;
}

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A leaf chunk with its pad byte; `size` replaces the true payload size.
inline Bytes leaf(const char (&code)[5], const Bytes& payload, std::int64_t size = -1) {
    Bytes out;
    out.reserve(9 + payload.size());
    put(out, riff::makeFourcc(code));
    put(out, static_cast<std::uint32_t>(size < 0 ? static_cast<std::int64_t>(payload.size()) : size));
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() & 1) out.push_back(0);
    return out;
}

// A 'LIST' (or 'RIFF') with its type; `size` replaces the true size.
inline Bytes list(const char (&code)[5], const char (&type)[5], const Bytes& children,
                  std::int64_t size = -1) {
    Bytes out;
    out.reserve(12 + children.size());
    put(out, riff::makeFourcc(code));
    put(out, static_cast<std::uint32_t>(size < 0 ? static_cast<std::int64_t>(4 + children.size())
                                                 : size));
    put(out, riff::makeFourcc(type));
    out.insert(out.end(), children.begin(), children.end());
    return out;
}

}  // namespace riff_bytes
