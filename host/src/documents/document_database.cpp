#include "document_database.h"

#include <iterator>
#include <tuple>
#include <utility>

#include "../boss.h"
#include "../object_model.h"
#include "host/pm_stream.h"

namespace host::doc {

DocumentDatabase::DocumentDatabase(ObjectModel& model, JournalSource& journals, std::string name)
    : BossDatabase(std::move(name)), model_(model), journals_(journals) {}

DocumentDatabase::~DocumentDatabase() {
    ForEachBoss([](UID, Boss* boss) {
        // A boss someone still holds outlives the document; it must not reach
        // back into a database that is gone. The audit reports it.
        if (boss->RefCount() > 1) boss->SetDatabase(nullptr);
        boss->Release();
    });
}

ClassID DocumentDatabase::GetClass(UID uid) const {
    const ObjectRecord* r = Find(uid);
    return r != nullptr ? r->cls : ClassID{};
}

void DocumentDatabase::Index(UID uid, ObjectRecord* record) {
    if (record != nullptr) {
        objects_.Insert(uid).record = record;
        return;
    }
    if (ObjectSlot* slot = objects_.Find(uid)) slot->record = nullptr;
    DropSlotIfEmpty(uid);
}

void DocumentDatabase::ForgetRecord(UID uid) {
    // DropBoss lets the slot go with the boss.
    ObjectSlot* slot = objects_.Find(uid);
    if (slot != nullptr) slot->record = nullptr;
    DropBoss(uid, slot);
}

void DocumentDatabase::DropSlotIfEmpty(UID uid) const {
    const ObjectSlot* slot = objects_.Find(uid);
    if (slot != nullptr && slot->record == nullptr && slot->boss == nullptr) objects_.Erase(uid);
}

const std::vector<UID>& DocumentDatabase::Pages() const {
    if (pagesAtChange_ == changes_) return pages_;
    pages_.clear();
    for (UID spread : Root().spreads) {
        const auto& p = Get<SpreadRecord>(spread)->pages;
        pages_.insert(pages_.end(), p.begin(), p.end());
    }
    pagesAtChange_ = changes_;
    return pages_;
}

size_t DocumentDatabase::PositionIn(std::span<const UID> list, UID uid) const {
    ObjectSlot* slot = objects_.Find(uid);
    if (slot == nullptr) return static_cast<size_t>(std::find(list.begin(), list.end(), uid) - list.begin());
    // Where it was, one step back, one step on (size_t wraps below 0: out of range).
    const size_t was = slot->position;
    for (const size_t at : {was, was - 1, was + 1})
        if (at < list.size() && list[at] == uid) {
            slot->position = static_cast<uint32_t>(at);
            return at;
        }
    // From the back, so that the first place wins should a list name an object twice.
    size_t found = list.size();
    for (size_t at = list.size(); at-- > 0;) {
        if (list[at] == uid) found = at;
        if (ObjectSlot* member = objects_.Find(list[at])) member->position = static_cast<uint32_t>(at);
    }
    return found;
}

void DocumentDatabase::JournalObject(UID uid, ObjectRecord* record, bool takeData) {
    Journal* journal = CurrentJournal();
    if (journal == nullptr) return;
    // The sequence's new objects first: most edits are of objects a command
    // has just made (a copy's children, link and story set after the copy),
    // and those are never among the states of objects that existed.
    // New objects get ever higher UIDs: the list grows at its end.
    auto& created = journal->created;
    const auto place = !created.empty() && created.back() < uid ? created.end()
                                                                : std::lower_bound(created.begin(), created.end(), uid);
    if (place != created.end() && *place == uid) return;
    const auto at = journal->objects.lower_bound(uid);
    if (at != journal->objects.end() && at->first == uid) return;
    if (record == nullptr)
        created.insert(place, uid);
    else if (takeData)
        journal->objects.emplace_hint(at, std::piecewise_construct, std::forward_as_tuple(uid),
                                      std::forward_as_tuple(std::in_place, record->cls, std::move(record->data),
                                                            PluginData(record->plugins)));
    else
        journal->objects.emplace_hint(at, uid, *record);
}

void DocumentDatabase::ReplaceData(UID uid, Payload&& data) {
    ObjectRecord* record = objects_.Find(uid)->record;
    JournalObject(uid, record, true);
    Changed();
    record->data = std::move(data);
}

ObjectRecord* DocumentDatabase::EditRecord(UID uid) {
    // Through the object table, not the record map: a copied page item is
    // edited several times right after it is made.
    ObjectSlot* slot = objects_.Find(uid);
    ObjectRecord* record = slot != nullptr ? slot->record : nullptr;
    if (record == nullptr) return nullptr;
    JournalObject(uid, record);
    Changed();
    return record;
}

namespace {

std::vector<UID>* ChildList(ObjectRecord& record) {
    if (auto* item = std::get_if<ItemRecord>(&record.data)) return &item->children;
    if (auto* layer = std::get_if<SpreadLayerRecord>(&record.data)) return &layer->children;
    return nullptr;
}

std::vector<UID>* ListOf(ObjectRecord& record, OwnedList list) {
    if (list == OwnedList::kChildren) return ChildList(record);
    auto* root = std::get_if<RootRecord>(&record.data);
    if (root == nullptr) return nullptr;
    switch (list) {
        case OwnedList::kSpreads: return &root->spreads;
        case OwnedList::kMasters: return &root->masters;
        case OwnedList::kLinks: return &root->links;
        case OwnedList::kChildren: break;
    }
    return nullptr;
}

void Rotate(std::vector<UID>& list, size_t from, size_t to) {
    const auto at = [&](size_t i) { return list.begin() + static_cast<std::ptrdiff_t>(i); };
    if (from > to)
        std::rotate(at(to), at(from), at(from + 1));
    else
        std::rotate(at(from), at(from + 1), at(to + 1));
}

}  // namespace

void DocumentDatabase::MoveChild(UID parent, size_t from, size_t to) {
    auto it = records_.find(parent);
    std::vector<UID>* children = it != records_.end() ? ChildList(it->second) : nullptr;
    if (children == nullptr || from >= children->size() || to >= children->size() || from == to) return;
    Journal* journal = CurrentJournal();
    if (journal != nullptr && !journal->Holds(parent))
        journal->listChanges.push_back(
            {parent, OwnedList::kChildren, false, static_cast<uint32_t>(from), static_cast<uint32_t>(to)});
    Changed();
    Rotate(*children, from, to);
}

bool DocumentDatabase::AppendTo(UID owner, OwnedList list, UID value) {
    ObjectSlot* slot = objects_.Find(owner);
    std::vector<UID>* entries = slot != nullptr && slot->record != nullptr ? ListOf(*slot->record, list) : nullptr;
    if (entries == nullptr) return false;
    Journal* journal = CurrentJournal();
    if (journal != nullptr && !journal->Holds(owner))
        journal->listChanges.push_back({owner, list, true, static_cast<uint32_t>(entries->size()), 0});
    Changed();
    entries->push_back(value);
    return true;
}

void DocumentDatabase::ReserveIn(UID owner, OwnedList list, size_t more) {
    ObjectSlot* slot = objects_.Find(owner);
    std::vector<UID>* entries = slot != nullptr && slot->record != nullptr ? ListOf(*slot->record, list) : nullptr;
    // Grown as appends grow it, at least twice over: a long list reserved
    // for a few entries at a time must not be copied each time.
    if (entries != nullptr && entries->capacity() - entries->size() < more)
        entries->reserve(std::max(entries->size() + more, 2 * entries->capacity()));
}

void Journal::HandDownTo(Journal& outer) {
    // List changes first: a state this journal took after its changes must
    // not hide them from the outer journal, which needs them to reach its own start.
    for (const ListChange& change : listChanges)
        if (!outer.Holds(change.owner)) outer.listChanges.push_back(change);
    // The outer journal's own states are older and win; the others' nodes
    // move over as they are, without a copy or an allocation.
    for (auto it = objects.begin(); it != objects.end();) {
        const auto next = std::next(it);
        if (!outer.Holds(it->first)) outer.objects.insert(objects.extract(it));
        it = next;
    }
    // A UID above every state the outer journal holds cannot be among them
    // (the usual case: a command's objects are the newest).
    if (!outer.objects.empty() && !created.empty() && created.front() <= outer.objects.rbegin()->first)
        std::erase_if(created, [&](UID uid) { return outer.objects.count(uid) != 0; });
    if (outer.created.empty() || created.empty() || outer.created.back() < created.front()) {
        // The usual case, a command's new objects handed to its sequence:
        // newer UIDs than any the outer journal has, so they go at its end.
        outer.created.insert(outer.created.end(), created.begin(), created.end());
    } else {
        std::vector<UID> both;
        both.reserve(outer.created.size() + created.size());
        std::set_union(outer.created.begin(), outer.created.end(), created.begin(), created.end(),
                       std::back_inserter(both));
        outer.created = std::move(both);
    }
    outer.plugins.merge(plugins);
}

void DocumentDatabase::Replay(Journal&& journal) {
    // In UID order across both kinds of state, as the objects were journalled.
    // The objects a sequence made have the newest UIDs, in a run at the end
    // of the record map: each one taken back is where the previous removal
    // left the map's iterator, and is found without a search.
    DropHint next{records_.end(), changes_};
    auto made = journal.created.begin();
    for (auto& [uid, before] : journal.objects) {
        for (; made != journal.created.end() && *made < uid; ++made) DropMade(*made, next);
        RestoreRecord(uid, std::move(before));
    }
    for (; made != journal.created.end(); ++made) DropMade(*made, next);
    for (auto change = journal.listChanges.rbegin(); change != journal.listChanges.rend(); ++change) {
        auto it = records_.find(change->owner);
        std::vector<UID>* list = it != records_.end() ? ListOf(it->second, change->list) : nullptr;
        if (list == nullptr) continue;
        if (change->append) {
            if (change->from >= list->size()) continue;
            Changed();
            list->resize(change->from);
            continue;
        }
        if (change->from >= list->size() || change->to >= list->size()) continue;
        Changed();
        Rotate(*list, change->to, change->from);
    }
    for (const auto& [key, bytes] : journal.plugins) RestorePluginData(key.first, key.second, bytes);
}

UID DocumentDatabase::Create(ClassID cls, Payload data, UID wanted) {
    // Handed on as it is: a by-value call would move the payload once more.
    return Make(cls, std::move(data), PluginData{}, wanted);
}

UID DocumentDatabase::Create(ClassID cls, Payload data, PluginData plugins, UID wanted) {
    return Make(cls, std::move(data), std::move(plugins), wanted);
}

UID DocumentDatabase::Make(ClassID cls, Payload&& data, PluginData&& plugins, UID wanted) {
    UID uid = wanted;
    if (uid == kInvalidUID || Find(uid) != nullptr) uid = UID{nextUID_};
    // The journal remembers that the object had no record. A UID never
    // issued is above every UID a journal holds, so it goes at the end of
    // the sequence's new objects without a look for an earlier state; nor
    // has it a slot in the object table yet (a slot outlives its record only
    // while someone holds the boss of an object that was there).
    const bool fresh = uid.Get() >= nextUID_;
    if (fresh) {
        nextUID_ = uid.Get() + 1;
        if (Journal* journal = CurrentJournal()) journal->created.push_back(uid);
    } else {
        JournalObject(uid, nullptr);
    }
    Changed();
    // Made in its node, not moved there from a temporary.
    auto it = records_.emplace_hint(records_.end(), std::piecewise_construct, std::forward_as_tuple(uid),
                                    std::forward_as_tuple(cls, std::move(data), std::move(plugins)));
    if (fresh)
        objects_.InsertNew(uid).record = &it->second;
    else
        Index(uid, &it->second);
    return uid;
}

void DocumentDatabase::Remove(UID uid) {
    auto it = records_.find(uid);
    if (it == records_.end()) return;
    // The boss goes with its object, so the record that a roll-back brings
    // back must hold the live state of the plug-in data it names.
    if (LiveBoss(uid) != nullptr && !it->second.plugins.empty()) {
        for (auto& [id, bytes] : CapturePluginData(uid)) {
            auto stored = it->second.plugins.find(id);
            if (stored != it->second.plugins.end()) stored->second = std::move(bytes);
        }
    }
    JournalObject(uid, &it->second);
    Changed();
    records_.erase(it);
    ForgetRecord(uid);
}

void DocumentDatabase::DropBoss(UID uid, ObjectSlot* slot) {
    // Bosses held elsewhere when their object went are let go once free.
    if (!orphans_.empty()) {
        std::erase_if(orphans_, [&](UID orphan) {
            Boss* boss = LiveBoss(orphan);
            if (boss == nullptr || Find(orphan) != nullptr) return true;  // gone, or brought back
            if (boss->RefCount() > 1) return false;
            boss->Release();
            SetBoss(orphan, nullptr);
            return true;
        });
        // An orphan's slot that went may have moved this one.
        slot = objects_.Find(uid);
    }
    // One look at the slot: a roll-back drops every object a merged record made.
    if (slot == nullptr) return;
    Boss* boss = slot->boss;
    if (boss != nullptr && boss->RefCount() > 1) {
        orphans_.push_back(uid);
        return;
    }
    // The slot forgets the boss before the boss goes, so nothing its
    // objects do while they are destroyed finds it half gone.
    slot->boss = nullptr;
    if (slot->record == nullptr) objects_.Erase(slot);
    if (boss != nullptr) boss->Release();
}

void DocumentDatabase::SetBoss(UID uid, Boss* boss) const {
    if (boss != nullptr) {
        objects_.Insert(uid).boss = boss;
        return;
    }
    if (ObjectSlot* slot = objects_.Find(uid)) slot->boss = nullptr;
    DropSlotIfEmpty(uid);
}

Boss* DocumentDatabase::BossOf(UID uid) const {
    ObjectSlot* slot = objects_.Find(uid);
    if (slot == nullptr) return nullptr;
    if (slot->boss != nullptr) return slot->boss;
    return slot->record != nullptr ? MakeBoss(uid, *slot) : nullptr;
}

Boss* DocumentDatabase::MakeBoss(UID uid, ObjectSlot& slot) const {
    // Making a boss touches no slot: `slot` stays where it is.
    Boss* boss = model_.NewBoss(slot.record->cls, const_cast<DocumentDatabase*>(this));
    if (boss == nullptr) return nullptr;
    boss->SetUID(uid);
    boss->AddRef();
    slot.boss = boss;
    return boss;
}

IPMUnknown* DocumentDatabase::Instantiate(UID uid, PMIID iid) const {
    // One look at the object's slot for both its record and its boss: every
    // interface a plug-in asks of an item comes through here.
    ObjectSlot* slot = objects_.Find(uid);
    if (slot == nullptr || slot->record == nullptr) return nullptr;
    if (slot->boss != nullptr) return slot->boss->QueryInterface(iid);
    return InstantiateNew(uid, *slot, iid);
}

IPMUnknown* DocumentDatabase::InstantiateNew(UID uid, ObjectSlot& slot, PMIID iid) const {
    Boss* boss = MakeBoss(uid, slot);
    return boss != nullptr ? boss->QueryInterface(iid) : nullptr;
}

void DocumentDatabase::ObjectCreated(Boss& boss, ImplementationID impl, const RegistrationEntry& entry,
                                     IPMUnknown* object) {
    if (entry.persist == nullptr) return;
    const ObjectRecord* r = Find(boss.GetUID());
    if (r == nullptr) return;
    auto it = r->plugins.find(impl.Get());
    if (it == r->plugins.end()) return;
    Restore(entry, object, impl, it->second);
}

void DocumentDatabase::Restore(const RegistrationEntry& entry, IPMUnknown* object, ImplementationID impl,
                               std::span<const uint8_t> bytes) const {
    InterfacePtr<MemoryStream> stream(MemoryStream::CreateReadingInPlace(bytes));
    entry.persist(object, stream.get(), impl);
}

PluginData DocumentDatabase::CapturePluginData(UID uid) const {
    PluginData data;
    Boss* boss = LiveBoss(uid);
    if (boss == nullptr) return data;
    boss->ForEachObject([&](ImplementationID impl, const RegistrationEntry& entry, IPMUnknown* object) {
        if (entry.persist != nullptr) data.insert_or_assign(impl.Get(), Capture(impl, entry, object));
    });
    return data;
}

PluginBytes DocumentDatabase::Capture(ImplementationID impl, const RegistrationEntry& entry,
                                      IPMUnknown* object) const {
    InterfacePtr<MemoryStream> stream(MemoryStream::CreateWriting());
    entry.persist(object, stream.get(), impl);
    return PluginBytes(stream->Data());
}

void DocumentDatabase::PreDirty(const IPMUnknown* object, ImplementationID impl, int32_t flag) {
    BossDatabase::PreDirty(object, impl, flag);
    Boss* boss = Boss::From(object);
    if (boss == nullptr || boss->Database() != this || Find(boss->GetUID()) == nullptr) return;
    const UID uid = boss->GetUID();
    // The object about to change, and any other persistent object of the
    // boss, is remembered as it is now, once per sequence.
    PluginData now = CapturePluginData(uid);
    if (Journal* journal = CurrentJournal())
        for (const auto& [id, bytes] : now) journal->plugins.try_emplace({uid, id}, bytes);
    // From now on the document holds data of these objects: their record
    // (journalled, so a roll-back forgets this again) names them. An object
    // that was only made, never changed, adds nothing to the document.
    ObjectRecord* record = EditRecord(uid);
    for (auto& [id, bytes] : now) record->plugins.try_emplace(id, std::move(bytes));
}

void DocumentDatabase::StorePluginData() {
    ForEachBoss([&](UID uid, Boss*) {
        auto it = records_.find(uid);
        if (it == records_.end()) return;
        for (auto& [id, bytes] : CapturePluginData(uid)) {
            auto stored = it->second.plugins.find(id);
            if (stored != it->second.plugins.end()) stored->second = std::move(bytes);
        }
    });
}

void DocumentDatabase::RestoreRecord(UID uid, std::optional<ObjectRecord>&& before) {
    if (!before) {
        DropHint none{records_.end(), changes_};
        DropMade(uid, none);
        return;
    }
    Changed();
    Index(uid, &records_.insert_or_assign(uid, std::move(*before)).first->second);
}

void DocumentDatabase::DropMade(UID uid, DropHint& next) {
    Changed();
    // The iterator holds only while no record changed in between: what a
    // boss's objects do as they are destroyed may change records.
    auto it = next.atChange + 1 == changes_ && next.it != records_.end() && next.it->first == uid ? next.it
                                                                                                  : records_.find(uid);
    next.it = it != records_.end() ? records_.erase(it) : it;
    next.atChange = changes_;
    ForgetRecord(uid);
}

void DocumentDatabase::RestorePluginData(UID uid, uint32_t impl, const PluginBytes& bytes) {
    auto record = records_.find(uid);
    if (record == records_.end()) return;
    Boss* boss = LiveBoss(uid);
    if (boss == nullptr) {
        // No live object: the next boss made for the UID reads the record.
        // Data the record does not name was never changed and stays out.
        auto stored = record->second.plugins.find(impl);
        if (stored != record->second.plugins.end()) stored->second = bytes;
        return;
    }
    boss->ForEachObject([&](ImplementationID id, const RegistrationEntry& entry, IPMUnknown* object) {
        if (id.Get() != impl || entry.persist == nullptr) return;
        Restore(entry, object, id, bytes);
    });
}

DocumentDatabase* DatabaseOf(const IPMUnknown* object) {
    UID uid;
    return DatabaseOf(object, uid);
}

DocumentDatabase* DatabaseOf(const IPMUnknown* object, UID& uid) {
    Boss* boss = Boss::From(object);
    DocumentDatabase* db = boss != nullptr && boss->Database() != nullptr ? boss->Database()->AsDocument() : nullptr;
    if (db != nullptr) uid = boss->GetUID();
    return db;
}

UID UIDOf(const IPMUnknown* object) {
    Boss* boss = Boss::From(object);
    return boss != nullptr ? boss->GetUID() : kInvalidUID;
}

}  // namespace host::doc
