// A document's database: the records of its objects by UID, the bosses made
// for them, its files, and the hooks through which changes reach the journal
// of the open command sequence.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../boss_database.h"
#include "host/id_file.h"
#include "model_records.h"

namespace host {
class Boss;
class ObjectModel;
}  // namespace host

namespace host::doc {

// What a sequence remembers of one document: each object's record as it was
// before the sequence first touched it (nullopt: it did not exist), and the
// plug-in data of each (object, implementation) before its first PreDirty.
struct Journal {
    std::map<UID, std::optional<ObjectRecord>> objects;
    std::map<std::pair<UID, uint32_t>, std::vector<uint8_t>> plugins;
};

// Gives the journal of the innermost open sequence for a database, or null
// when no sequence is open.
class JournalSource {
public:
    virtual Journal* CurrentJournal(const class DocumentDatabase& db) = 0;

protected:
    ~JournalSource() = default;
};

class DocumentDatabase final : public BossDatabase {
public:
    static constexpr UID kRootUID{1};
    static constexpr UID kWorkspaceUID{2};

    DocumentDatabase(ObjectModel& model, JournalSource& journals, std::string name);
    ~DocumentDatabase() override;
    DocumentDatabase(const DocumentDatabase&) = delete;
    DocumentDatabase& operator=(const DocumentDatabase&) = delete;

    DocumentDatabase* AsDocument() override { return this; }
    ClassID GetClass(UID uid) const override;
    bool IsValidUID(UID uid) const override { return Find(uid) != nullptr; }
    IPMUnknown* Instantiate(UID uid, PMIID iid) const override;
    UID GetRootUID() const override { return kRootUID; }
    const IDFile* GetSysFile() const override { return file_ ? &*file_ : nullptr; }
    const IDFile* GetReadOnlySysFile() const override { return readFrom_ ? &*readFrom_ : nullptr; }
    void PreDirty(const IPMUnknown* object, ImplementationID impl, int32_t flag) override;
    void ObjectCreated(Boss& boss, ImplementationID impl, const RegistrationEntry& entry, IPMUnknown* object) override;

    // --- Records ------------------------------------------------------------
    const ObjectRecord* Find(UID uid) const {
        // Asked for every object a query reaches: the dense ids in place.
        if (uid.Get() < byUID_.size()) return byUID_[uid.Get()];
        return FindFar(uid);
    }
    template <class T>
    const T* Get(UID uid) const {
        const ObjectRecord* r = Find(uid);
        return r != nullptr ? std::get_if<T>(&r->data) : nullptr;
    }
    // The record to change, journalled first; null when absent or of another
    // kind. Make the change before the next query: what is derived from the
    // records is kept until a change is announced, and this announces it.
    template <class T>
    T* Edit(UID uid) {
        ObjectRecord* r = EditRecord(uid);
        return r != nullptr ? std::get_if<T>(&r->data) : nullptr;
    }
    ObjectRecord* EditRecord(UID uid);
    // A new object; `wanted` (when loading a file) fixes its UID.
    UID Create(ClassID cls, Payload data, UID wanted = kInvalidUID);
    // Removes the object's record and releases its boss (once nobody else
    // holds it); a roll-back that brings the object back makes a new boss
    // from the record, which keeps the object's plug-in data.
    void Remove(UID uid);
    // New objects get UIDs from `next` on (a file's own ids stay free).
    void ReserveUIDs(uint32_t next) {
        if (next > nextUID_) nextUID_ = next;
    }
    const std::map<UID, ObjectRecord>& Records() const { return records_; }
    // The pages of the document's spreads in spread order, kept until the
    // next change of any record (roll-backs included).
    const std::vector<UID>& Pages() const;
    // The page an item is on as a query last found it, while no record has
    // changed since: the driver asks it for the same items several times a page.
    bool RecallOwnerPage(UID item, UID& page) const {
        if (item.Get() >= ownerPages_.size() || ownerPages_[item.Get()].atChange != changes_ + 1) return false;
        page = ownerPages_[item.Get()].page;
        return true;
    }
    void RememberOwnerPage(UID item, UID page) const;
    const RootRecord& Root() const { return *Get<RootRecord>(kRootUID); }
    RootRecord& EditRoot() { return *Edit<RootRecord>(kRootUID); }
    const WorkspaceRecord& Workspace() const { return *Get<WorkspaceRecord>(kWorkspaceUID); }

