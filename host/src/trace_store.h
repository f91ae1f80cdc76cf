// The host's trace: every record a listener may want, kept compact.
//
// A long job traces every routed message; most are never read. Records go
// into a ring of slots whose text storage is reused, so adding one allocates
// nothing once the ring is full and the usual line fits its slot. The
// readable list (category and text as strings) is brought up to date only
// when somebody asks for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_runtime.h"

namespace host {

class TraceStore {
public:
    // Keeps at least `kept` of the latest records (fewer than twice that).
    explicit TraceStore(size_t kept) : capacity_(2 * kept - 1) {}

    // Every routed message adds a record: the usual one (a short line) is
    // copied into its slot here; a long line goes out of line.
    void Add(std::string_view category, std::string_view text) {
        if (category.size() + text.size() > kInlineBytes) return AddLong(category, text);
        Slot& slot = NextSlot(category, text);
        if (!category.empty()) std::memcpy(slot.bytes.data(), category.data(), category.size());
        if (!text.empty()) std::memcpy(slot.bytes.data() + category.size(), text.data(), text.size());
    }
    // The record added last, as a listener sees it.
    TraceRecord Last() const;
    // The kept records, oldest first.
    const std::vector<TraceRecord>& Records() const;

private:
    // Category and text side by side in the slot; both go to `longBytes`
    // when together they do not fit.
    static constexpr size_t kInlineBytes = 136;
    struct Slot {
        // The bytes are written before they are read: not cleared when the
        // ring grows by a slot.
        Slot() {}  // NOLINT(modernize-use-equals-default)
        uint32_t categorySize = 0;
        uint32_t textSize = 0;
        std::array<char, kInlineBytes> bytes;
        std::string longBytes;
        const char* Data() const {
            return categorySize + textSize <= kInlineBytes ? bytes.data() : longBytes.data();
        }
        std::string_view Category() const { return std::string_view(Data(), categorySize); }
        std::string_view Text() const { return std::string_view(Data() + categorySize, textSize); }
    };
    // A line too long for a slot's own bytes.
    void AddLong(std::string_view category, std::string_view text);
    // The slot of the record added now, sized for `category` and `text`.
    Slot& NextSlot(std::string_view category, std::string_view text) {
        if (next_ == slots_.size()) {
            // The whole ring at once: growing it would move every slot kept.
            if (slots_.empty()) slots_.reserve(capacity_);
            slots_.emplace_back();
        }
        Slot& slot = slots_[next_];
        if (++next_ == capacity_) next_ = 0;
        ++added_;
        slot.categorySize = static_cast<uint32_t>(category.size());
        slot.textSize = static_cast<uint32_t>(text.size());
        return slot;
    }
    const Slot& SlotOf(uint64_t sequence) const { return slots_[sequence % capacity_]; }

    size_t capacity_;
    std::vector<Slot> slots_;
    uint64_t added_ = 0;  // records added so far; the next one's sequence
    size_t next_ = 0;     // its slot: added_ % capacity_
    // The readable list and the sequence of its first record.
    mutable std::vector<TraceRecord> records_;
    mutable uint64_t recordsFirst_ = 0;
};

}  // namespace host
