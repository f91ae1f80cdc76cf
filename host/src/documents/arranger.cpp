#include "host/arranger.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "document_database.h"
#include "model_queries.h"

namespace host {

namespace {

// An item with its key: `size` keys from `begin` in the sort's key array.
struct Keyed {
    uint32_t begin;
    uint32_t size;
    bool hasKey;
    UID uid;
};

}  // namespace

void Arranger::SortItemsBackToFront() {
    doc::DocumentDatabase* db = doc::AsDocument(list_->GetDataBase());
    if (db == nullptr) return;
    // The keys of all items share one array.
    std::vector<int64_t> keys;
    std::vector<Keyed> keyed;
    keyed.reserve(list_->Items().size());
    for (UID uid : *list_) {
        const size_t begin = keys.size();
        const bool hasKey = doc::AppendStackingKey(*db, uid, keys);
        keyed.push_back({static_cast<uint32_t>(begin), static_cast<uint32_t>(keys.size() - begin), hasKey, uid});
    }
    // Items without a key go last.
    const auto before = [&keys](const Keyed& a, const Keyed& b) {
        if (!a.hasKey || !b.hasKey) return a.hasKey && !b.hasKey;
        return std::lexicographical_compare(keys.begin() + a.begin, keys.begin() + a.begin + a.size,
                                            keys.begin() + b.begin, keys.begin() + b.begin + b.size);
    };
    // A list already in order is left as it is.
    if (std::is_sorted(keyed.begin(), keyed.end(), before)) return;
    std::stable_sort(keyed.begin(), keyed.end(), before);
    for (size_t i = 0; i < keyed.size(); ++i) list_->Items()[i] = keyed[i].uid;
}

bool Arranger::IsLessThan(const UIDRef& a, const UIDRef& b) {
    doc::DocumentDatabase* db = doc::AsDocument(a.GetDataBase());
    if (db == nullptr || a.GetDataBase() != b.GetDataBase()) return false;
    const auto ka = doc::StackingKey(*db, a.GetUID());
    const auto kb = doc::StackingKey(*db, b.GetUID());
    return ka && kb && *ka < *kb;
}

}  // namespace host
