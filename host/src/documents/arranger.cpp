#include "host/arranger.h"

#include <algorithm>
#include <optional>

#include "document_database.h"
#include "model_queries.h"

namespace host {

void Arranger::SortItemsBackToFront() {
    doc::DocumentDatabase* db = doc::AsDocument(list_->GetDataBase());
    if (db == nullptr) return;
    struct Keyed {
        std::optional<std::vector<int64_t>> key;
        UID uid;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(list_->Items().size());
    for (UID uid : *list_) keyed.push_back({doc::StackingKey(*db, uid), uid});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (!a.key || !b.key) return a.key.has_value() && !b.key.has_value();
        return *a.key < *b.key;
    });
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
