// A read-only map from int32 ids to int32 values over a constant table sorted
// by key. The engine's format maps and code-length limits never change once
// built, so they are compile-time tables: looking them up allocates nothing
// and cannot fail.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

struct IdMapEntry {
    int32_t key;
    int32_t value;
};

class IdMap {
public:
    constexpr IdMap() = default;
    // `entries` must be sorted by key without duplicates and outlive the map.
    template <size_t N>
    constexpr explicit IdMap(const IdMapEntry (&entries)[N]) : begin_(entries), end_(entries + N) {}
    constexpr IdMap(const IdMapEntry* entries, size_t count)
        : begin_(entries), end_(entries + count) {}

    // The value stored for `key`, or 0 when there is none (no entry holds 0).
    int32_t Lookup(int32_t key) const {
        const IdMapEntry* it = std::lower_bound(
            begin_, end_, key, [](const IdMapEntry& e, int32_t k) { return e.key < k; });
        return it != end_ && it->key == key ? it->value : 0;
    }

    // Entries in ascending key order.
    const IdMapEntry* begin() const { return begin_; }
    const IdMapEntry* end() const { return end_; }
    size_t size() const { return static_cast<size_t>(end_ - begin_); }

private:
    const IdMapEntry* begin_ = nullptr;
    const IdMapEntry* end_ = nullptr;
};
