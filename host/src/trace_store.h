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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "copy_small.h"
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
        // A category is a short word ("route" on every routed message).
        CopySmall(slot.bytes, category.data(), category.size());
        CopySmall(slot.bytes + category.size(), text.data(), text.size());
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
