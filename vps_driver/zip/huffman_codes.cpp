#include "zip/huffman_codes.h"

#include <algorithm>

namespace vespren::deflate {
namespace {

// A symbol of the largest alphabet fits in this many bits of a sort key; a
// frequency (at most a block's symbols and its end code) in the rest.
constexpr uint32_t kSymbolBits = 9;
constexpr uint32_t kMaxFrequency = 32768;  // a block's symbols (at most 32,767) and its end code
static_assert(kLiteralCodes <= (1 << kSymbolBits) && kMaxFrequency < (1u << (32 - kSymbolBits)));

}  // namespace

void BuildLengths(const uint32_t* freq, int count, int maxBits, uint8_t* lengths) {
    // Work space sized for the largest alphabet and left uncleared: each
    // entry is written before it is read, and a block builds three codes.
    std::array<uint16_t, kLiteralCodes> symbols;
    std::array<uint32_t, 2 * kLiteralCodes> weight;
    std::array<int16_t, 2 * kLiteralCodes> parent;
    std::array<uint8_t, 2 * kLiteralCodes> depth;

    std::fill(lengths, lengths + count, 0);
    int used = 0;
    for (int i = 0; i < count; ++i)
        if (freq[i] != 0) symbols[used++] = static_cast<uint16_t>(i);
    if (used < 2) {
        // One code of one bit would be incomplete; pair it with the first other symbol.
        int added = 0;
        for (int i = 0; i < count && used + added < 2; ++i)
            if (freq[i] == 0) {
                lengths[i] = 1;
                ++added;
            }
        for (int i = 0; i < used; ++i) lengths[symbols[i]] = 1;
        return;
    }
    // Sorted by frequency, then symbol, as one integer key each.
    std::array<uint32_t, kLiteralCodes> keys;
    for (int i = 0; i < used; ++i) keys[i] = (freq[symbols[i]] << kSymbolBits) | symbols[i];
    std::sort(keys.begin(), keys.begin() + used);
    // Two queues: the sorted leaves and the internal nodes, made in rising weight.
    for (int i = 0; i < used; ++i) {
        symbols[i] = static_cast<uint16_t>(keys[i] & ((1u << kSymbolBits) - 1));
        weight[i] = keys[i] >> kSymbolBits;
    }
    int leaf = 0;
    int inner = used;
    int made = used;
    auto takeLightest = [&]() {
        if (leaf < used && (inner >= made || weight[leaf] <= weight[inner])) return leaf++;
        return inner++;
    };
    while (made < 2 * used - 1) {
        const int a = takeLightest();
        const int b = takeLightest();
        weight[made] = weight[a] + weight[b];
        parent[a] = static_cast<int16_t>(made);
        parent[b] = static_cast<int16_t>(made);
        ++made;
    }
    depth[made - 1] = 0;
    for (int node = made - 2; node >= 0; --node) depth[node] = static_cast<uint8_t>(depth[parent[node]] + 1);

    // Count the lengths, clamping those beyond the limit; then lengthen
    // shallow leaves until the code fits again (the Kraft sum is exactly 1).
    std::array<uint32_t, kMaxCodeBits + 1> lengthCount{};
    for (int i = 0; i < used; ++i) lengthCount[std::min<int>(depth[i], maxBits)]++;
    uint64_t kraft = 0;
    for (int bits = 1; bits <= maxBits; ++bits) kraft += static_cast<uint64_t>(lengthCount[bits]) << (maxBits - bits);
    const uint64_t full = 1ull << maxBits;
    while (kraft > full) {
        int bits = maxBits - 1;
        while (lengthCount[bits] == 0) --bits;
        lengthCount[bits]--;
        lengthCount[bits + 1] += 2;
        lengthCount[maxBits]--;
        --kraft;
    }
    // The rarest symbols take the longest codes.
    int next = 0;
    for (int bits = maxBits; bits >= 1; --bits)
        for (uint32_t k = 0; k < lengthCount[bits]; ++k) lengths[symbols[next++]] = static_cast<uint8_t>(bits);
}

FixedCodes::FixedCodes() {
    for (int i = 0; i < 288; ++i) literals.lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    AssignCodes(literals, 288);
    for (int i = 0; i < kDistanceCodes; ++i) distances.lengths[i] = 5;
    AssignCodes(distances, kDistanceCodes);
}

const FixedCodes& Fixed() {
    static const FixedCodes codes;
    return codes;
}

}  // namespace vespren::deflate
