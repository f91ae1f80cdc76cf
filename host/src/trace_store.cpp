#include "trace_store.h"

#include <algorithm>
#include <cstring>

namespace host {

void TraceStore::AddLong(std::string_view category, std::string_view text) {
    Slot& slot = NextSlot(category, text);
    slot.longBytes.assign(category);
    slot.longBytes.append(text);
}

TraceRecord TraceStore::Last() const {
    const Slot& slot = SlotOf(added_ - 1);
    return TraceRecord{std::string(slot.Category()), std::string(slot.Text())};
}

const std::vector<TraceRecord>& TraceStore::Records() const {
    const uint64_t first = added_ - std::min<uint64_t>(added_, slots_.size());
    if (first > recordsFirst_) {
        const uint64_t gone = std::min<uint64_t>(first - recordsFirst_, records_.size());
        records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(gone));
        recordsFirst_ = first;
    }
    for (uint64_t sequence = recordsFirst_ + records_.size(); sequence < added_; ++sequence) {
        const Slot& slot = SlotOf(sequence);
        records_.push_back(TraceRecord{std::string(slot.Category()), std::string(slot.Text())});
    }
    return records_;
}

}  // namespace host
