// The host's trace: the latest records, for a listener that reads them back.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "host/host_runtime.h"

namespace host {

class TraceStore {
public:
    // Keeps at least the latest `kept` records (at least one).
    explicit TraceStore(size_t kept) : kept_(kept > 0 ? kept : 1) {}

    void Add(std::string_view category, std::string_view text);
    // The record added last.
    const TraceRecord& Last() const { return records_.back(); }
    // The kept records, oldest first.
    const std::vector<TraceRecord>& Records() const { return records_; }

private:
    size_t kept_;
    std::vector<TraceRecord> records_;
};

}  // namespace host
