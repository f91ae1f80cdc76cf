// A document's database: the records of its objects by UID, the bosses made
// for them, its files, and the hooks through which changes reach the journal
// of the open command sequence.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "../boss_database.h"
#include "host/id_file.h"
#include "model_records.h"
#include "uid_table.h"

namespace host {
class Boss;
class MemoryStream;
class ObjectModel;
struct RegistrationEntry;
}  // namespace host

namespace host::doc {

// The lists of UIDs in records that grow one entry at a time.
enum class OwnedList : uint8_t {
    kChildren,  // an item's or spread layer's children
    kSpreads,   // the document's spreads
    kMasters,   // the document's master spreads
    kLinks,     // the document's links
};

// What a sequence remembers of one document: each object's record as it was
// before the sequence first touched it (nullopt: it did not exist), and the
// plug-in data of each (object, implementation) before its first PreDirty.
struct Journal {
    using ObjectStates = std::map<UID, std::optional<ObjectRecord>>;

    // Objects that existed, with their records as they were.
    ObjectStates objects;
    // Objects that did not exist, in UID order: the state of most objects a
    // sequence touches (a merged record's copied items), kept without a map
    // node each. A UID is in `objects` or here, never in both.
    std::vector<UID> created;
    std::map<std::pair<UID, uint32_t>, PluginBytes> plugins;
    // Changes of an object's list made while `objects` held no state of the
    // object, oldest first: a child moved within its parent's list (sending
    // an item back one step at a time on a layer of many items must not copy
    // the layer's list each step), or a UID put at a list's end (each command
    // of a merged record adds to the document's spreads or links and to a
    // spread layer's items, and every command's own journal would copy
    // those lists only to drop the copy when the command ends). An object's
    // state in `objects` is taken after its changes here, so a roll-back
    // restores that state first and then undoes the changes, newest first.
    struct ListChange {
        UID owner;
        OwnedList list;
        // A move: the child at `from` went to `to`. An append: the list had
        // `from` entries before (`to` unused).
        bool append;
        uint32_t from;
        uint32_t to;
    };
    std::vector<ListChange> listChanges;

