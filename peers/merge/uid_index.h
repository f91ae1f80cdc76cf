// UIDs of the merged pictures to their place in the batch's picture list.
// The driver asks about every item of every page, between exports that push
// the merge's data out of the processor's caches: a lookup should touch one
// line of one flat array, not a bucket, a node and a division.
#pragma once

#include <cstdint>
#include <vector>

namespace kvn_merge {

class UidIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // Keeps the first index given for a UID (any UID, 0 included); indexes
    // are below kNone.
    void TryEmplace(uint32_t uid, uint32_t index) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Slot& slot = slots_[PlaceOf(uid)];
        if (slot.indexPlusOne != 0) return;
        slot = Slot{uid, index + 1};
        ++count_;
    }

    // The index kept for the UID, or kNone.
    uint32_t Find(uint32_t uid) const {
        if (slots_.empty()) return kNone;
        const Slot& slot = slots_[PlaceOf(uid)];
        return slot.indexPlusOne != 0 ? slot.indexPlusOne - 1 : kNone;
    }

    // Empties the index; its room stays for the next batch.
    void Clear() {
        slots_.assign(slots_.size(), Slot{});
        count_ = 0;
    }

private:
    struct Slot {
        uint32_t uid = 0;
        uint32_t indexPlusOne = 0;  // 0: a free place
    };

    // The UID's place, or the free place where it would go. At most half the
    // places are taken, so every probe meets one. Multiplying by an odd
    // number permutes the low bits: UIDs made one after another never share
    // a home.
    size_t PlaceOf(uint32_t uid) const {
        const size_t mask = slots_.size() - 1;
        for (size_t i = (uid * 0x9E3779B1u) & mask;; i = (i + 1) & mask)
            if (slots_[i].indexPlusOne == 0 || slots_[i].uid == uid) return i;
    }

    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
        old.swap(slots_);
        count_ = 0;
        for (const Slot& s : old)
            if (s.indexPlusOne != 0) TryEmplace(s.uid, s.indexPlusOne - 1);
    }

    std::vector<Slot> slots_;  // a power of two in size, or empty
    size_t count_ = 0;
};

}  // namespace kvn_merge
