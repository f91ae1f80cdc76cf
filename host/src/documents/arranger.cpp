#include "host/arranger.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "../recycled.h"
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

// What a sort fills: the keys of all items share one array.
struct SortRoom {
    std::vector<int64_t> keys;
    std::vector<Keyed> keyed;
};

// A large page's room is let go after its sort rather than held for the rest
// of the job.
constexpr size_t kKeptItems = 1024;

}  // namespace

void Arranger::SortItemsBackToFront() {
    doc::DocumentDatabase* db = doc::AsDocument(list_->GetDataBase());
    if (db == nullptr) return;
    // The driver sorts the items of every page it exports: the room is handed
    // on from sort to sort, so a page's sort allocates nothing.
    const Recycled<SortRoom> room;
    std::vector<int64_t>& keys = room->keys;
    std::vector<Keyed>& keyed = room->keyed;
    keys.clear();
    keyed.clear();
    keys.reserve(8 * list_->Items().size());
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
    if (keyed.size() <= 16) {
        // A page's few items: stable in place, without the merge buffer.
        for (size_t i = 1; i < keyed.size(); ++i) {
            const Keyed item = keyed[i];
            size_t j = i;
            for (; j > 0 && before(item, keyed[j - 1]); --j) keyed[j] = keyed[j - 1];
            keyed[j] = item;
        }
    } else {
        std::stable_sort(keyed.begin(), keyed.end(), before);
    }
    for (size_t i = 0; i < keyed.size(); ++i) list_->Items()[i] = keyed[i].uid;
    if (keyed.capacity() > kKeptItems) std::vector<Keyed>().swap(keyed);
    if (keys.capacity() > 8 * kKeptItems) std::vector<int64_t>().swap(keys);
}

bool Arranger::IsLessThan(const UIDRef& a, const UIDRef& b) {
    doc::DocumentDatabase* db = doc::AsDocument(a.GetDataBase());
    if (db == nullptr || a.GetDataBase() != b.GetDataBase()) return false;
    const auto ka = doc::StackingKey(*db, a.GetUID());
    const auto kb = doc::StackingKey(*db, b.GetUID());
    return ka && kb && *ka < *kb;
}

}  // namespace host
