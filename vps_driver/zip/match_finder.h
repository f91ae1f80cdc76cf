// The deflate match finder: the entry's sliding window and two indexes over
// its positions (a hash chain keyed by three bytes and an index keyed by six),
// and the search for the longest earlier copy of the bytes at a position.
//
// Positions in the indexes are absolute (a count of bytes that goes on from
// one entry to the next), so neither a slide of the window nor a new entry
// has to rewrite or clear them: what an earlier entry left behind lies
// farther back than any distance and is never a candidate.
#pragma once

#include <cstdint>

#include "zip/deflate_format.h"

namespace vespren::deflate {

// --- Parameters of the container's compression level ---------------------------
// Level 8 of the classic lazy-matching compressor. A match this long or longer
// is not looked for again at the next position (lazy evaluation stops).
constexpr uint32_t kMaxLazyLength = 128;
// Once the pending match is this long, only a quarter of the chain is searched.
constexpr uint32_t kGoodLength = 32;
// A match this long ends the search at once.
constexpr uint32_t kNiceLength = 258;
// The level's candidate budget per search. The six-byte index is walked for a
// quarter of it and the hash chain for a sixteenth (see ChainMatch).
constexpr uint32_t kMaxChain = 1024;
// A 3-byte match farther back than this costs more than its three literals.
constexpr uint32_t kTooFar = 4096;

// --- Window ---------------------------------------------------------------------
// The window buffer holds two windows, so that sliding by one keeps a full
// window of history behind the lookahead.
constexpr uint32_t kBufferSize = 2 * kWindowSize;
// Lookahead kept before a search: the longest match plus the next hash's bytes.
constexpr uint32_t kMinLookahead = kMaxMatch + kMinMatch + 1;
// Matches reach back at most this far, so that a slide never cuts a candidate.
constexpr uint32_t kMaxDistance = kWindowSize - kMinLookahead;
// The match comparison reads up to sixteen bytes at a time past the
// lookahead's end, and the six-byte key reads eight; these bytes behind the
// buffer make that safe (the result is cut to the lookahead).
constexpr uint32_t kBufferSlack = kMaxMatch + 16;

// --- Positions a match covers ----------------------------------------------------
// Hashing every position a long match covers into both indexes was most of
// the time on job files, whose records' elements are near copies of each
// other. Below this length every covered position is hashed into both.
constexpr uint32_t kHashEveryPositionBelow = 48;
// Up to kLongMatchFrom, the first and last kMediumEnds covered positions go
// into both, those between into the six-byte index and every
// kMediumChainStride-th of them into the hash chain too: the chain serves
// matches of three to five bytes, which rarely lie inside a copy.
constexpr uint32_t kMediumEnds = 4;
constexpr uint32_t kMediumChainStride = 4;
// Matches of (nearly) the longest length are a job file's repeated elements:
// the first and last kLongEnds positions go into both, every
// kLongHashStride-th in between into the six-byte index only. A copy that
// goes on is found at the last match's distance, or through the next
// position's entry in the six-byte index.
constexpr uint32_t kLongMatchFrom = 250;
constexpr uint32_t kLongEnds = 2;
constexpr uint32_t kLongHashStride = 8;

// What a search starts from: the compressor's cursor and what it holds.
struct MatchQuery {
    uint32_t position;      // window index of the bytes to match
    uint32_t lookahead;     // bytes read in from there on
    uint32_t heldLength;    // the match held back from the position before (lazy evaluation)
    uint32_t lastDistance;  // of the last match sent, 0 before the first
};

class MatchFinder {
public:
    // The indexes and the window are cleared once, when the finder is made;
    // every entry after that starts beyond what they hold.
    MatchFinder();

    // Starts an entry past everything the last one hashed.
    void BeginEntry();
    uint8_t* Window() { return window_; }
    const uint8_t* Window() const { return window_; }
    // Drops the window's first half; window indexes move down by kWindowSize.
    void Slide();
    // True when the hash chain's candidate or the last distance lies in reach
    // of the position, so that a search may find something.
    bool Reachable(uint32_t candidate, uint32_t position, uint32_t lastDistance) const {
        return origin_ + position - candidate <= kMaxDistance || (lastDistance != 0 && lastDistance <= position);
    }

