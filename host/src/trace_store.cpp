#include "trace_store.h"

#include <string>

namespace host {

void TraceStore::Add(std::string_view category, std::string_view text) {
    // A long job routes messages for every record: only the latest records
    // are kept, the older half dropped at once so that keeping costs little
    // per record.
    if (records_.size() >= 2 * kept_)
        records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(records_.size() - kept_));
    records_.push_back(TraceRecord{std::string(category), std::string(text)});
}

}  // namespace host
