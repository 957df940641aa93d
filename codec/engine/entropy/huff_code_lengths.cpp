#include "engine/entropy/huff_code_lengths.h"

#include <algorithm>
#include <numeric>

// Package-merge, in the "coin collector" form: level maxLength holds the
// symbols sorted by count; every shallower level holds the same leaves merged
// (by weight, a leaf before a package of equal weight) with packages made of
// consecutive pairs of the level below. The code is given by the first
// 2n - 2 items of level 1: a symbol's length is the number of times it occurs
// among them, counting leaves inside the selected packages.
//
// Packages are consecutive pairs of a sorted list, so the packages selected on
// one level are a prefix of the packages made from the level below, which
// makes the items they contain a prefix of that level too. Walking from
// level 1 down, the selection on every level is therefore a prefix whose
// leaves are a prefix of the sorted symbols; no tree of packages is needed,
// only the leaf/package flags of every level.
bool ComputeCodeLengths(uint32_t symbolCount, const uint64_t* counts, int maxLength,
                        std::vector<int32_t>& lengths, CodeLengthWorkspace& workspace) {
    lengths.clear();
    if (symbolCount < 2 || maxLength < 1 || maxLength > 31 ||
        symbolCount > (uint32_t{1} << maxLength)) {
        return false;
    }
    const size_t n = symbolCount;
    std::vector<uint32_t>& sorted = workspace.sorted;
    sorted.resize(n);
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::sort(sorted.begin(), sorted.end(), [counts](uint32_t a, uint32_t b) {
        return counts[a] != counts[b] ? counts[a] < counts[b] : a < b;
    });

    // A level holds at most 2n - 1 items (n leaves and n - 1 packages).
    const size_t levelCapacity = 2 * n;
    std::vector<uint8_t>& isLeaf = workspace.isLeaf;
    std::vector<size_t>& levelSize = workspace.levelSize;
    std::vector<uint64_t>& below = workspace.below;
    std::vector<uint64_t>& merged = workspace.merged;
    isLeaf.assign(levelCapacity * static_cast<size_t>(maxLength), 0);
    levelSize.assign(static_cast<size_t>(maxLength), 0);
    below.assign(levelCapacity, 0);
    merged.assign(levelCapacity, 0);

    // Level index 0 is the deepest level (maxLength), index maxLength - 1 is
    // level 1.
    for (size_t i = 0; i < n; ++i) {
        below[i] = counts[sorted[i]];
        isLeaf[i] = 1;
    }
    levelSize[0] = n;
    for (size_t level = 1; level < static_cast<size_t>(maxLength); ++level) {
        const size_t packages = levelSize[level - 1] / 2;
        uint8_t* flags = &isLeaf[level * levelCapacity];
        size_t leaf = 0, package = 0, out = 0;
        while (leaf < n || package < packages) {
            const bool takeLeaf =
                package == packages ||
                (leaf < n && counts[sorted[leaf]] <= below[2 * package] + below[2 * package + 1]);
            if (takeLeaf) {
                merged[out] = counts[sorted[leaf++]];
            } else {
                merged[out] = below[2 * package] + below[2 * package + 1];
                ++package;
            }
            flags[out++] = takeLeaf;
        }
        levelSize[level] = out;
        below.swap(merged);
    }

    lengths.assign(n, 0);
    size_t selected = 2 * n - 2;
    for (size_t level = static_cast<size_t>(maxLength); level-- > 0;) {
        const uint8_t* flags = &isLeaf[level * levelCapacity];
        size_t leaves = 0;
        for (size_t i = 0; i < selected; ++i)
            leaves += flags[i];
        for (size_t i = 0; i < leaves; ++i)
            ++lengths[sorted[i]];
        selected = 2 * (selected - leaves);
    }
    return true;
}

bool AssignCanonicalCodes(uint32_t symbolCount, const int32_t* lengths, int maxLength,
                          CodeEntry* codes) {
    if (maxLength < 1 || maxLength > 16) return false;
    uint32_t perLength[17] = {};
    for (uint32_t s = 0; s < symbolCount; ++s) {
        if (lengths[s] < 1 || lengths[s] > maxLength) return false;
        ++perLength[static_cast<size_t>(lengths[s])];
    }
    // nextCode[l]: the first code of length l. The longest codes start at 0;
    // a shorter length starts at the first value whose prefix follows all
    // longer codes.
    uint32_t nextCode[17] = {};
    uint64_t v = 0;
    for (size_t l = static_cast<size_t>(maxLength); l >= 1; --l) {
        nextCode[l] = static_cast<uint32_t>(v);
        v += perLength[l];
        if (v > (uint64_t{1} << l)) return false;
        v = (v + 1) >> 1;
    }
    for (uint32_t s = 0; s < symbolCount; ++s) {
        const size_t l = static_cast<size_t>(lengths[s]);
        codes[s] = CodeEntry{static_cast<uint16_t>(nextCode[l]++), static_cast<uint16_t>(l)};
    }
    return true;
}