    // Hashes the position (a window index) into both indexes; answers the
    // hash chain's previous head (an absolute position).
    uint32_t InsertString(uint32_t pos) {
        const uint8_t* p = window_ + pos;
        const uint32_t at = origin_ + pos;
        // A multiplicative hash of the three bytes (the fourth is shifted out).
        const uint32_t h = ((Load32(p) << 8) * 0x9E3779B1u) >> (32 - kHashBits);
        const uint32_t head = head_[h];
        prev_[at & kWindowMask] = head;
        head_[h] = at;
        IndexOnly(pos);
        return head;
    }
    // Hashes the position into the six-byte index alone.
    void IndexOnly(uint32_t pos) {
        const uint32_t at = origin_ + pos;
        const uint32_t key = IndexKey(window_ + pos);
        indexPrev_[at & kWindowMask] = indexHead_[key];
        indexHead_[key] = at;
    }
    // Hashes the positions from `first` to before `end` that a match covers,
    // none beyond `maxInsert`, as thoroughly as the match's length warrants.
    void InsertCovered(uint32_t first, uint32_t end, uint32_t maxInsert);

    // The longest match for the query, from the hash chain's `candidate` on;
    // sets `matchStart` (a window index) when it finds one longer than the
    // held length. The answer is at most the lookahead.
    uint32_t LongestMatch(const MatchQuery& query, uint32_t candidate, uint32_t& matchStart) const;

private:
    // --- Hash of three bytes ---
    static constexpr uint32_t kHashBits = 15;
    static constexpr uint32_t kHashSize = 1u << kHashBits;
    // --- Index of six bytes ---
    // Only candidates sharing six bytes can give a match of six or more, and
    // walking those alone skips most of the hash chain (in text most
    // candidates share three to five bytes and no more).
    static constexpr uint32_t kIndexedBytes = 6;
    static constexpr uint64_t kIndexedMask = (1ull << (8 * kIndexedBytes)) - 1;
    static constexpr uint32_t kIndexBits = 15;
    static constexpr uint32_t kIndexSize = 1u << kIndexBits;
    // With a match of this length in hand, the index walk follows the key of
    // the six bytes that end one past it rather than the key of the first
    // six (see ChainMatch).
    static constexpr uint32_t kTailFrom = kIndexedBytes;
    // A search that started with no match in hand changes to that key once
    // its best is this long.
    static constexpr uint32_t kSwitchFrom = 24;
    // Each entry starts this far past the last one's bytes.
    static constexpr uint32_t kEntryGap = 2 * kBufferSize;
    // Before the count could overflow, the indexes are moved down once.
    static constexpr uint32_t kRebaseAt = 0x80000000u;

    // A multiplicative hash of the six bytes (reading eight: the buffer's
    // slack covers the last positions).
    static uint32_t IndexKey(const uint8_t* p) {
        return static_cast<uint32_t>(((Load64(p) & kIndexedMask) * 0x9E3779B97F4A7C15ull) >> (64 - kIndexBits));
    }
    uint32_t ChainMatch(const MatchQuery& query, uint32_t candidate, uint32_t& matchStart) const;
    void Rebase();

    // The window's bytes are read in before they are looked at, and the
    // bytes after an entry's last are cleared when its source ends; the
    // whole window is cleared once, when the finder is made, so that no
    // read past the end meets a byte never written.
    uint8_t window_[kBufferSize + kBufferSlack];
    // The absolute position of window_[0].
    uint32_t origin_ = kEntryGap;
    // The hash chains: per hash the most recent absolute position, per
    // position (modulo the window) the one before it with the same hash. A
    // chain ends where it reaches out of reach; it is only entered at a head
    // and only followed from positions hashed in this entry, so stale links
    // are never read. Links are positions rather than 16-bit steps back, so
    // that hashing a position (far more common than a search) needs no range
    // checks.
    uint32_t head_[kHashSize];
    uint32_t prev_[kWindowSize];
    // The six-byte index: chains per key like the hash chains. A key's chain
    // holds every hashed earlier position with the same six bytes (and some others).
    uint32_t indexHead_[kIndexSize];
    uint32_t indexPrev_[kWindowSize];
};

}  // namespace vespren::deflate
