// The host's trace: every record a listener may want, kept compact.
//
// A long job traces every routed message; most are never read. Records go
// into a ring of slots whose text storage is reused, so adding one allocates
// nothing once the ring is full and the usual line fits its slot. The
// readable list (category and text as strings) is brought up to date only
// when somebody asks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_runtime.h"

namespace host {

class TraceStore {
public:
    // Keeps the latest `kept` records (at least one). The ring's slots are
    // taken whole here but written only as records come: a slot holds nothing
    // to construct, so the usual record pays no growth. The ring is no larger
    // than it must be: every record of a job writes the next slot, so a ring
    // beyond the cache pushes the job's own data out of it.
    explicit TraceStore(size_t kept) : capacity_(kept > 0 ? kept : 1), slots_(new Slot[capacity_]) {}

    // Every routed message adds a record: the usual one (a short line) is
    // copied into its slot here; a long line goes out of line.
    void Add(std::string_view category, std::string_view text) {
        if (category.size() + text.size() > kInlineBytes) return AddLong(category, text);
        Slot& slot = NextSlot(category, text);
        PutBytes(slot.bytes, category);
        PutBytes(slot.bytes + category.size(), text);
    }
    // The record added last, as a listener sees it.
    TraceRecord Last() const;
    // The kept records, oldest first.
    const std::vector<TraceRecord>& Records() const;

private:
    // Category and text side by side in the slot; both go to the slot's entry
    // in `longBytes_` when together they do not fit. A routed message's line
    // and the export's lines fit (the longest seen in a job is 81 bytes), and
    // a slot is then a cache line and a half.
    static constexpr size_t kInlineBytes = 88;
    // The bytes are written before they are read: a slot is never cleared.
    struct Slot {
        uint32_t categorySize;
        uint32_t textSize;
        char bytes[kInlineBytes];
        bool IsLong() const { return categorySize + textSize > kInlineBytes; }
    };
    // Copies `bytes` to `to`. A category is a short word: up to 16 bytes are
    // copied here, as two overlapping words, rather than through a call.
    static void PutBytes(char* to, std::string_view bytes) {
        const char* from = bytes.data();
        const size_t n = bytes.size();
        if (n > 16) {
            std::memcpy(to, from, n);
        } else if (n >= 8) {
            PutOverlapping<uint64_t>(to, from, n);
        } else if (n >= 4) {
            PutOverlapping<uint32_t>(to, from, n);
        } else if (n != 0) {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    }
    // The first and the last word of `n` bytes, where one word <= n <= two.
    template <typename Word>
    static void PutOverlapping(char* to, const char* from, size_t n) {
        Word first;
        Word last;
        std::memcpy(&first, from, sizeof(Word));
        std::memcpy(&last, from + n - sizeof(Word), sizeof(Word));
        std::memcpy(to, &first, sizeof(Word));
        std::memcpy(to + n - sizeof(Word), &last, sizeof(Word));
    }
    // A line too long for a slot's own bytes.
    void AddLong(std::string_view category, std::string_view text);
    // The slot of the record added now, sized for `category` and `text`.
    Slot& NextSlot(std::string_view category, std::string_view text) {
        Slot& slot = slots_[next_];
        if (++next_ == capacity_) next_ = 0;
        ++added_;
        slot.categorySize = static_cast<uint32_t>(category.size());
        slot.textSize = static_cast<uint32_t>(text.size());
        return slot;
    }
    size_t IndexOf(uint64_t sequence) const { return static_cast<size_t>(sequence % capacity_); }
    TraceRecord RecordOf(uint64_t sequence) const;

    size_t capacity_;
    std::unique_ptr<Slot[]> slots_;  // written only as records come
    // Per slot, the bytes of a long line; sized for the whole ring at the first.
    std::vector<std::string> longBytes_;
    uint64_t added_ = 0;  // records added so far; the next one's sequence
    size_t next_ = 0;     // its slot: added_ % capacity_
    // The readable list and the sequence of its first record.
    mutable std::vector<TraceRecord> records_;
    mutable uint64_t recordsFirst_ = 0;
};

}  // namespace host