    // --- Files --------------------------------------------------------------
    void SetSysFile(std::optional<IDFile> file) { file_ = std::move(file); }
    void SetReadOnlySysFile(std::optional<IDFile> file) { readFrom_ = std::move(file); }

    // --- Bosses and plug-in data ---------------------------------------------
    // The object's boss, made on first use; the database holds one reference.
    Boss* BossOf(UID uid) const;
    // Streams every live persistent plug-in object into its record (before saving).
    void StorePluginData();
    // The persistent plug-in objects of a live boss, streamed.
    PluginData CapturePluginData(UID uid) const;

    // --- Journal replay (not journalled itself) --------------------------------
    void RestoreRecord(UID uid, const std::optional<ObjectRecord>& before);
    void RestorePluginData(UID uid, uint32_t impl, const std::vector<uint8_t>& bytes);

private:
    const ObjectRecord* FindFar(UID uid) const;
    void JournalObject(UID uid);
    // Every change of a record passes through here, before the change is made.
    void Changed() { ++changes_; }
    // Keeps the by-UID index in step with `records_` for one UID.
    void Index(UID uid);
    // Releases the boss of an object that is gone, or keeps it as an orphan
    // while someone else holds it; orphans left free since are released too.
    void DropBoss(UID uid);
    // The boss made for a UID, null for none; SetBoss(uid, nullptr) forgets it.
    Boss* LiveBoss(UID uid) const {
        if (uid.Get() < bossByUID_.size()) return bossByUID_[uid.Get()];
        return uid.Get() < kIndexedUIDs ? nullptr : FarBoss(uid);
    }
    Boss* FarBoss(UID uid) const;
    void SetBoss(UID uid, Boss* boss) const;
    // Visits every boss in UID order (the order they are stored and let go in).
    template <class F>
    void ForEachBoss(F&& visit) const {
        for (size_t i = 0; i < bossByUID_.size(); ++i)
            if (bossByUID_[i] != nullptr) visit(UID{static_cast<uint32_t>(i)}, bossByUID_[i]);
        for (const auto& [uid, boss] : farBosses_) visit(uid, boss);
    }

    ObjectModel& model_;
    JournalSource& journals_;
    std::map<UID, ObjectRecord> records_;
    // Records by UID for the dense ids the database hands out; map nodes stay
    // where they are, so the pointers hold until their record goes. Ids from
    // kIndexedUIDs on (a file's own, say) are looked up in the map.
    static constexpr uint32_t kIndexedUIDs = 1u << 22;
    std::vector<ObjectRecord*> byUID_;
    uint64_t changes_ = 0;
    mutable std::vector<UID> pages_;
    struct OwnerPageMemo {
        uint64_t atChange = 0;  // changes_ + 1 when found; 0: never
        UID page;
    };
    mutable std::vector<OwnerPageMemo> ownerPages_;
    mutable uint64_t pagesAtChange_ = ~uint64_t{0};
    // The bosses made, by UID: dense ids in place (as `byUID_`), so making
    // one allocates nothing once the table has grown; others in the map.
    mutable std::vector<Boss*> bossByUID_;
    mutable std::map<UID, Boss*> farBosses_;
    std::vector<UID> orphans_;
    uint32_t nextUID_ = 3;
    std::optional<IDFile> file_;
    std::optional<IDFile> readFrom_;
};

// The document behind a database pointer; null for the workspace's and for none.
inline DocumentDatabase* AsDocument(IDataBase* db) {
    return db != nullptr ? static_cast<BossDatabase*>(db)->AsDocument() : nullptr;
}

// The database and UID behind an interface of a document object.
DocumentDatabase* DatabaseOf(const IPMUnknown* object);
// Both at once (one look at the boss); `uid` is left alone when there is no document.
DocumentDatabase* DatabaseOf(const IPMUnknown* object, UID& uid);
UID UIDOf(const IPMUnknown* object);

}  // namespace host::doc
