#include "trace_store.h"

#include <algorithm>

namespace host {

void TraceStore::AddLong(std::string_view category, std::string_view text) {
    if (longBytes_.empty()) longBytes_.resize(capacity_);
    std::string& bytes = longBytes_[next_];
    NextSlot(category, text);
    bytes.assign(category);
    bytes.append(text);
}

TraceRecord TraceStore::RecordOf(uint64_t sequence) const {
    const size_t index = IndexOf(sequence);
    const Slot& slot = slots_[index];
    const char* data = slot.IsLong() ? longBytes_[index].data() : slot.bytes;
    return TraceRecord{std::string(data, slot.categorySize), std::string(data + slot.categorySize, slot.textSize)};
}

TraceRecord TraceStore::Last() const { return RecordOf(added_ - 1); }

const std::vector<TraceRecord>& TraceStore::Records() const {
    const uint64_t first = added_ - std::min<uint64_t>(added_, capacity_);
    if (first > recordsFirst_) {
        const uint64_t gone = std::min<uint64_t>(first - recordsFirst_, records_.size());
        records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(gone));
        recordsFirst_ = first;
    }
    for (uint64_t sequence = recordsFirst_ + records_.size(); sequence < added_; ++sequence)
        records_.push_back(RecordOf(sequence));
    return records_;
}

}  // namespace host
