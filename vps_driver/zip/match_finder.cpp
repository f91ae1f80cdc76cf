#include "zip/match_finder.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vespren::deflate {
namespace {

// Length of the common prefix of a and b, at most kMaxMatch. Sixteen bytes
// at a time where the processor compares them in one step: a job file's
// matches are mostly of the longest length.
inline uint32_t CommonLength(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
    for (uint32_t n = 0; n < kMaxMatch; n += 16) {
        const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n)));
        const uint32_t differ = ~static_cast<uint32_t>(_mm_movemask_epi8(same)) & 0xFFFFu;
        if (differ != 0) return std::min<uint32_t>(n + static_cast<uint32_t>(__builtin_ctz(differ)), kMaxMatch);
    }
    return kMaxMatch;
#else
    uint32_t n = 0;
    while (n < kMaxMatch) {
        const uint64_t x = Load64(a + n) ^ Load64(b + n);
        if (x != 0) return std::min<uint32_t>(n + (static_cast<uint32_t>(__builtin_ctzll(x)) >> 3), kMaxMatch);
        n += 8;
    }
    return kMaxMatch;
#endif
}

}  // namespace

MatchFinder::MatchFinder() {
    // The comparisons and keys near the end of an entry read bytes that no
    // entry has written yet; cleared once, they are defined.
    std::memset(window_, 0, sizeof window_);
    std::fill(std::begin(head_), std::end(head_), 0u);
    std::fill(std::begin(indexHead_), std::end(indexHead_), 0u);
    std::fill(std::begin(prev_), std::end(prev_), 0u);
    std::fill(std::begin(indexPrev_), std::end(indexPrev_), 0u);
}

void MatchFinder::BeginEntry() {
    // Past everything the last entry hashed by more than any distance.
    origin_ += kEntryGap;
    if (origin_ >= kRebaseAt) Rebase();
}

void MatchFinder::Slide() {
    std::memcpy(window_, window_ + kWindowSize, kWindowSize);
    origin_ += kWindowSize;
    if (origin_ >= kRebaseAt) Rebase();
}

void MatchFinder::Rebase() {
    // Every position moves down by the same amount, so every distance stays;
    // those that would fall below zero were out of reach and become 0 (out
    // of reach from the new origin too, which lies kEntryGap above zero).
    const uint32_t shift = origin_ - kEntryGap;
    for (uint32_t& h : head_) h = h > shift ? h - shift : 0;
    for (uint32_t& h : indexHead_) h = h > shift ? h - shift : 0;
    for (uint32_t& p : prev_) p = p > shift ? p - shift : 0;
    for (uint32_t& p : indexPrev_) p = p > shift ? p - shift : 0;
    origin_ -= shift;
}

void MatchFinder::InsertCovered(uint32_t first, uint32_t end, uint32_t maxInsert) {
    const uint32_t covered = end - first;
    if (covered < kHashEveryPositionBelow) {
        for (uint32_t pos = first; pos < end && pos <= maxInsert; ++pos) InsertString(pos);
        return;
    }
    const bool longMatch = covered >= kLongMatchFrom;
    const uint32_t ends = longMatch ? kLongEnds : kMediumEnds;
    // Only the last few positions can lie past maxInsert.
    const uint32_t last = std::min(end, maxInsert + 1);
    uint32_t pos = first;
    for (; pos < first + ends; ++pos) InsertString(pos);
    if (longMatch) {
        for (; pos < end - ends; pos += kLongHashStride) IndexOnly(pos);
    } else {
        for (; pos + kMediumChainStride <= end - ends; pos += kMediumChainStride) {
            InsertString(pos);
            for (uint32_t next = 1; next < kMediumChainStride; ++next) IndexOnly(pos + next);
        }
        for (; pos < end - ends; ++pos) IndexOnly(pos);
    }
    for (pos = end - ends; pos < last; ++pos) InsertString(pos);
}

uint32_t MatchFinder::LongestMatch(const MatchQuery& query, uint32_t candidate, uint32_t& matchStart) const {
    uint32_t bestLength = ChainMatch(query, candidate, matchStart);
    const uint32_t enough = std::min(kNiceLength, query.lookahead);
    const uint8_t* scan = window_ + query.position;
    // The positions inside a long match are not all hashed, so the indexes
    // may miss how a copy goes on; the last match's distance finds it. It is
    // tried last, so that of equally long matches the indexes' nearer one
    // wins (tried first, it keeps following an older copy). Like the
    // indexes' candidates it is first checked at the bytes that would make
    // it longer, which it rarely is.
    const uint32_t lastDistance = query.lastDistance;
    if (lastDistance != 0 && lastDistance <= query.position && bestLength < enough &&
        Load16(scan - lastDistance + bestLength - 1) == Load16(scan + bestLength - 1)) {
        const uint32_t length = std::min(CommonLength(scan, scan - lastDistance), query.lookahead);
        if (length > bestLength) {
            matchStart = query.position - lastDistance;
            bestLength = length;
        }
    }
    // A copy's next position may have been hashed where this one was not:
    // the six-byte index's latest entry for it, moved back by one, is a
    // candidate here.
    if (bestLength < enough) {
        const uint32_t back = origin_ + query.position + 1 - indexHead_[IndexKey(scan + 1)];
        if (back <= kMaxDistance && back <= query.position &&
            Load16(scan - back + bestLength - 1) == Load16(scan + bestLength - 1)) {
            const uint32_t length = std::min(CommonLength(scan, scan - back), query.lookahead);
            if (length > bestLength) {
                matchStart = query.position - back;
                bestLength = length;
            }
        }
    }
    return bestLength;
}

