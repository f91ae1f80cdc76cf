// What a document keeps per object, by UID, for the objects alive only. A
// merge job makes new UIDs for every record and rolls most of them back, so
// the highest UID ever issued grows with the job while the objects alive do
// not: a table indexed by UID would grow with the job's length, this one
// grows with the document.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/uid.h"

namespace host::doc {

// Open addressing with linear probing. UIDs come in runs (a template's low
// ones, then each record's fresh range), so they are scattered by a
// multiplicative hash: taken modulo the table's size, two runs would lie on
// top of each other and make long probe chains.
template <class Slot>
class UIDTable {
public:
    // The slot of `uid`; null when it has none. Valid until the next Insert or Erase.
    Slot* Find(UID uid) {
        if (entries_.empty()) return nullptr;
        for (size_t i = Home(uid.Get());; i = (i + 1) & mask_) {
            Entry& e = entries_[i];
            if (e.key == uid.Get()) return &e.slot;
            if (e.key == kEmpty) return nullptr;
        }
    }
    const Slot* Find(UID uid) const { return const_cast<UIDTable*>(this)->Find(uid); }

    // The slot of `uid`, made (value-initialised) when it had none.
    Slot& Insert(UID uid) {
        if (Slot* slot = Find(uid)) return *slot;
        return InsertNew(uid);
    }

    // The slot of `uid`, which has none yet (a UID never issued before), made
    // without looking for it first.
    Slot& InsertNew(UID uid) {
        assert(Find(uid) == nullptr);
        // At most half full: a miss ends after a short run of probes.
        if ((count_ + 1) * 2 > entries_.size()) Rehash(entries_.empty() ? kMinEntries : entries_.size() * 2);
        size_t i = Home(uid.Get());
        while (entries_[i].key != kEmpty) i = (i + 1) & mask_;
        entries_[i] = Entry{uid.Get(), Slot{}};
        ++count_;
        if (count_ > roundPeak_) roundPeak_ = count_;
        return entries_[i].slot;
    }

    void Erase(UID uid) {
        if (entries_.empty()) return;
        size_t hole = Home(uid.Get());
        while (entries_[hole].key != uid.Get()) {
            if (entries_[hole].key == kEmpty) return;
            hole = (hole + 1) & mask_;
        }
        EraseEntry(hole);
    }

    // Erases the slot Find gave (and nothing moved since), without looking
    // for it again: a roll-back finds each object's slot and then drops it.
    void Erase(Slot* slot) {
        const auto* at = reinterpret_cast<const char*>(slot) - offsetof(Entry, slot);
        EraseEntry(static_cast<size_t>(reinterpret_cast<const Entry*>(at) - entries_.data()));
    }

    size_t Size() const { return count_; }

    // Every (UID, slot), in no particular order. `visit` must not insert or erase.
    template <class F>
    void ForEach(F&& visit) const {
        for (const Entry& e : entries_)
            if (e.key != kEmpty) visit(UID{e.key}, e.slot);
    }

private:
    static constexpr uint32_t kEmpty = 0;  // kInvalidUID: never an object's
    static constexpr size_t kMinEntries = 64;
    struct Entry {
        uint32_t key = kEmpty;
        Slot slot{};
    };

    void EraseEntry(size_t hole) {
        // Entries after the hole that probed past it move back into it, so
        // no tombstones pile up in a table where objects come and go all the time.
        for (size_t next = (hole + 1) & mask_; entries_[next].key != kEmpty; next = (next + 1) & mask_) {
            const size_t home = Home(entries_[next].key);
            const bool homeBetween = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (homeBetween) continue;
            entries_[hole] = std::move(entries_[next]);
            hole = next;
        }
        entries_[hole] = Entry{};
        --count_;
        // Gives the memory back once the objects it held are gone for good:
        // when a whole round of erases, as many as the table has entries, never
        // saw it more than an eighth full. A job fills the table with a
        // batch's records and empties it again at the batch's roll-back;
        // halving it there, only to double it back with the next batch, copied
        // the table several times per batch and bought nothing.
        if (++erasesInRound_ < entries_.size()) return;
        if (entries_.size() > kMinEntries && roundPeak_ * 8 < entries_.size()) {
            size_t entries = kMinEntries;
            while (entries < roundPeak_ * 4) entries *= 2;
            Rehash(entries);
        }
        erasesInRound_ = 0;
        roundPeak_ = count_;
    }

    size_t Home(uint32_t key) const {
        // Fibonacci hashing: the top bits of the product are the well-mixed ones.
        return static_cast<size_t>((uint64_t{key} * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    void Rehash(size_t entries) {
        std::vector<Entry> old = std::move(entries_);
        entries_.assign(entries, Entry{});
        mask_ = entries - 1;
        shift_ = 64;
        for (size_t n = entries; n > 1; n >>= 1) --shift_;
        for (Entry& e : old) {
            if (e.key == kEmpty) continue;
            size_t i = Home(e.key);
            while (entries_[i].key != kEmpty) i = (i + 1) & mask_;
            entries_[i] = std::move(e);
        }
    }

    std::vector<Entry> entries_;  // a power of two of them, or none
    size_t mask_ = 0;
    int shift_ = 64;
    size_t count_ = 0;
    // The erases of the current round, and the most entries held in it.
    size_t erasesInRound_ = 0;
    size_t roundPeak_ = 0;
};

}  // namespace host::doc