    // Whether the journal holds a state of `uid` already.
    bool Holds(UID uid) const {
        // Outside the span of the new objects (the document's own root, whose
        // lists every merged record adds to) no search is needed.
        const bool amongCreated = !created.empty() && created.front() <= uid && uid <= created.back() &&
                                  std::binary_search(created.begin(), created.end(), uid);
        return amongCreated || objects.count(uid) != 0;
    }
    bool Empty() const { return objects.empty() && created.empty() && plugins.empty() && listChanges.empty(); }
    // Forgets everything, keeping the lists' room for the next sequence.
    void Clear() {
        objects.clear();
        created.clear();
        plugins.clear();
        listChanges.clear();
    }
    // Ends a nested sequence into the one around it, which keeps the
    // earliest state of each object.
    void HandDownTo(Journal& outer);
};

// Gives the journal of the innermost open sequence for a database, or null
// when no sequence is open.
class JournalSource {
public:
    virtual Journal* CurrentJournal(const class DocumentDatabase& db) = 0;
    // Moves on whenever CurrentJournal's answer may change for any database
    // (a sequence opened or ended, a journal added or dropped): a database
    // keeps the answer until then, as every change it journals asks for it
    // and a command that copies items makes dozens of changes.
    uint64_t Generation() const { return generation_; }

protected:
    ~JournalSource() = default;
    void NextGeneration() { ++generation_; }

private:
    uint64_t generation_ = 0;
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
        const ObjectSlot* slot = objects_.Find(uid);
        return slot != nullptr ? slot->record : nullptr;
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
    // Gives the object a whole new value of the kind it has, journalled
    // first: the old value moves into the journal rather than being copied
    // there only to be overwritten (a merged record's story gets all its text
    // anew). False, and nothing changed, for an object without such a record.
    template <class T>
    bool Replace(UID uid, T&& value) {
        const ObjectRecord* r = Find(uid);
        if (r == nullptr || !std::holds_alternative<std::decay_t<T>>(r->data)) return false;
        ReplaceData(uid, Payload(std::forward<T>(value)));
        return true;
    }
    // Moves the child at `from` of an item's or spread layer's list to `to`,
    // the children between shifting by one; journalled as the move itself.
    void MoveChild(UID parent, size_t from, size_t to);
    // Puts `value` at the end of `owner`'s list; journalled as the append
    // itself. False (nothing changed) when the owner has no such list.
    bool AppendTo(UID owner, OwnedList list, UID value);
    // Makes room in `owner`'s list for `more` entries to come; nothing
    // changes, so nothing is journalled: the copies of a merged record's
    // items go one by one onto a new spread layer, which grew step by step.
    void ReserveIn(UID owner, OwnedList list, size_t more);
    // A new object; `wanted` (when loading a file) fixes its UID.
    UID Create(ClassID cls, Payload data, UID wanted = kInvalidUID);
    // A new object with its plug-in data already (a copy of another).
    UID Create(ClassID cls, Payload data, PluginData plugins, UID wanted = kInvalidUID);
    // Removes the object's record and releases its boss (once nobody else
    // holds it); a roll-back that brings the object back makes a new boss
    // from the record, which keeps the object's plug-in data.
    void Remove(UID uid);
    // New objects get UIDs from `next` on (a file's own ids stay free).
    void ReserveUIDs(uint32_t next) {
        if (next > nextUID_) nextUID_ = next;
    }
    // The records in UID order.
    using RecordMap = std::map<UID, ObjectRecord>;
    const RecordMap& Records() const { return records_; }
    // The pages of the document's spreads in spread order, kept until the
    // next change of any record (roll-backs included).
    const std::vector<UID>& Pages() const;
    // Where `uid` stands in `list` (a child list, the document's layers or
    // spreads); list.size() when it is not there. Each object remembers
    // where it was last found, and that is checked against the list itself,
    // so the answer is never stale: an object moved one step (send backward,
    // a neighbour gone) is found next to where it was, and only a list that
    // changed more than that is scanned again, once for all its members.
    size_t PositionIn(std::span<const UID> list, UID uid) const;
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
    // Takes back everything a journal holds; its states are moved into the
    // records, as a journal replayed is done with.
    void Replay(Journal&& journal);
    void RestoreRecord(UID uid, std::optional<ObjectRecord>&& before);
    void RestorePluginData(UID uid, uint32_t impl, const PluginBytes& bytes);

private:
    // Remembers `record` (null: there was none) as the object's state before
    // the open sequence, unless the sequence has one already. With `takeData`
    // the record's payload moves into the journal (the caller replaces it).
    void JournalObject(UID uid, ObjectRecord* record, bool takeData = false);
    // Replace's work, for an object that has a record.
    void ReplaceData(UID uid, Payload&& data);
    // The journal of the innermost open sequence (null for none).
    Journal* CurrentJournal() {
        if (journalAt_ != journals_.Generation()) {
            journal_ = journals_.CurrentJournal(*this);
            journalAt_ = journals_.Generation();
        }
        return journal_;
    }
    // Every change of a record passes through here, before the change is made.
    void Changed() { ++changes_; }
    // Keeps the object table in step with `records_` for one UID: `record`
    // is its record there, null when it has none.
    void Index(UID uid, ObjectRecord* record);
    // Releases the boss of an object that is gone, or keeps it as an orphan
    // while someone else holds it; orphans left free since are released too.
    // The slot goes with the boss once it holds no record.
    // `slot` is the object's slot (null for none), found by the caller.
    struct ObjectSlot;
    void DropBoss(UID uid, ObjectSlot* slot);
    // The object's record is gone from `records_`: the table follows, and the boss is dropped.
    void ForgetRecord(UID uid);
    // Where a replay's previous removal left the record map, and the change
    // count it was left at: the iterator holds while the count is one less
    // than the next removal's.
    struct DropHint {
        RecordMap::iterator it;
        uint64_t atChange;
    };
    // Takes back an object the replayed sequence made: its record and boss go.
    void DropMade(UID uid, DropHint& next);
    // Both Creates: the payload and plug-in data move into the record's node once.
    UID Make(ClassID cls, Payload&& data, PluginData&& plugins, UID wanted);
    // The boss made for a UID, null for none; SetBoss(uid, nullptr) forgets it.
    Boss* LiveBoss(UID uid) const {
        const ObjectSlot* slot = objects_.Find(uid);
        return slot != nullptr ? slot->boss : nullptr;
    }
    void SetBoss(UID uid, Boss* boss) const;
    // Makes the boss of the object in `slot`, which has a record and no boss yet.
    Boss* MakeBoss(UID uid, ObjectSlot& slot) const;
    // Streams one persistent plug-in object.
    PluginBytes Capture(ImplementationID impl, const RegistrationEntry& entry, IPMUnknown* object) const;
    // Streams `bytes` into a persistent plug-in object: its data restored.
    void Restore(const RegistrationEntry& entry, IPMUnknown* object, ImplementationID impl,
                 std::span<const uint8_t> bytes) const;
    // Instantiate for an object whose boss is not made yet.
    IPMUnknown* InstantiateNew(UID uid, ObjectSlot& slot, PMIID iid) const;
    // An object's slot goes once neither its record nor its boss is left.
    void DropSlotIfEmpty(UID uid) const;
    // Visits every boss in UID order (the order they are stored and let go in).
    template <class F>
    void ForEachBoss(F&& visit) const {
        std::vector<std::pair<UID, Boss*>> bosses;
        objects_.ForEach([&](UID uid, const ObjectSlot& slot) {
            if (slot.boss != nullptr) bosses.emplace_back(uid, slot.boss);
        });
        std::sort(bosses.begin(), bosses.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [uid, boss] : bosses) visit(uid, boss);
    }

    ObjectModel& model_;
    JournalSource& journals_;
    // What journals_ answered last, and at which of its generations.
    Journal* journal_ = nullptr;
    uint64_t journalAt_ = ~uint64_t{0};
    RecordMap records_;
    uint64_t changes_ = 0;
    mutable std::vector<UID> pages_;
    mutable uint64_t pagesAtChange_ = ~uint64_t{0};
    // What is kept per live object, looked up for every object a query
    // reaches. Map nodes stay where they are, so `record` holds until its
    // record goes.
    struct ObjectSlot {
        ObjectRecord* record = nullptr;
        Boss* boss = nullptr;  // made on first use, null for none yet
        uint32_t position = 0;  // where PositionIn last found the object
    };
    mutable UIDTable<ObjectSlot> objects_;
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