uint32_t MatchFinder::ChainMatch(const MatchQuery& query, uint32_t candidate, uint32_t& matchStart) const {
    // The search looks at candidates from the most recent on, none out of
    // reach, and keeps the first of the longest. It walks the six-byte index
    // first, for a quarter of the budget (in binary data a key's chain is
    // long with other keys' positions). Only when that gave less than five
    // bytes does it walk the hash chain, for a match of three to five bytes
    // (a longer one shares six and was in the index), for a sixteenth of the
    // budget: farther matches of as few bytes cost more bits than they save.
    uint32_t chain = kMaxChain;
    if (query.heldLength >= kGoodLength) chain >>= 2;
    const uint32_t nice = std::min(kNiceLength, query.lookahead);
    const uint32_t position = query.position;
    const uint8_t* scan = window_ + position;
    const uint32_t at = origin_ + position;
    uint32_t bestLength = query.heldLength;
    uint16_t scanEnd = Load16(scan + bestLength - 1);

    const uint64_t scanStart6 = Load64(scan) & kIndexedMask;
    // The chain walked is that of the six bytes `offset` into the scan, its
    // entries moved back by the offset. The scan's own key (offset 0) has
    // this position as its head (hashed before the search), and the walk
    // starts behind it. A match longer than the one in hand also holds the
    // six bytes that end one past it: those reach the byte where the copies
    // in hand stopped matching, so their chain leaves out the many
    // candidates that match as far and no farther (on a job file, every
    // earlier record's copy of the text around the record's variable part),
    // which the scan's own chain holds and the walk would look at one by one.
    uint32_t offset = 0;
    uint32_t indexed = indexPrev_[at & kWindowMask];
    if (bestLength >= kTailFrom && bestLength < query.lookahead) {
        offset = bestLength + 1 - kIndexedBytes;
        indexed = indexHead_[IndexKey(scan + offset)];
    }
    for (uint32_t looked = 1; looked <= chain / 4; ++looked) {
        // Out of reach, or (moved back by the offset) before the entry's
        // first byte or at this position: the chain is done.
        const uint32_t back = at + offset - indexed;
        if (back - 1 >= kMaxDistance || back > position) break;
        const uint8_t* match = scan - back;
        // The bytes that would make it longer first: nearly all of a key's
        // candidates share the six bytes, and on a job file (copies of one
        // record after another) most are as long as the best and no longer.
        if (Load16(match + bestLength - 1) == scanEnd && (Load64(match) & kIndexedMask) == scanStart6) {
            const uint32_t length = CommonLength(scan, match);
            if (length > bestLength) {
                matchStart = position - back;
                bestLength = length;
                if (length >= nice) return std::min(bestLength, query.lookahead);
                scanEnd = Load16(scan + bestLength - 1);
                if (offset == 0 && bestLength >= kSwitchFrom && bestLength < query.lookahead) {
                    // From the chain's head: its entries nearer than this
                    // match were not on the walk so far.
                    offset = bestLength + 1 - kIndexedBytes;
                    indexed = indexHead_[IndexKey(scan + offset)];
                    continue;
                }
            }
        }
        indexed = indexPrev_[indexed & kWindowMask];
    }
    if (bestLength >= kIndexedBytes - 1) return std::min(bestLength, query.lookahead);

    const uint16_t scanStart = Load16(scan);
    for (uint32_t looked = 0; looked < chain / 16; ++looked) {
        const uint32_t back = at - candidate;
        if (back > kMaxDistance || back == 0) break;
        const uint8_t* match = scan - back;
        // Cheap rejections first: the bytes that would make it longer,
        // then its start (a chain's entries share the hash, and two equal
        // first bytes mostly mean three).
        if (Load16(match + bestLength - 1) == scanEnd && Load16(match) == scanStart) {
            const uint32_t length = CommonLength(scan, match);
            if (length > bestLength) {
                matchStart = position - back;
                bestLength = length;
                if (length >= nice || length >= kIndexedBytes - 1) break;
                scanEnd = Load16(scan + bestLength - 1);
            }
        }
        candidate = prev_[candidate & kWindowMask];
    }
    return std::min(bestLength, query.lookahead);
}

}  // namespace vespren::deflate
