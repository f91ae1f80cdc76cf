/*
 * Holds the single job context for the plug-in's lifetime, and the growth and move of the planned
 * ranges list, which stores its first four entries in place and the rest on the heap.
 */
#include "job/driver_job.h"

#include <new>

namespace vespren {
namespace {

DriverJob gJob;

}  // namespace

DriverJob& Job() { return gJob; }

bool PlannedRanges::Append(RecordRange range) {
    if (count_ == capacity_) {
        int32_t capacity = capacity_;
        while (capacity <= count_) capacity = capacity * 3 / 2;
        std::unique_ptr<RecordRange[]> grown(new (std::nothrow) RecordRange[static_cast<size_t>(capacity)]);
        if (!grown) return false;
        // Copies from whichever storage is current: the in-place array or the old heap block.
        for (int32_t i = 0; i < count_; ++i) grown[i] = Data()[i];
        heap_ = std::move(grown);
        capacity_ = capacity;
    }
    Data()[count_++] = range;
    return true;
}

PlannedRanges& PlannedRanges::operator=(PlannedRanges&& other) noexcept {
    if (this == &other) return *this;
    // The in-place entries are copied and the heap block is moved; `other` is left empty with its
    // four in-place slots.
    for (int32_t i = 0; i < kInPlace; ++i) inPlace_[i] = other.inPlace_[i];
    heap_ = std::move(other.heap_);
    count_ = other.count_;
    capacity_ = other.capacity_;
    other.Clear();
    return *this;
}

void PlannedRanges::Clear() {
    heap_.reset();
    count_ = 0;
    capacity_ = kInPlace;
}

}  // namespace vespren
