#include "document_database.h"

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

const ObjectRecord* DocumentDatabase::FindFar(UID uid) const {
    if (uid.Get() < kIndexedUIDs) return nullptr;
    auto it = records_.find(uid);
    return it == records_.end() ? nullptr : &it->second;
}

void DocumentDatabase::Index(UID uid) {
    if (uid.Get() >= kIndexedUIDs) return;
    auto it = records_.find(uid);
    ObjectRecord* record = it == records_.end() ? nullptr : &it->second;
    if (uid.Get() >= byUID_.size()) {
        if (record == nullptr) return;
        byUID_.resize(uid.Get() + 1, nullptr);
    }
    byUID_[uid.Get()] = record;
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

void DocumentDatabase::RememberOwnerPage(UID item, UID page) const {
    if (item.Get() >= byUID_.size()) return;
    if (item.Get() >= ownerPages_.size()) ownerPages_.resize(byUID_.size());
    ownerPages_[item.Get()] = OwnerPageMemo{changes_ + 1, page};
}

void DocumentDatabase::JournalObject(UID uid) {
    Journal* journal = journals_.CurrentJournal(*this);
    if (journal == nullptr || journal->objects.count(uid) != 0) return;
    const ObjectRecord* r = Find(uid);
    journal->objects.emplace(uid, r != nullptr ? std::optional<ObjectRecord>(*r) : std::nullopt);
}

ObjectRecord* DocumentDatabase::EditRecord(UID uid) {
    auto it = records_.find(uid);
    if (it == records_.end()) return nullptr;
    JournalObject(uid);
    Changed();
    return &it->second;
}

UID DocumentDatabase::Create(ClassID cls, Payload data, UID wanted) {
    UID uid = wanted;
    if (uid == kInvalidUID || records_.count(uid) != 0) uid = UID{nextUID_};
    if (uid.Get() >= nextUID_) nextUID_ = uid.Get() + 1;
    JournalObject(uid);
    Changed();
    records_.emplace(uid, ObjectRecord{cls, std::move(data), {}});
    Index(uid);
    return uid;
}

void DocumentDatabase::Remove(UID uid) {
    auto it = records_.find(uid);
    if (it == records_.end()) return;
    // The boss goes with its object, so the record that a roll-back brings
    // back must hold the live state of the plug-in data it names.
    if (LiveBoss(uid) != nullptr) {
        for (auto& [id, bytes] : CapturePluginData(uid)) {
            auto stored = it->second.plugins.find(id);
            if (stored != it->second.plugins.end()) stored->second = std::move(bytes);
        }
    }
    JournalObject(uid);
    Changed();
    records_.erase(it);
    Index(uid);
    DropBoss(uid);
}

void DocumentDatabase::DropBoss(UID uid) {
    // Bosses held elsewhere when their object went are let go once free.
    std::erase_if(orphans_, [&](UID orphan) {
        Boss* boss = LiveBoss(orphan);
        if (boss == nullptr || Find(orphan) != nullptr) return true;  // gone, or brought back
        if (boss->RefCount() > 1) return false;
        boss->Release();
        SetBoss(orphan, nullptr);
        return true;
    });
    Boss* boss = LiveBoss(uid);
    if (boss == nullptr) return;
    if (boss->RefCount() > 1) {
        orphans_.push_back(uid);
        return;
    }
    boss->Release();
    SetBoss(uid, nullptr);
}

Boss* DocumentDatabase::FarBoss(UID uid) const {
    auto it = farBosses_.find(uid);
    return it != farBosses_.end() ? it->second : nullptr;
}

void DocumentDatabase::SetBoss(UID uid, Boss* boss) const {
    if (uid.Get() >= kIndexedUIDs) {
        if (boss != nullptr)
            farBosses_.insert_or_assign(uid, boss);
        else
            farBosses_.erase(uid);
        return;
    }
    if (uid.Get() >= bossByUID_.size()) {
        if (boss == nullptr) return;
        bossByUID_.resize(uid.Get() + 1, nullptr);
    }
    bossByUID_[uid.Get()] = boss;
}

Boss* DocumentDatabase::BossOf(UID uid) const {
    if (Boss* boss = LiveBoss(uid)) return boss;
    const ObjectRecord* r = Find(uid);
    if (r == nullptr) return nullptr;
    Boss* boss = model_.NewBoss(r->cls, const_cast<DocumentDatabase*>(this));
    if (boss == nullptr) return nullptr;
    boss->SetUID(uid);
    boss->AddRef();
    SetBoss(uid, boss);
    return boss;
}

IPMUnknown* DocumentDatabase::Instantiate(UID uid, PMIID iid) const {
    if (Find(uid) == nullptr) return nullptr;
    Boss* boss = LiveBoss(uid);
    if (boss == nullptr) boss = BossOf(uid);
    return boss != nullptr ? boss->QueryInterface(iid) : nullptr;
}

void DocumentDatabase::ObjectCreated(Boss& boss, ImplementationID impl, const RegistrationEntry& entry,
                                     IPMUnknown* object) {
    if (entry.persist == nullptr) return;
    const ObjectRecord* r = Find(boss.GetUID());
    if (r == nullptr) return;
    auto it = r->plugins.find(impl.Get());
    if (it == r->plugins.end()) return;
    InterfacePtr<IPMStream> stream(MemoryStream::CreateReading(it->second));
    entry.persist(object, stream.get(), impl);
}

PluginData DocumentDatabase::CapturePluginData(UID uid) const {
    PluginData data;
    Boss* boss = LiveBoss(uid);
    if (boss == nullptr) return data;
    boss->ForEachObject([&](ImplementationID impl, const RegistrationEntry& entry, IPMUnknown* object) {
        if (entry.persist == nullptr) return;
        InterfacePtr<MemoryStream> stream(MemoryStream::CreateWriting());
        entry.persist(object, stream.get(), impl);
        data[impl.Get()] = stream->Data();
    });
    return data;
}

void DocumentDatabase::PreDirty(const IPMUnknown* object, ImplementationID impl, int32_t flag) {
    BossDatabase::PreDirty(object, impl, flag);
    Boss* boss = Boss::From(object);
    if (boss == nullptr || boss->Database() != this || Find(boss->GetUID()) == nullptr) return;
    const UID uid = boss->GetUID();
    // The object about to change, and any other persistent object of the
    // boss, is remembered as it is now, once per sequence.
    PluginData now = CapturePluginData(uid);
    if (Journal* journal = journals_.CurrentJournal(*this))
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

void DocumentDatabase::RestoreRecord(UID uid, const std::optional<ObjectRecord>& before) {
    Changed();
    if (!before) {
        records_.erase(uid);
        Index(uid);
        DropBoss(uid);
        return;
    }
    records_.insert_or_assign(uid, *before);
    Index(uid);
}

void DocumentDatabase::RestorePluginData(UID uid, uint32_t impl, const std::vector<uint8_t>& bytes) {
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
        InterfacePtr<IPMStream> stream(MemoryStream::CreateReading(bytes));
        entry.persist(object, stream.get(), id);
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
